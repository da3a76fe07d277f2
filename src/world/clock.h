// Wall-clock time for the parts of the game that follow real time (real-time waits,
// the catch-up guard). Real in normal runs; virtual in headless runs and tests, where
// it advances only when told, so runs are repeatable.
#pragma once

#include <chrono>
#include <cstdint>

namespace tessaly {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic microseconds since an arbitrary start.
    virtual int64_t microseconds() const = 0;

    int64_t milliseconds() const { return microseconds() / 1000; }
    double seconds() const { return static_cast<double>(microseconds()) / 1e6; }
};

class SteadyClock : public Clock {
public:
    int64_t microseconds() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class VirtualClock : public Clock {
public:
    int64_t microseconds() const override { return now_; }
    void advance(int64_t microseconds) { now_ += microseconds; }

private:
    int64_t now_ = 0;
};

}  // namespace tessaly
