// One running instance per game folder: an exclusive lock on a file in the writable
// folder of the game. The lock ends with the process, also when it crashes.
#pragma once

#include <filesystem>
#include <string>

namespace tessaly {

inline constexpr const char* kLockFileName = ".tessalyruntime.lock";

class InstanceLock {
public:
    enum class Result { acquired, heldElsewhere, failed };

    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock() { release(); }

    // Takes the lock on dir/kLockFileName. `error` explains a failure.
    Result acquire(const std::filesystem::path& dir, std::string& error);
    // The file is kept: removing it while another process waits on it would let two
    // processes hold locks on different files.
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace tessaly
