#include <string>

#include "platform/os_error.h"

namespace brenvo {

std::string system_message(int code) {
    // The texts a Simplified Chinese Windows gives for the codes the program meets.
    switch (code) {
        case 0:
            return "操作成功完成。";
        case oserr::kFileNotFound:
            return "系统找不到指定的文件。";
        case oserr::kPathNotFound:
            return "系统找不到指定的路径。";
        case oserr::kAccessDenied:
            return "拒绝访问。";
        case oserr::kInvalidHandle:
            return "句柄无效。";
        case oserr::kNotEnoughMemory:
            return "存储空间不足，无法处理此命令。";
        case oserr::kNotSameDevice:
            return "系统无法将文件移到不同的磁盘驱动器。";
        case oserr::kSharingViolation:
            return "另一个程序正在使用此文件，进程无法访问。";
        case oserr::kLockViolation:
            return "另一个程序已锁定文件的一部分，进程无法访问。";
        case oserr::kHandleDiskFull:
            return "磁盘已满。";
        case oserr::kFileExists:
            return "文件存在。";
        case oserr::kInvalidParameter:
            return "参数错误。";
        case oserr::kOpenFailed:
            return "系统无法打开指定的设备或文件。";
        case oserr::kDiskFull:
            return "磁盘空间不足。";
        case oserr::kDirNotEmpty:
            return "目录不是空的。";
        case oserr::kAlreadyExists:
            return "当文件已存在时，无法创建该文件。";
        case 234:
            return "有更多数据可用。";
        case 259:
            return "没有可用的数据了。";
        case 1009:
            return "配置注册表数据库损坏。";
        case oserr::kCancelled:
            return "操作已被用户取消。";
        case oserr::kTimeout:
            return "由于超时时间已过，该操作返回。";
        case oserr::kFileCorrupt:
            return "文件或目录损坏且无法读取。";
        case oserr::kCantAccessFile:
            return "系统无法访问此文件。";
        default:
            return kUnknownSystemMessage;
    }
}

}  // namespace brenvo
