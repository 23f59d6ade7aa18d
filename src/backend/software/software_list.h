#pragma once
// The software page's list handlers: search, sort, reload, paging, the action
// menu, the details dialog and opening a program's folder.
#include <filesystem>
#include <string>
#include <variant>

#include "core/app_types.h"
#include "core/bridge.h"
#include "core/software_records.h"

namespace brenvo {

inline constexpr std::string_view kNoSoftwareLocation = "未找到可打开的软件位置";

// The place "打开所在位置" opens: the install folder when one is recorded,
// else the file that holds the program's icon. Only an existing path of this
// machine is opened; any other text (an address, something read as an
// option, a folder that is gone) gives kNoSoftwareLocation.
std::variant<std::filesystem::path, std::string> software_location_target(const SoftwareItem& item);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_close_software_details(const Backend& b);
void on_close_software_menu(const WindowHandle& window);
void on_reload_software(const Backend& b);
void on_load_more_software(const Backend& b);
void on_open_software_location(const Backend& b, int row);
void on_search_software(const Backend& b);
void on_show_software_details(const Backend& b, int row);
void on_open_software_menu(const Backend& b, int row, float x, float y);
void on_software_sort_changed(const Backend& b);

}  // namespace brenvo
