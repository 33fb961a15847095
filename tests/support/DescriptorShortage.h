// Runs the process out of descriptors when a test asks, as when everything
// it may hold is in use. Made before the code under test opens what it
// needs, it notes the lowest free descriptor number (at least kLeastLimit:
// fillers take the free numbers below); Engage then makes that number the
// limit (RLIMIT_NOFILE). Every number below it stays taken and every one
// from it on is refused, so an open, a socket or an accept fails with
// EMFILE, root's too; what was opened since stays usable, and its number,
// once closed, is refused as well. Release or the destructor lifts the
// limit. Under UndefinedBehaviorSanitizer a call's first type check of an
// object's class fails while engaged (it reads memory through a new pipe):
// a test calls what it calls on such an object once before.
#pragma once

#include "platform/fs/UniqueFd.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <vector>

namespace testsupport {

class DescriptorShortage {
  public:
    // poll() refuses more entries than the limit: room for a loop's few.
    static constexpr int kLeastLimit = 32;

    DescriptorShortage() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        for (;;) {
            platform::UniqueFd next(open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!next.IsValid() || next.Get() >= kLeastLimit) {
                m_limit = next.IsValid() ? next.Get() : kLeastLimit;
                break;
            }
            m_fillers.push_back(std::move(next));
        }
    }
    ~DescriptorShortage() { Release(); }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

    void Engage() {
        rlimit none = m_saved;
        none.rlim_cur = static_cast<rlim_t>(m_limit);
        m_engaged = setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    void Release() {
        if (m_engaged)
            setrlimit(RLIMIT_NOFILE, &m_saved);
        m_engaged = false;
    }
    bool IsEngaged() const { return m_engaged; }

  private:
    rlimit m_saved{};
    int m_limit = kLeastLimit;
    bool m_engaged = false;
    std::vector<platform::UniqueFd> m_fillers;
};

} // namespace testsupport
