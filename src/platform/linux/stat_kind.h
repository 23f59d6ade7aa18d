#pragma once
// The kind of a file by the mode stat(2) reports.
#include <sys/stat.h>

#include "platform/fs.h"

namespace brenvo::fs {

inline FileKind kind_of_mode(mode_t m) {
    if (S_ISREG(m)) return FileKind::Regular;
    if (S_ISDIR(m)) return FileKind::Directory;
    if (S_ISLNK(m)) return FileKind::Symlink;
    return FileKind::Other;
}

}  // namespace brenvo::fs
