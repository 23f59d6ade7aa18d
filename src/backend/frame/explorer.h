#pragma once
// Showing a file's or folder's location in the desktop's file manager.
#include <filesystem>
#include <string>

namespace brenvo {

struct ExplorerOutcome {
    bool ok = false;
    std::string text;  // the success message, or the error text
};

// The folder holding `path` when it names an existing regular file with a
// parent, else `path` itself, opened without waiting: on Windows Explorer is
// started with it as its one argument (with no creation flags, or without a
// console window when `no_window`), here the desktop's opener. Success:
// "已打开 " + label + " 的所在位置"; failure: the system's error text.
ExplorerOutcome open_in_explorer(const std::filesystem::path& path, const std::string& label,
                                 bool no_window = false);

// Shows an existing regular file selected in its folder through the desktop's
// file manager (platform/shell.h), or opens the folder holding it where none
// answers. Empty on success, else the error text ("目标文件不存在或已被移动"
// when the file is gone).
std::string show_file_location(const std::filesystem::path& file);

}  // namespace brenvo
