#include "fakes/sample_profile.h"

#include <cstdint>
#include <fstream>
#include <system_error>

#include "base/unicode.h"
#include "fakes/ico_file.h"
#include "platform/linux/registry_import.h"
#include "system/software_inventory.h"

namespace brenvo::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

// Bytes that look like data (and differ between seeds, so unrelated files
// are never duplicates of one another).
std::string blob(std::uint64_t size, std::uint64_t seed) {
    std::string out(size, '\0');
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::uint64_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

bool put(const fs::path& file, const std::string& bytes, std::string* error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) *error = "无法写入 " + file.string();
    return static_cast<bool>(out);
}

// A file of `size` bytes that holds no disk blocks.
bool sparse(const fs::path& file, std::uint64_t size, std::string* error) {
    if (!put(file, "", error)) return false;
    std::error_code ec;
    fs::resize_file(file, size, ec);
    if (ec) *error = "无法写入 " + file.string() + "：" + ec.message();
    return !ec;
}

// Text for a quoted .reg string.
std::string reg_quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string dword_line(std::string_view name, std::uint32_t v) {
    static const char* digits = "0123456789abcdef";
    std::string hex(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) hex[static_cast<std::size_t>(i)] = digits[v & 15];
    return reg_quoted(name) + "=dword:" + hex;
}

struct Program {
    std::string key;
    std::string name;
    std::string version;
    std::string publisher;
    std::string date;       // InstallDate, yyyymmdd
    std::uint32_t size_kb;  // EstimatedSize
    fs::path folder;        // InstallLocation (empty: none)
    std::string icon;       // DisplayIcon
    std::string uninstall;  // UninstallString
};

std::string program_key(const std::string& hive, const Program& p) {
    std::string out = "[" + hive + "\\" + std::string(kUninstallKeyPath) + "\\" + p.key + "]\r\n";
    out += "\"DisplayName\"=" + reg_quoted(p.name) + "\r\n";
    if (!p.version.empty()) out += "\"DisplayVersion\"=" + reg_quoted(p.version) + "\r\n";
    if (!p.publisher.empty()) out += "\"Publisher\"=" + reg_quoted(p.publisher) + "\r\n";
    if (!p.date.empty()) out += "\"InstallDate\"=" + reg_quoted(p.date) + "\r\n";
    if (p.size_kb) out += dword_line("EstimatedSize", p.size_kb) + "\r\n";
    if (!p.folder.empty()) out += "\"InstallLocation\"=" + reg_quoted(p.folder.string()) + "\r\n";
    if (!p.icon.empty()) out += "\"DisplayIcon\"=" + reg_quoted(p.icon) + "\r\n";
    if (!p.uninstall.empty()) out += "\"UninstallString\"=" + reg_quoted(p.uninstall) + "\r\n";
    return out + "\r\n";
}

std::string quoted_path(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

}  // namespace

