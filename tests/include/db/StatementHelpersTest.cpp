/*
 * Tests the statement helpers (ExecQuery, StepWithRetry, DescribeSqliteFailure) against a real
 * SQLite file in a temporary directory. The fixture replaces the retry pause with a hook, so a
 * busy database costs no real time. The hook counts each pause, advances the ManualClock and can
 * run test code mid-wait, such as committing the other connection's lock. Each test then checks
 * the number of pauses, the INFO/CRIT lines in the captured log and the reports the fake helper
 * wrote to reports.txt. Busy locks are retried up to twenty times, while constraint,
 * missing-table, read-only and not-a-database errors fail without any pause.
 */
#include "include/db/StatementHelpers.h"

#include "include/crash/CrashReport.h"
#include "include/text/Utf8.h"
#include "platform/lib/sqlite/SqliteDb.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

using platform::SqliteDb;

namespace {

// Each search resumes one character past the last match, so overlapping matches count: "aa" in
// "aaa" gives 2. The tests use it to demand that a log line appears exactly once.
int CountOf(const std::string& text, const std::string& piece) {
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Where another connection's lock meets a write: the write lock at the step;
// the exclusive lock already at the prepare, on a connection that has not
// read the schema yet (as at start-up).
struct LockCase {
    // Shown through SCOPED_TRACE, so a failure names the case.
    const char* name;
    // The statement the other connection runs to take its lock.
    const char* begin;
    // True when the writer is a newly opened connection instead of m_db, which read the schema
    // while SetUp created table t.
    bool freshConnection;
};
// Both cases fail with 5 (SQLITE_BUSY) twenty times. The lock-held test shows that a step-time
// failure is logged as a statement failure and a prepare-time failure as a query failure.
const LockCase kLockCases[] = {{"step", "begin immediate", false}, {"prepare", "begin exclusive", true}};

class StatementHelpersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Together with m_helperOut, reports sent during a test end up in reports.txt, where
        // Reports() reads them.
        SetHelperPath(Utf8ToWide(MELVANE_FAKE_HELPER));
        ASSERT_EQ(SQLITE_OK, m_db.Open(m_dir.File("test.db")));
        ASSERT_TRUE(ExecQuery(m_db.Get(), "create table t (k integer primary key, v text)"));
        // Each pause moves the clock on by its length and gives the test a
        // chance to act.
        SetSqliteRetrySleeper([this](uint32_t ms) {
            ++m_pauses;
            m_clock.Advance(ms);
            if (m_onPause)
                m_onPause(m_pauses);
        });
    }
    void TearDown() override { SetSqliteRetrySleeper(nullptr); }

    // A second connection that holds the write lock until it commits.
    void LockFromOtherConnection() {
        ASSERT_EQ(SQLITE_OK, m_other.Open(m_dir.File("test.db")));
        ASSERT_TRUE(ExecQuery(m_other.Get(), "begin immediate"));
    }

    // Takes the other connection's lock of `lock` with the pauses counted
    // afresh; the connection the write meets it on (`fresh`, opened here,
    // when it must not have read the schema yet), or null.
    sqlite3* LockAgainst(const LockCase& lock, SqliteDb& fresh) {
        // Reset here because the tests loop over both cases in one fixture, so each case counts
        // only its own pauses.
        m_pauses = 0;
        // m_other is opened again for each case; the previous case must already have committed, or
        // the new lock could not be taken. A null result makes the caller's ASSERT_TRUE stop the
        // test.
        if (m_other.Open(m_dir.File("test.db")) != SQLITE_OK || !ExecQuery(m_other.Get(), lock.begin))
            return nullptr;
        // m_db has already read the schema, so the lock only meets the write when it steps.
        if (!lock.freshConnection)
            return m_db.Get();
        return fresh.Open(m_dir.File("test.db")) == SQLITE_OK ? fresh.Get() : nullptr;
    }

    std::string Reports() { return testsupport::ReadFileText(m_dir.File("reports.txt")); }

    // Must be declared before m_helperOut, whose initializer calls m_dir.File.
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_helperOut{"MELVANE_FAKE_HELPER_OUT", m_dir.File("reports.txt")};
    testsupport::ManualClock m_clock;
    testsupport::CapturedLog m_log;
    SqliteDb m_db;
    SqliteDb m_other;
    int m_pauses = 0;
    // Empty unless a test sets it, so in the lock-held test the lock is never released during the
    // wait.
    std::function<void(int)> m_onPause;
};

} // namespace

