#pragma once
// The start of the folder dialog's own process (brenvo-folder-picker, beside
// the program): the dialog's title, and the folder it opens at, the user
// folder of the profile the program works on (KnownFolder::Profile), so
// that it starts among the profile's folders rather than the user's own.
#include <string>

#include "platform/process.h"

namespace brenvo {

ProcessStart folder_dialog_start(const std::string& description);

}  // namespace brenvo