std::string fill_sample_profile(const WindowsProfileLayout& layout, Registry& registry,
                                const fs::path& uninstaller, SampleProfile* out) {
    std::string error;
    SampleProfile sample;
    const fs::path temp = layout.temp();
    const fs::path local = layout.local_appdata();
    const fs::path roaming = layout.roaming();
    const fs::path programs = layout.local("C:\\Program Files");
    const fs::path programs32 = layout.local("C:\\Program Files (x86)");
    const fs::path user = layout.profile();

    // ---- Junk: the temporary folders and the browsers' caches.
    const std::pair<fs::path, std::uint64_t> junk[] = {
        {temp / "~DF8C2A.tmp", 1536 * kKiB},
        {temp / "setup_20240301.log", 300 * kKiB},
        {temp / "7zS4A21" / "setup.exe", 2 * kMiB},
        {temp / "7zS4A21" / "data.cab", 3 * kMiB},
        {local / "Microsoft/Windows/INetCache/IE/5XK2M1QZ/banner[1].jpg", 400 * kKiB},
        {local / "Google/Chrome/User Data/Default/Cache/Cache_Data/data_0", 1 * kMiB},
        {local / "Google/Chrome/User Data/Default/Cache/Cache_Data/data_1", 2 * kMiB},
        {local / "Google/Chrome/User Data/Default/Cache/Cache_Data/f_000a1b", 600 * kKiB},
        {local / "Google/Chrome/User Data/Default/Code Cache/js/index", 200 * kKiB},
        {local / "Google/Chrome/User Data/Default/GPUCache/data_1", 100 * kKiB},
        {local / "Microsoft/Edge/User Data/Default/Cache/Cache_Data/data_0", 800 * kKiB},
        {local / "Microsoft/Edge/User Data/Profile 1/Cache/Cache_Data/data_0", 700 * kKiB},
        {local / "Mozilla/Firefox/Profiles/k3v9x2.default-release/cache2/entries/3F2A9C1E", 500 * kKiB},
        {local / "D3DSCache/6b2f0a/shader.idx", 256 * kKiB},
        {layout.windows() / "Temp" / "MpCmdRun.log", 120 * kKiB},
    };
    std::uint64_t seed = 100;
    for (const auto& [file, size] : junk) {
        if (!put(file, blob(size, seed++), &error)) return error;
        sample.junk_files.push_back(file);
    }
    // Traces: recent documents and a browser history.
    if (!put(roaming / "Microsoft/Windows/Recent/季度报告.docx.lnk", blob(2 * kKiB, 7), &error)) return error;
    if (!put(local / "Google/Chrome/User Data/Default/History", blob(640 * kKiB, 8), &error)) return error;

    // ---- Large files (past 100 MiB), sparse.
    const std::pair<fs::path, std::uint64_t> large[] = {
        {user / "Downloads" / "系统镜像.iso", 3482 * kMiB},
        {user / "Videos" / "家庭录像_2023.mp4", 1229 * kMiB},
        {user / "Documents" / "项目备份.zip", 262 * kMiB},
        {user / "Desktop" / "会议录屏.mkv", 151 * kMiB},
    };
    for (const auto& [file, size] : large)
        if (!sparse(file, size, &error)) return error;
    // Small files beside them, which no page lists as large.
    if (!put(user / "Documents" / "读我.txt", "样例资料\n", &error)) return error;

    // ---- Duplicates: one photo three times, one song twice.
    const std::string photo = blob(900 * kKiB, 41);
    const std::string song = blob(1100 * kKiB, 42);
    for (const fs::path& p :
         {user / "Pictures" / "旅行" / "IMG_0412.jpg", user / "Documents" / "照片备份" / "IMG_0412.jpg",
          user / "Documents" / "照片备份" / "IMG_0412 (1).jpg"})
        if (!put(p, photo, &error)) return error;
    for (const fs::path& p : {user / "Music" / "周末歌单.mp3", user / "Downloads" / "周末歌单.mp3"})
        if (!put(p, song, &error)) return error;
    if (!put(user / "Pictures" / "旅行" / "IMG_0413.jpg", blob(870 * kKiB, 43), &error)) return error;

    // ---- Programs.
    auto icon = [&](const fs::path& file, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        return put(file, make_ico({solid_ico_picture(32, b, g, r, 0xff)}), &error);
    };
    const fs::path notes = programs / "晴空笔记";
    if (!put(notes / "notes.exe", "MZ", &error) || !icon(notes / "notes.ico", 0xd0, 0x90, 0x20)) return error;
    {
        std::error_code ec;
        fs::copy_file(uninstaller, notes / "unins000.exe", fs::copy_options::overwrite_existing, ec);
        if (ec) return "无法复制卸载程序 " + uninstaller.string() + "：" + ec.message();
    }
    const fs::path leftover = roaming / "晴空笔记";
    if (!put(leftover / "settings.ini", "[sync]\ninterval=15\n", &error)) return error;
    if (!put(leftover / "cache" / "thumbs.db", blob(180 * kKiB, 51), &error)) return error;
    const fs::path zip = programs / "蓝鲸压缩";
    if (!put(zip / "bluezip.exe", "MZ", &error) || !put(zip / "uninst.exe", "MZ", &error) ||
        !icon(zip / "bluezip.ico", 0x30, 0xa0, 0x30))
        return error;
    if (!put(layout.programdata() / "蓝鲸压缩" / "license.dat", blob(4 * kKiB, 52), &error)) return error;
    const fs::path viewer = programs32 / "星图看图";
    if (!put(viewer / "viewer.exe", "MZ", &error) || !put(viewer / "uninstall.exe", "MZ", &error) ||
        !icon(viewer / "viewer.ico", 0x20, 0x50, 0xe0))
        return error;
    const fs::path player = programs / "极速播放器";
    if (!put(player / "player.exe", "MZ", &error) || !put(player / "uninstall.exe", "MZ", &error) ||
        !icon(player / "player.ico", 0x90, 0x30, 0x90))
        return error;

    sample.uninstallable_key = "QingkongNotes";
    sample.uninstallable_name = "晴空笔记";
    sample.uninstallable_folder = notes;
    sample.uninstallable_leftover = leftover;
    const Program user_programs[] = {
        {"QingkongNotes", "晴空笔记", "3.2.1", "晴空软件", "20240312", 48213, notes,
         (notes / "notes.ico").string(),
         quoted_path(notes / "unins000.exe") + " /SILENT --key HKCU QingkongNotes --remove " +
             quoted_path(notes)},
        {"SpeedPlayer", "极速播放器", "8.0.4", "极速工作室", "20231102", 75400, player,
         (player / "player.ico").string(), quoted_path(player / "uninstall.exe")},
        // Stale: neither the folder nor the uninstaller is there any more.
        {"OldIme_2019", "旧版输入法", "2019.6", "旧版软件", "20190611", 30100, programs / "旧版输入法", "",
         quoted_path(programs / "旧版输入法" / "uninst.exe")},
    };
    const Program machine_programs[] = {
        {"BlueZip", "蓝鲸压缩", "6.1", "蓝鲸科技", "20230805", 9120, zip, (zip / "bluezip.ico").string(),
         quoted_path(zip / "uninst.exe")},
        {"{6F3A2B10-PRINT-2019}", "打印机助手 2019", "1.0", "", "", 0,
         layout.local("C:\\Program Files\\PrintHelper"), "",
         quoted_path(layout.local("C:\\Program Files\\PrintHelper\\remove.exe"))},
    };
    const Program machine32_programs[] = {
        {"StarViewer", "星图看图", "4.7.2", "星图网络", "20221120", 20480, viewer,
         (viewer / "viewer.ico").string(), quoted_path(viewer / "uninstall.exe")},
    };

    // ---- Startup: every Run key of every view, and both startup folders.
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    const std::string policy_run = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
    const std::string approved =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    sample.run_value_name = "晴空笔记同步";
    sample.run_value_command = quoted_path(notes / "notes.exe") + " --background";
    const std::string cloud = quoted_path(local / "云盘助手" / "cloud.exe") + " /autorun";
    if (!put(local / "云盘助手" / "cloud.exe", "MZ", &error)) return error;
    const fs::path user_startup = roaming / "Microsoft/Windows/Start Menu/Programs/Startup";
    const fs::path common_startup = layout.programdata() / "Microsoft/Windows/Start Menu/Programs/Startup";
    if (!put(user_startup / "极速播放器.lnk", blob(1200, 61), &error) ||
        !put(user_startup / "桌面便签.lnk", blob(1100, 62), &error) ||
        !put(common_startup / "蓝鲸压缩助手.lnk", blob(1300, 63), &error))
        return error;

    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (const Program& p : user_programs) reg += program_key("HKEY_CURRENT_USER", p);
    for (const Program& p : machine_programs) reg += program_key("HKEY_LOCAL_MACHINE", p);
    reg += "[HKEY_CURRENT_USER\\" + run + "]\r\n" + reg_quoted(sample.run_value_name) + "=" +
           reg_quoted(sample.run_value_command) + "\r\n\"云盘助手\"=" + reg_quoted(cloud) + "\r\n\r\n";
    // The cloud helper was switched off in the system's own startup manager;
    // the notes' sync is on.
    reg += "[HKEY_CURRENT_USER\\" + approved + "]\r\n" + reg_quoted(sample.run_value_name) +
           "=hex:02,00,00,00,00,00,00,00,00,00,00,00\r\n"
           "\"云盘助手\"=hex:03,00,00,00,6a,1c,4e,7d,c2,5b,da,01\r\n"
           "\"极速播放器.lnk\"=hex:02,00,00,00,00,00,00,00,00,00,00,00\r\n\r\n";
    reg += "[HKEY_CURRENT_USER\\" + run_once +
           "]\r\n\"清理临时安装\"=" + reg_quoted(quoted_path(temp / "7zS4A21" / "setup.exe") + " /cleanup") +
           "\r\n\r\n";
    reg += "[HKEY_CURRENT_USER\\" + policy_run +
           "]\r\n\"公司门户\"=" + reg_quoted(quoted_path(programs / "公司门户" / "portal.exe")) + "\r\n\r\n";
    reg += "[HKEY_LOCAL_MACHINE\\" + run +
           "]\r\n\"蓝鲸压缩托盘\"=" + reg_quoted(quoted_path(zip / "bluezip.exe") + " /tray") + "\r\n\r\n";
    reg += "[HKEY_LOCAL_MACHINE\\" + run_once + "]\r\n\"驱动安装收尾\"=" +
           reg_quoted(quoted_path(layout.windows() / "System32" / "drvfinish.exe")) + "\r\n\r\n";
    reg += "[HKEY_LOCAL_MACHINE\\" + policy_run + "]\r\n\"安全策略代理\"=" +
           reg_quoted(quoted_path(programs / "安全策略" / "agent.exe") + " -silent") + "\r\n\r\n";

    // The 32-bit view, as an older tool would have written it.
    std::string reg32 = "REGEDIT4\r\n\r\n";
    for (const Program& p : machine32_programs) reg32 += program_key("HKEY_LOCAL_MACHINE", p);
    reg32 += "[HKEY_LOCAL_MACHINE\\" + run +
             "]\r\n\"星图看图更新\"=" + reg_quoted(quoted_path(viewer / "viewer.exe") + " /check-update") +
             "\r\n\r\n";
    reg32 += "[HKEY_LOCAL_MACHINE\\" + run_once +
             "]\r\n\"星图看图首次设置\"=" + reg_quoted(quoted_path(viewer / "viewer.exe") + " /firstrun") +
             "\r\n\r\n";
    reg32 += "[HKEY_LOCAL_MACHINE\\" + policy_run + "]\r\n\"旧版打印服务\"=" +
             reg_quoted(quoted_path(layout.local("C:\\Program Files\\PrintHelper\\spool.exe"))) + "\r\n\r\n";

    // The main file as the export writes one, UTF-16LE with its mark.
    std::vector<std::uint8_t> wide = utf8_to_utf16le_bytes(reg, false);
    const std::string reg_bytes = "\xFF\xFE" + std::string(wide.begin(), wide.end());
    const fs::path reg_file = layout.root() / "sample.reg";
    const fs::path reg32_file = layout.root() / "sample-32.reg";
    if (!put(reg_file, reg_bytes, &error) || !put(reg32_file, reg32, &error)) return error;
    sample.reg_files = {reg_file, reg32_file};
    RegImportOutcome r = import_registry_bytes(registry, reg_bytes, RegistryRoot::Hklm64);
    if (r.error != 0) return "无法导入 " + reg_file.string() + "：" + r.message;
    r = import_registry_bytes(registry, reg32, RegistryRoot::Hklm32);
    if (r.error != 0) return "无法导入 " + reg32_file.string() + "：" + r.message;
    if (out) *out = std::move(sample);
    return {};
}

}  // namespace brenvo::test
