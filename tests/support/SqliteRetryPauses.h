// Stands in for the pause between the retries of a busy database for its
// lifetime: each pause moves a test clock on by its length, is counted, and
// then gives the test a chance to act (to let go of a lock, say).
#pragma once

#include "include/db/StatementHelpers.h"
#include "tests/support/ManualClock.h"

#include <functional>
#include <utility>

namespace testsupport {

class SqliteRetryPauses {
  public:
    explicit SqliteRetryPauses(ManualClock& clock, std::function<void(int pause)> onPause = nullptr)
        : m_onPause(std::move(onPause)) {
        SetSqliteRetrySleeper([this, &clock](uint32_t ms) {
            ++m_count;
            clock.Advance(ms);
            if (m_onPause)
                m_onPause(m_count);
        });
    }
    ~SqliteRetryPauses() { SetSqliteRetrySleeper(nullptr); }
    SqliteRetryPauses(const SqliteRetryPauses&) = delete;
    SqliteRetryPauses& operator=(const SqliteRetryPauses&) = delete;

    int Count() const { return m_count; }

  private:
    std::function<void(int)> m_onPause;
    int m_count = 0;
};

} // namespace testsupport
