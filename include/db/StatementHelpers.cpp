#include "include/db/StatementHelpers.h"

#include "include/crash/CrashReport.h"
#include "include/log/Logger.h"
#include "include/thread/Threads.h"
#include "platform/time/Clock.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <utility>

namespace {

constexpr int64_t kRetryLimitSeconds = 20;
constexpr uint32_t kRetryPauseMs = 1000;

SqliteRetrySleeper g_sleeper;
// A failing database is reported to the service once per run, not for every
// statement that fails on it.
std::atomic<bool> g_failureReported{false};

void PauseBeforeRetry() {
    if (g_sleeper)
        g_sleeper(kRetryPauseMs);
    else
        SleepFor(0, kRetryPauseMs);
}

// Busy and locked pass when the other connection lets go. A row means the
// statement is not yet done; stepping again moves it on.
bool IsWorthRetrying(int result) {
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_ROW:
        return true;
    default:
        return false;
    }
}

// Tries `attempt` until it gives a result `done` accepts or one not worth
// trying again, pausing between tries, until kRetryLimitSeconds have passed
// since `start` (monotonic seconds); logs each result not accepted. The last
// result; `attempts` counts the tries.
int RetryPastBusy(const std::function<int()>& attempt, const std::function<bool(int)>& done, int64_t start,
                  int& attempts) {
    attempts = 0;
    for (;;) {
        ++attempts;
        const int res = attempt();
        if (done(res))
            return res;
        MVLOG(LOG_INFO, "Sqlite returned %i, attempt %i", res, attempts);
        if (!IsWorthRetrying(res))
            return res;
        PauseBeforeRetry();
        if (platform::MonotonicSeconds() - start >= kRetryLimitSeconds)
            return res;
    }
}

void NoteRecovery(int attempts) {
    if (attempts > 1) {
        MVLOG(LOG_INFO, "Sqlite recovered after %i errors", attempts - 1);
        SendReport(L"Sqlite Recovered", REPORT_INFO);
    }
}

// Prepares `sql`, waiting out a busy or locked database (the schema is read
// at the first prepare) until the wait begun at `start` runs out.
int PrepareWithin(sqlite3* db, platform::SqliteStatement& statement, const std::string& sql, int64_t start) {
    int attempts = 0;
    const int res = RetryPastBusy([&] { return statement.Prepare(db, sql); },
                                  [](int result) { return result == SQLITE_OK; }, start, attempts);
    if (res == SQLITE_OK)
        NoteRecovery(attempts);
    return res;
}

// Steps until a result other than a busy or locked database comes (a row
// too, for a statement meant to return none), pausing between attempts
// until the wait begun at `start` runs out; logs the outcome. The last
// result.
int StepPastBusy(platform::SqliteStatement& statement, bool rowsWanted, int64_t start) {
    if (!statement.IsPrepared()) {
        MVLOG(LOG_CRIT, "Sqlite statement to run was not prepared");
        return SQLITE_MISUSE;
    }
    int attempts = 0;
    const int res = RetryPastBusy(
        [&] { return statement.Step(); },
        [rowsWanted](int result) { return result == SQLITE_DONE || (rowsWanted && result == SQLITE_ROW); },
        start, attempts);
    if (res != SQLITE_DONE && !(rowsWanted && res == SQLITE_ROW)) {
        MVLOG(LOG_CRIT, "Sqlite statement failed with %i after %i attempts: %s", res, attempts,
              sqlite3_errstr(res));
        if (!g_failureReported.exchange(true))
            SendReport(L"Sqlite Failed", REPORT_INFO);
        return res;
    }
    NoteRecovery(attempts);
    return res;
}

bool StepUntilDone(platform::SqliteStatement& statement) {
    return StepPastBusy(statement, false, platform::MonotonicSeconds()) == SQLITE_DONE;
}

bool FinalizeDone(platform::SqliteStatement& statement) {
    const int res = statement.Finalize();
    if (res != SQLITE_OK) {
        MVLOG(LOG_CRIT, "sqlite3_finalize returned %i", res);
        return false;
    }
    return true;
}

} // namespace

void SetSqliteRetrySleeper(SqliteRetrySleeper sleeper) {
    g_sleeper = std::move(sleeper);
}

bool ExecQuery(sqlite3* db, const std::string& sql) {
    // The prepare and the step share one wait.
    const int64_t start = platform::MonotonicSeconds();
    platform::SqliteStatement statement;
    int res = PrepareWithin(db, statement, sql, start);
    if (res != SQLITE_OK) {
        MVLOG(LOG_CRIT, "Sqlite returned %i for query %s", res, sql.c_str());
        return false;
    }
    if (!statement.IsPrepared())
        return true;
    if (StepPastBusy(statement, false, start) != SQLITE_DONE)
        return false;
    return FinalizeDone(statement);
}

int PrepareWithRetry(sqlite3* db, platform::SqliteStatement& statement, const std::string& sql) {
    return PrepareWithin(db, statement, sql, platform::MonotonicSeconds());
}

bool StepWithRetry(platform::SqliteStatement statement) {
    return StepUntilDone(statement) && FinalizeDone(statement);
}

bool StepReusedWithRetry(platform::SqliteStatement& statement) {
    const bool done = StepUntilDone(statement);
    if (statement.IsPrepared()) {
        sqlite3_reset(statement.Get());
        sqlite3_clear_bindings(statement.Get());
    }
    return done;
}

int StepFirstRowWithRetry(platform::SqliteStatement& statement) {
    return StepPastBusy(statement, true, platform::MonotonicSeconds());
}

bool BindUtf8(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

std::string ColumnString(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

std::string DescribeSqliteFailure(int result, int systemErrno) {
    std::string text = sqlite3_errstr(result);
    // SQLite keeps the system's error of its last failed open or read only.
    const int primary = result & 0xff;
    if (systemErrno != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR))
        text += std::string(" (") + std::strerror(systemErrno) + ")";
    return text;
}

std::string DescribeSqliteFailure(sqlite3* db) {
    return DescribeSqliteFailure(sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}
