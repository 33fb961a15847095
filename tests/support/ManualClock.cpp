/*
 * Installs a hand-moved clock as the platform clock override for its lifetime; Advance moves wall
 * and monotonic time together, while SystemWallMillis always reads the real system clock.
 */
#include "tests/support/ManualClock.h"

#include <chrono>

namespace testsupport {

ManualClock::ManualClock(int64_t wallMillis, uint64_t monotonicMs)
    : m_wallMillis(wallMillis), m_monotonicMs(monotonicMs) {
    platform::SetClockOverride(this);
}

ManualClock::~ManualClock() {
    platform::SetClockOverride(nullptr);
}

void ManualClock::Advance(int64_t millis) {
    m_wallMillis.fetch_add(millis);
    m_monotonicMs.fetch_add(static_cast<uint64_t>(millis));
}

int64_t SystemWallMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace testsupport
