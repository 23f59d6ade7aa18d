#pragma once
// The system's own folder dialog, one per platform; folder_picker() hands it
// out unless a test has put its own in place.
#include "platform/folder_picker.h"

namespace brenvo {

FolderPicker& native_folder_picker();

}  // namespace brenvo