TEST_F(StatementHelpersTest, ImmediateSuccessIsSilent) {
    EXPECT_TRUE(ExecQuery(m_db.Get(), "insert into t (v) values ('a')"));
    platform::SqliteStatement statement;
    ASSERT_EQ(SQLITE_OK, statement.Prepare(m_db.Get(), "insert into t (v) values (?)"));
    sqlite3_bind_text(statement.Get(), 1, "b", -1, SQLITE_TRANSIENT);
    EXPECT_TRUE(StepWithRetry(std::move(statement)));
    // Empty text still returns true and adds no changes.
    EXPECT_TRUE(ExecQuery(m_db.Get(), "")) << "text without a statement does nothing";

    EXPECT_EQ(0, m_pauses);
    EXPECT_FALSE(m_log.Contains("Sqlite")) << m_log.Text();
    EXPECT_EQ("", Reports());
    // One row from the ExecQuery insert and one from StepWithRetry.
    EXPECT_EQ(2, sqlite3_total_changes(m_db.Get()));
}

TEST_F(StatementHelpersTest, BusyDatabaseIsWaitedOutAndTheRecoveryReported) {
    for (const LockCase& lock : kLockCases) {
        SCOPED_TRACE(lock.name);
        // The log and reports file are shared by both loop cases, so only the text written after
        // these marks is checked.
        const size_t logMark = m_log.Text().size();
        const size_t reportMark = Reports().size();
        SqliteDb fresh;
        sqlite3* writer = LockAgainst(lock, fresh);
        ASSERT_TRUE(writer);
        m_onPause = [this](int pause) {
            if (pause == 2) {
                // Committing during the second pause lets the third attempt succeed: two busy
                // attempts are logged, then "recovered after 2 errors" and one report.
                EXPECT_TRUE(ExecQuery(m_other.Get(), "commit"));
            }
        };
        // The count is per connection, so only the difference is compared; a fresh connection
        // starts at 0.
        const int changesBefore = sqlite3_total_changes(writer);
        EXPECT_TRUE(ExecQuery(writer, "insert into t (v) values ('a')"));

        EXPECT_EQ(2, m_pauses);
        const std::string log = m_log.Text().substr(logMark);
        EXPECT_EQ(1, CountOf(log, "(INFO): Sqlite returned 5, attempt 1\n")) << log;
        EXPECT_EQ(1, CountOf(log, "(INFO): Sqlite returned 5, attempt 2\n"));
        EXPECT_EQ(1, CountOf(log, "(INFO): Sqlite recovered after 2 errors\n"));
        EXPECT_EQ(1, CountOf(Reports().substr(reportMark), "Report: Sqlite Recovered\n")) << Reports();
        // The retries insert the row once, not once per attempt.
        EXPECT_EQ(1, sqlite3_total_changes(writer) - changesBefore);
    }
}

TEST_F(StatementHelpersTest, LockHeldPastTwentySecondsFailsWithoutEndingTheProcess) {
    for (const LockCase& lock : kLockCases) {
        SCOPED_TRACE(lock.name);
        const size_t logMark = m_log.Text().size();
        SqliteDb fresh;
        sqlite3* writer = LockAgainst(lock, fresh);
        ASSERT_TRUE(writer);
        EXPECT_FALSE(ExecQuery(writer, "insert into t (v) values ('a')"));
        EXPECT_EQ(20, m_pauses);
        const std::string log = m_log.Text().substr(logMark);
        // Attempt 20 is the last one logged; no 21st follows.
        EXPECT_EQ(1, CountOf(log, "(INFO): Sqlite returned 5, attempt 20\n")) << log;
        EXPECT_EQ(0, CountOf(log, "attempt 21"));
        // Exactly one of the two CRIT forms appears: the statement form for the step case, the
        // query form for the prepare case.
        EXPECT_EQ(!lock.freshConnection,
                  log.find("(CRIT): Sqlite statement failed with 5 after 20 attempts") != std::string::npos);
        EXPECT_EQ(lock.freshConnection,
                  log.find("(CRIT): Sqlite returned 5 for query insert into t (v) values ('a')\n") !=
                      std::string::npos);
        EXPECT_FALSE(m_log.Contains("recovered"));
        // The connection still holds the busy error after the helper gives up.
        EXPECT_EQ("database is locked", DescribeSqliteFailure(writer));

        // Once the lock is gone the same connection writes again.
        EXPECT_TRUE(ExecQuery(m_other.Get(), "commit"));
        // Commit also frees m_other for the next case's lock.
        EXPECT_TRUE(ExecQuery(writer, "insert into t (v) values ('b')"));
    }
}

