// UI-thread time of the first software page after a load: the list applied,
// every page refreshed and the first 40 rows' icons looked up and drawn (the
// icon cache empty), against 300 installed programs. A third of them name an
// .ico file in DisplayIcon, a third only an install folder of executables
// (looked up, but executables have no reader here), a third are Windows
// Installer products whose ProductIcon is an .ico. Reported per page and as
// a share of one frame (16.7 ms); a refresh with the icons cached for contrast.
//
//   bench_software_page [programs=300] [rounds=30]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/frame/navigation.h"
#include "backend/pages/program_icons.h"
#include "backend/software/software_load.h"
#include "core/app_state.h"
#include "fakes/ico_file.h"
#include "platform/linux/registry_store.h"
#include "platform/win_env.h"
#include "system/software_inventory.h"
#include "window/ports/software.h"

#ifdef BRENVO_BENCH_QT
#include <QCoreApplication>

#include "platform/icon_extract.h"
#include "platform/qt/qt_icon_extractor.h"
#endif

namespace {

namespace fsys = std::filesystem;
constexpr double kFrameMs = 1000.0 / 60.0;

// An .ico with the usual sizes: a soft round shape in a colour of its own.
std::string make_ico(unsigned seed) {
    std::vector<brenvo::test::IcoPicture> pictures;
    for (int size : {16, 32, 48, 256}) {
        brenvo::test::IcoPicture p{size, {}};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = x - size / 2.0, dy = y - size / 2.0;
                const double d = std::sqrt(dx * dx + dy * dy) / (size / 2.0);
                const int a = d >= 1.0 ? 0 : static_cast<int>(255 * std::min(1.0, (1.0 - d) * 4));
                p.bgra.insert(p.bgra.end(),
                              {static_cast<std::uint8_t>((seed * 37 + x) & 0xFF),
                               static_cast<std::uint8_t>((seed * 11 + y) & 0xFF),
                               static_cast<std::uint8_t>((seed * 5) & 0xFF), static_cast<std::uint8_t>(a)});
            }
        pictures.push_back(std::move(p));
    }
    return brenvo::test::make_ico(pictures);
}

void write(const fsys::path& p, const std::string& bytes) {
    fsys::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string hex_code(int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{%08X-1111-2222-3333-%012X}", 0x10000000u + static_cast<unsigned>(i),
                  static_cast<unsigned>(i));
    return buf;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
#ifdef BRENVO_BENCH_QT
    QCoreApplication app(argc, argv);
    brenvo::QtIconExtractor qt_icons;
    brenvo::set_icon_extractor(&qt_icons);
    const char* reader = "Qt image readers";
#else
    const char* reader = "no icon reader";
#endif
    const int programs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;

    const fsys::path root =
        fsys::temp_directory_path() / ("brenvo-bench-software-" + std::to_string(::getpid()));
    fsys::create_directories(root);
    brenvo::RegistryStore store(root / "registry.json", [] { return true; });
    brenvo::set_registry_for_testing(&store);
    brenvo::WindowsEnvironment env;
    env.map_drive('C', root / "C");
    brenvo::set_windows_environment_for_testing(&env);

    const std::string uninstall(brenvo::kUninstallKeyPath);
    for (int i = 0; i < programs; ++i) {
        const std::string name = "Program " + std::to_string(i);
        const std::string folder = "C:\\Program Files\\P" + std::to_string(i);
        const fsys::path local = root / "C" / "Program Files" / ("P" + std::to_string(i));
        std::string key = "P" + std::to_string(i);
        std::string display_icon, location;
        switch (i % 3) {
            case 0:
                write(local / "p.ico", make_ico(static_cast<unsigned>(i)));
                display_icon = folder + "\\p.ico,0";
                break;
            case 1:
                for (const char* exe : {"unins000.exe", "Program Updater.exe", "program.exe"})
                    write(local / exe, "MZ");
                location = folder;
                break;
            default: {
                key = hex_code(i);
                const std::string p = brenvo::pack_product_code(key).value();
                write(root / "C" / "Windows" / "Installer" / key / "icon.ico",
                      make_ico(static_cast<unsigned>(i)));
                auto product = brenvo::create_registry_key(store, brenvo::RegistryRoot::Hklm64,
                                                           "Software\\Classes\\Installer\\Products\\" + p);
                product.value.set_string("ProductIcon", "C:\\Windows\\Installer\\" + key + "\\icon.ico");
                break;
            }
        }
        auto k = brenvo::create_registry_key(store, brenvo::RegistryRoot::Hklm64, uninstall + "\\" + key);
        k.value.set_string("DisplayName", name);
        k.value.set_string("UninstallString",
                           i % 3 == 2 ? "MsiExec.exe /X" + key : folder + "\\unins000.exe /SILENT");
        if (!display_icon.empty()) k.value.set_string("DisplayIcon", display_icon);
        if (!location.empty()) k.value.set_string("InstallLocation", location);
        char date[16];
        std::snprintf(date, sizeof date, "2024%02d%02d", 1 + i % 12, 1 + i % 28);
        k.value.set_string("InstallDate", date);
    }

    brenvo::AppState state;
    std::shared_ptr<brenvo::ui::MainWindow> window = brenvo::ui::make_main_window();
    std::vector<double> first_ms, cached_ms;
    std::size_t drawn = 0;
    for (int r = 0; r < rounds; ++r) {
        std::vector<brenvo::SoftwareItem> items = brenvo::read_software_inventory();  // the worker's part
        auto t0 = std::chrono::steady_clock::now();
        brenvo::apply_software_list(state, *window, std::move(items));
        auto t1 = std::chrono::steady_clock::now();
        brenvo::refresh_all_pages(*window, state);
        auto t2 = std::chrono::steady_clock::now();
        first_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        cached_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        drawn = 0;
        for (const auto& row : brenvo::ui::software_port(*window).get_software_rows())
            drawn += row.icon.empty() ? 0 : 1;
    }

    const double first = median(first_ms), cached = median(cached_ms);
    std::printf("software page: %d programs, %zu rows, %zu with a drawn icon (%s), %d rounds\n", programs,
                brenvo::ui::software_port(*window).get_software_rows().size(), drawn, reader, rounds);
    std::printf("first page, icons not cached: median %.2f ms, max %.2f ms = %.2f frames of 16.7 ms\n", first,
                *std::max_element(first_ms.begin(), first_ms.end()), first / kFrameMs);
    std::printf("refresh, icons cached:        median %.2f ms = %.2f frames\n", cached, cached / kFrameMs);

    brenvo::set_windows_environment_for_testing(nullptr);
    brenvo::set_registry_for_testing(nullptr);
#ifdef BRENVO_BENCH_QT
    brenvo::set_icon_extractor(nullptr);
#endif
    std::error_code ec;
    fsys::remove_all(root, ec);
    return 0;
}
