#include "platform/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

unsigned open_closed_standard_descriptors() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed |= 1u << fd;
        // The lowest free number is this one: the ones below are open.
        int stand_in = ::open("/dev/null", O_RDWR);
        if (stand_in >= 0 && stand_in != fd) {
            ::dup2(stand_in, fd);
            ::close(stand_in);
        }
    }
    return closed;
}
