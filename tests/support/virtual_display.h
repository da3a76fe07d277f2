// A virtual X display (Xvfb) for tests of the real window.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tessaly::test {

// Starts a program with its output thrown away; `reportFd`, when given, becomes its
// descriptor 3. -1 when it cannot be started.
inline pid_t spawnQuietly(std::vector<std::string> args, int reportFd = -1) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (reportFd >= 0) posix_spawn_file_actions_adddup2(&actions, reportFd, 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// An Xvfb of the given size, made the DISPLAY until it ends; not ready when Xvfb is
// missing. Xvfb picks a free display number itself and reports it (-displayfd), so tests
// run at the same moment never share one.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& size = "1280x1024") {
        if (const char* before = std::getenv("DISPLAY")) previous_ = before;
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) return;
        pid_ = spawnQuietly({"Xvfb", "-displayfd", "3", "-screen", "0", size + "x24", "-nolisten", "tcp"}, report[1]);
        close(report[1]);
        const std::optional<std::string> number = pid_ > 0 ? readNumber(report[0]) : std::nullopt;
        close(report[0]);
        if (!number) return;
        name_ = ":" + *number;
        setenv("DISPLAY", name_.c_str(), 1);
        ready_ = true;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!ready_) return;
        if (previous_)
            setenv("DISPLAY", previous_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }

private:
    // The display number Xvfb writes once it accepts connections, within five seconds.
    static std::optional<std::string> readNumber(int fd) {
        std::string text;
        char c = 0;
        pollfd wait{fd, POLLIN, 0};
        while (poll(&wait, 1, 5000) == 1 && read(fd, &c, 1) == 1) {
            if (c == '\n') return text.empty() ? std::nullopt : std::optional(text);
            if (c < '0' || c > '9' || text.size() > 6) return std::nullopt;
            text += c;
        }
        return std::nullopt;
    }

    pid_t pid_ = -1;
    bool ready_ = false;
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace tessaly::test
