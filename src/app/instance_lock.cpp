/*
 * Asks for a non-blocking exclusive flock on a no-follow lock file. Only a successful lock keeps
 * the descriptor in fd_, and a lock held by another process is told apart from real errors.
 */
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly {

InstanceLock::Result InstanceLock::acquire(const std::filesystem::path& dir, std::string& error) {
    // Drops any lock already held, so calling acquire twice never leaks a descriptor.
    release();
    std::filesystem::path file = dir / kLockFileName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = file.string() + ": " + std::strerror(errno);
        return Result::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) return Result::heldElsewhere;
        error = file.string() + ": " + std::strerror(code);
        return Result::failed;
    }
    fd_ = fd;
    return Result::acquired;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tessaly
