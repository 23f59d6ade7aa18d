#include "backend/frame/explorer.h"

#include <system_error>

#include "core/path_util.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"

namespace brenvo {

namespace {

// ShellExecute's own return value for a file type no program is registered for.
constexpr int kShellNoAssociationValue = 31;

bool names_regular_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Empty on success, else the system's text for the shell's error.
std::string open_folder(const std::filesystem::path& target) {
    const ShellExecuteResult r = shell().execute("open", path_to_system_text(target), "", "", kSwShowNormal);
    if (r.ok()) return {};
    const int code = r.last_error != 0 ? static_cast<int>(r.last_error) : static_cast<int>(r.value);
    // Said plainly: the place exists, only nothing here opens it.
    if (code == oserr::kNoAssociation || code == kShellNoAssociationValue) return "没有可用的程序打开此位置";
    return os_error_text(code);
}

#ifdef _WIN32
// Explorer itself, given the folder: what the program's users see open.
std::string start_explorer(const std::filesystem::path& target, bool no_window) {
    ProcessStart start;
    start.program = "explorer.exe";
    start.args = {path_to_system_text(target)};
    start.no_window = no_window;
    if (std::optional<OsError> error = start_process_detached(start)) return error->text();
    return {};
}
#endif

}  // namespace

ExplorerOutcome open_in_explorer(const std::filesystem::path& path, const std::string& label,
                                 bool no_window) {
    std::filesystem::path target = path;
    if (names_regular_file(path) && path.has_parent_path()) target = path.parent_path();
#ifdef _WIN32
    std::string error = start_explorer(target, no_window);
#else
    // This machine has no Explorer: the desktop's opener shows the folder.
    (void)no_window;
    std::string error = open_folder(target);
#endif
    if (!error.empty()) return {false, std::move(error)};
    return {true, "已打开 " + label + " 的所在位置"};
}

std::string show_file_location(const std::filesystem::path& file) {
    if (!names_regular_file(file)) return "目标文件不存在或已被移动";
    // Selected in its folder where the desktop's file manager answers; its
    // folder alone otherwise.
    if (FileManager* manager = file_manager()) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
        if (!ec && manager->show_item(path_to_system_text(absolute))) return {};
    }
    return open_folder(file.has_parent_path() ? file.parent_path() : file);
}

}  // namespace brenvo