TEST_F(StatementHelpersTest, WallClockStepsNeitherShortenNorStretchTheWait) {
    // A minus-one-minute step and a plus-six-hour step of the wall clock during the first pause
    // both still give the full twenty pauses.
    for (int64_t step : {-60000LL, 6 * 3600 * 1000LL}) {
        LockFromOtherConnection();
        m_pauses = 0;
        m_onPause = [this, step](int pause) {
            if (pause == 1)
                m_clock.SetWallMillis(m_clock.WallMillis() + step);
        };
        EXPECT_FALSE(ExecQuery(m_db.Get(), "insert into t (v) values ('a')"));
        EXPECT_EQ(20, m_pauses) << "wall clock step " << step;
        // Releases the lock so the next iteration's LockFromOtherConnection can take it again.
        EXPECT_TRUE(ExecQuery(m_other.Get(), "commit"));
    }
}

TEST_F(StatementHelpersTest, RowFromAStatementCountsAsAFailedAttempt) {
    // The helper treats a returned row (100, SQLITE_ROW) as an error: it logs attempt 1, pauses
    // once, then reports recovery.
    EXPECT_TRUE(ExecQuery(m_db.Get(), "select 1"));
    EXPECT_EQ(1, m_pauses);
    EXPECT_TRUE(m_log.Contains("(INFO): Sqlite returned 100, attempt 1\n")) << m_log.Text();
    EXPECT_TRUE(m_log.Contains("(INFO): Sqlite recovered after 1 errors\n"));
}

TEST_F(StatementHelpersTest, PersistentFailuresReturnAtOnce) {
    ASSERT_TRUE(ExecQuery(m_db.Get(), "insert into t (k, v) values (1, 'a')"));
    // A duplicate primary key (19, constraint) is not retried: one attempt, then CRIT, and no
    // pause.
    EXPECT_FALSE(ExecQuery(m_db.Get(), "insert into t (k, v) values (1, 'again')"));
    EXPECT_TRUE(m_log.Contains("(INFO): Sqlite returned 19, attempt 1\n")) << m_log.Text();
    EXPECT_TRUE(m_log.Contains("(CRIT): Sqlite statement failed with 19 after 1 attempts"));

    // The table does not exist (1), so the failure is logged in the per-query form with the
    // statement text.
    EXPECT_FALSE(ExecQuery(m_db.Get(), "insert into missing values (1)"));
    EXPECT_TRUE(m_log.Contains("(CRIT): Sqlite returned 1 for query insert into missing values (1)\n"));

    SqliteDb readOnly;
    ASSERT_EQ(SQLITE_OK, readOnly.Open(m_dir.File("test.db"), SQLITE_OPEN_READONLY));
    EXPECT_FALSE(ExecQuery(readOnly.Get(), "insert into t (v) values ('b')"));
    // Writing through a read-only connection fails with 8 after a single attempt.
    EXPECT_TRUE(m_log.Contains("Sqlite statement failed with 8 after 1 attempts"));

    EXPECT_EQ(0, m_pauses);
    // An empty statement fails at once.
    EXPECT_FALSE(StepWithRetry(platform::SqliteStatement()));
    EXPECT_TRUE(ExecQuery(m_db.Get(), "insert into t (k, v) values (2, 'b')"))
        << "the connection stays usable";
}

TEST_F(StatementHelpersTest, FileThatIsNotADatabaseFailsWithoutCrashing) {
    std::string path = m_dir.File("garbage.db");
    // 4096 bytes that are not a SQLite header: Open still succeeds, and the first statement fails
    // with 26.
    testsupport::WriteFileText(path, std::string(4096, 'x'));
    SqliteDb db;
    ASSERT_EQ(SQLITE_OK, db.Open(path));
    EXPECT_FALSE(ExecQuery(db.Get(), "create table t (k integer)"));
    EXPECT_FALSE(ExecQuery(db.Get(), "insert into t values (1)"));
    EXPECT_TRUE(m_log.Contains("(CRIT): Sqlite returned 26 for query create table t (k integer)\n"))
        << m_log.Text();
    EXPECT_EQ("file is not a database", DescribeSqliteFailure(db.Get()));
    EXPECT_EQ(0, m_pauses);

    // A file that cannot be opened at all names the system's error.
    SqliteDb folder;
    int systemErrno = 0;
    EXPECT_EQ(SQLITE_CANTOPEN,
              folder.Open(m_dir.Path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &systemErrno));
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_EQ(EISDIR, systemErrno);
    EXPECT_EQ("unable to open database file (Is a directory)",
              DescribeSqliteFailure(SQLITE_CANTOPEN, systemErrno));
    // The system error text is added in parentheses for open and I/O codes.
    EXPECT_EQ("disk I/O error (Permission denied)", DescribeSqliteFailure(SQLITE_IOERR_READ, EACCES));
    // For the busy code the errno is not added.
    EXPECT_EQ("database is locked", DescribeSqliteFailure(SQLITE_BUSY, EACCES))
        << "an error SQLite kept before";
}
