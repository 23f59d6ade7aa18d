// Reading the registry at real size: the start-up's registry read, the
// registry scan, the software list and the startup-items load, each on three
// profiles: the sample (brenvo-sample-profile's); the sample with a
// generated tree of HKEY_LOCAL_MACHINE\Software\Classes's size (about 8,100
// keys, 2.2 MB as an export), which only makes the store larger; and that
// with 300 more Uninstall entries, which the scan and the software list then
// also read, all imported as brenvo-reg imports them. Each is timed from a
// fresh store object, so that its first read of the whole store file counts
// as it does in a process that starts, and once more on the loaded store, as
// in the running window; the median of the rounds is printed, with each
// profile's ratio to the sample's.
//
//   bench_registry_at_size [rounds=9] [--keep FOLDER]
// --keep leaves the profiles in FOLDER/sample, FOLDER/classes and
// FOLDER/large, for a run of the program on them (scripts/run --profile
// FOLDER/large, bench/window_start.sh).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/clean/registry_clean.h"
#include "backend/startup/startup_items.h"
#include "core/settings.h"
#include "fakes/sample_profile.h"
#include "fakes/windows_profile.h"
#include "platform/file_io.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_import.h"
#include "platform/linux/registry_store.h"
#include "platform/win_env.h"
#include "reg_files.h"
#include "system/software_inventory.h"

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kUninstallEntries = 300;

struct Profile {
    std::string label;
    fsys::path root;
    std::unique_ptr<brenvo::test::WindowsProfileLayout> layout;
};

// `classes`: with the Classes tree; `entries`: with the Uninstall entries.
std::string make_profile(Profile& p, bool classes, bool entries) {
    p.layout = std::make_unique<brenvo::test::WindowsProfileLayout>(p.root);
    p.layout->write_environment_file();
    p.layout->write_user_dirs();
    brenvo::RegistryStore admin(p.layout->registry_file(), [] { return true; });
    std::string error = brenvo::test::fill_sample_profile(*p.layout, admin, BRENVO_FAKE_UNINSTALLER, nullptr);
    if (!error.empty() || !classes) return error;
    for (int i = 0; i < kUninstallEntries && entries; ++i)
        if (i % 10 != 0) fsys::create_directories(p.layout->local(brenvo::bench::bench_app_folder(i)));
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    // The Classes tree and two thirds of the entries in the 64-bit view, one third in the 32-bit one.
    const struct {
        const char* name;
        std::string text;
        brenvo::RegistryRoot view;
    } files[] = {
        {"classes.reg", header + brenvo::bench::classes_sections(), brenvo::RegistryRoot::Hklm64},
        {"uninstall.reg", header + brenvo::bench::uninstall_sections(0, kUninstallEntries * 2 / 3),
         brenvo::RegistryRoot::Hklm64},
        {"uninstall-32.reg",
         header + brenvo::bench::uninstall_sections(kUninstallEntries * 2 / 3, kUninstallEntries / 3),
         brenvo::RegistryRoot::Hklm32},
    };
    for (const auto& f : files) {
        if (!entries && f.view != brenvo::RegistryRoot::Hklm64) break;
        if (!entries && std::string(f.name) != "classes.reg") continue;
        const std::string bytes = brenvo::bench::utf16_file(f.text);
        if (brenvo::fs::write_whole_file(p.root / f.name, bytes, brenvo::fs::FileWrite::Truncate))
            return "cannot write " + (p.root / f.name).string();
        std::printf("  %s: %.2f MB\n", f.name, static_cast<double>(bytes.size()) / 1e6);
        const brenvo::RegImportOutcome r = brenvo::import_registry_bytes(admin, bytes, f.view);
        if (r.error != 0) return std::string(f.name) + ": " + r.message;
    }
    return {};
}

struct Task {
    const char* name;
    std::function<std::size_t()> run;  // what it found, as a check that it read something
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double first = 0, again = 0;
    std::size_t found = 0;
};

// The program's services pointed at the profile, as a run on it has them.
std::vector<Timing> measure(Profile& p, const std::vector<Task>& tasks, int rounds) {
    brenvo::set_windows_environment_for_testing(&p.layout->env());
    brenvo::set_known_folders_for_testing(&p.layout->folders());
    std::vector<Timing> out;
    for (const Task& t : tasks) {
        std::vector<double> first, again;
        Timing timing;
        for (int r = 0; r < rounds; ++r) {
            brenvo::RegistryStore store(p.layout->registry_file(), [] { return false; });
            brenvo::set_registry_for_testing(&store);
            Clock::time_point start = Clock::now();
            timing.found = t.run();
            first.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            start = Clock::now();
            t.run();
            again.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            brenvo::set_registry_for_testing(nullptr);
        }
        timing.first = median(first);
        timing.again = median(again);
        out.push_back(timing);
    }
    brenvo::set_known_folders_for_testing(nullptr);
    brenvo::set_windows_environment_for_testing(nullptr);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    std::optional<fsys::path> keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc)
            keep = fsys::absolute(argv[++i]);
        else
            rounds = std::max(1, std::atoi(a.c_str()));
    }
    const fsys::path dir =
        keep ? *keep : fsys::temp_directory_path() / ("brenvo-bench-at-size-" + std::to_string(::getpid()));
    Profile profiles[] = {{"sample", dir / "sample", nullptr},
                          {"classes", dir / "classes", nullptr},
                          {"large", dir / "large", nullptr}};
    for (Profile& p : profiles) {
        std::printf("%s profile in %s\n", p.label.c_str(), p.root.c_str());
        if (fsys::exists(p.root) && !fsys::is_empty(p.root)) {
            std::fprintf(stderr, "%s is not empty\n", p.root.c_str());
            return 1;
        }
        if (std::string error = make_profile(p, p.label != "sample", p.label == "large"); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("  registry.json: %.2f MB\n",
                    static_cast<double>(fsys::file_size(p.layout->registry_file())) / 1e6);
    }

    const std::vector<Task> tasks = {
        {"start-up's registry read",
         [&] {
             return static_cast<std::size_t>(
                 brenvo::load_startup_settings(dir / "none.json").launch_on_startup);
         }},
        {"registry scan", [] { return brenvo::scan_invalid_uninstall_entries({}, nullptr).items.size(); }},
        {"software list", [] { return brenvo::read_software_inventory().size(); }},
        {"startup items", [] { return brenvo::enumerate_startup_items().size(); }},
    };
    std::vector<std::vector<Timing>> timings;
    for (Profile& p : profiles) timings.push_back(measure(p, tasks, rounds));
    std::printf(
        "\nmedian of %d rounds, ms: first (with the store's read) / again (found); x: first's ratio to the "
        "sample's\n%-26s",
        rounds, "");
    for (const Profile& p : profiles) std::printf(" %28s", p.label.c_str());
    std::printf("\n");
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        std::printf("%-26s", tasks[i].name);
        for (const auto& t : timings)
            std::printf(" %7.2f / %6.2f (%3zu) %5.1fx", t[i].first, t[i].again, t[i].found,
                        t[i].first / timings[0][i].first);
        std::printf("\n");
    }
    if (!keep) fsys::remove_all(dir);
    return 0;
}
