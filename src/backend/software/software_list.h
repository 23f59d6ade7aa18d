#pragma once
// The software page's list handlers (declared in backend/frame/handlers.h): search,
// sort, reload, paging, the action menu, the details dialog and opening a
// program's folder.
#include <filesystem>
#include <string>
#include <variant>

#include "core/app_types.h"
#include "core/software_records.h"

namespace brenvo {

inline constexpr std::string_view kNoSoftwareLocation = "未找到可打开的软件位置";

// The place "打开所在位置" opens: the install folder when one is recorded,
// else the file that holds the program's icon. Only an existing path of this
// machine is opened; any other text (an address, something read as an
// option, a folder that is gone) gives kNoSoftwareLocation.
std::variant<std::filesystem::path, std::string> software_location_target(const SoftwareItem& item);

}  // namespace brenvo
