#include "platform/linux/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brenvo::linuxfs {

std::string read_whole_file(const std::string& path, std::size_t max_bytes) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            if (out.size() > max_bytes) {
                out.clear();
                break;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace brenvo::linuxfs
