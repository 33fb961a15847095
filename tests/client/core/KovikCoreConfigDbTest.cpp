/*
 * Tests how the core opens, migrates and uses its SQLite configuration database, and how start-up
 * fails or reports its state. Each test starts a CoreHarness and inspects the database either
 * through GetConfigDb or by opening the file from outside with the helpers below, which run SQL
 * and flatten result rows into strings. Calling Build and then Start again on the same harness
 * makes a new core on the same folder and file, which is how the tests check what survives a
 * restart. FailingReads makes reads of one table fail at the prepare or step stage for as long as
 * it lives, so the tests can tell an unreadable setting from a missing one.
 */
#include "tests/client/core/CoreHarness.h"

#include "include/db/StatementHelpers.h"
#include "include/text/Utf8.h"
#include "platform/lib/sqlite/SqliteDb.h"
#include "tests/client/core/FailingReads.h"
#include "tests/support/SqliteRetryPauses.h"
#include "tests/support/media/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

using testsupport::CoreHarness;
using testsupport::FailingReads;

namespace {

// The core and the outside helpers both use this path, so they touch the same file.
std::string ConfigDbPath(const CoreHarness& h) {
    return WideToUtf8(h.ConfigDir()) + "/mv.dat";
}

// Runs SQL on the configuration file from outside the core.
void RunSql(const std::string& file, const std::string& sql) {
    // A connection separate from the core's, so the SQL runs as another client of the file would.
    platform::SqliteDb db;
    // ASSERT here returns only from this helper, so a failure is recorded but the calling test
    // carries on.
    ASSERT_EQ(SQLITE_OK, db.Open(file));
    ASSERT_TRUE(ExecQuery(db.Get(), sql)) << sql;
}

// Joins each row's columns with '|' and reads NULL as an empty string, so ('alice', 'd1g3st',
// NULL) becomes "alice|d1g3st|".
std::vector<std::string> Rows(sqlite3* db, const std::string& sql) {
    std::vector<std::string> rows;
    platform::SqliteStatement statement;
    EXPECT_EQ(SQLITE_OK, statement.Prepare(db, sql));
    while (statement.Step() == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement.Get()); ++i) {
            const unsigned char* text = sqlite3_column_text(statement.Get(), i);
            // The separator goes before every column but the first, so a one-column row has no
            // '|'.
            row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Accounts_v1 has no token column, so after start the row must appear in Accounts_v2 with an empty
// or NULL token (the trailing '|'), the old table must be gone, and the account must read back as
// stored.
TEST(KovikCoreConfigDbTest, OldAccountTableMovesIntoTheNewOneWithAnEmptyToken) {
    CoreHarness h;
    // The folder is made before Start so the old table sits in the file that the core will open.
    std::filesystem::create_directories(WideToUtf8(h.ConfigDir()));
    RunSql(ConfigDbPath(h), "create table Accounts_v1 (username TEXT primary key, password TEXT)");
    RunSql(ConfigDbPath(h), "insert into Accounts_v1 values ('alice', 'd1g3st')");

    ASSERT_TRUE(h.Start());
    sqlite3* db = h.core->GetConfigDb();
    EXPECT_EQ(std::vector<std::string>({"alice|d1g3st|"}),
              Rows(db, "select username, password, token from Accounts_v2"));
    EXPECT_TRUE(Rows(db, "select name from sqlite_master where name = 'Accounts_v1'").empty());
    EXPECT_TRUE(h.core->HasStoredAccount());
    EXPECT_EQ(L"alice", h.core->GetUsername());
}

// The three counters start at zero in this order. IncrementAction and GetActionCount are static
// and take the connection as an argument.
TEST(KovikCoreConfigDbTest, ActionCountersAreMadeOnceAndSurviveASecondStart) {
    CoreHarness h;
    ASSERT_TRUE(h.Start());
    sqlite3* db = h.core->GetConfigDb();
    EXPECT_EQ(std::vector<std::string>({"musicSearch|0", "initialPlayCount|0", "fileScans|0"}),
              Rows(db, "select name, num from Actions_v1 order by rowid"));
    ASSERT_TRUE(KovikCore::IncrementAction(db, KovikCore::kActionMusicSearch));
    ASSERT_TRUE(KovikCore::IncrementAction(db, KovikCore::kActionMusicSearch));

    // The second core opens the existing table, so it must neither add the three rows again (the
    // count stays 3) nor reset musicSearch from 2.
    h.Build();
    ASSERT_TRUE(h.Start());
    db = h.core->GetConfigDb();
    // notFound starts true so the test sees that a found counter clears it.
    bool notFound = true;
    EXPECT_EQ(2, KovikCore::GetActionCount(db, KovikCore::kActionMusicSearch, notFound));
    EXPECT_FALSE(notFound);
    EXPECT_EQ(3u, Rows(db, "select name from Actions_v1").size());
    // A missing name gives -1 with notFound set, while an unreadable counter below gives -1 with
    // notFound clear; that flag is the only thing that tells the two apart.
    EXPECT_EQ(-1, KovikCore::GetActionCount(db, "noSuchAction", notFound));
    EXPECT_TRUE(notFound);
    // A counter that cannot be read is not a missing one.
    for (const auto stage : {FailingReads::FR_PREPARE, FailingReads::FR_STEP}) {
        // Bound to this connection, FailingReads makes reads of Actions_v1 fail at the given stage
        // until it leaves scope at the end of each loop turn.
        const FailingReads failing("Actions_v1", stage, db);
        EXPECT_EQ(-1, KovikCore::GetActionCount(db, KovikCore::kActionMusicSearch, notFound));
        EXPECT_FALSE(notFound) << stage;
        // IsActionDue answers false when its counter cannot be read, rather than taking the
        // counter as zero.
        EXPECT_FALSE(KovikCore::IsActionDue(db, KovikCore::kActionInitialPlayCount)) << stage;
    }
    // 9 is SQLite's SQLITE_INTERRUPT result code, as the word "interrupted" in the message shows.
    EXPECT_TRUE(h.log.Contains("Could not read action musicSearch, res 9: interrupted"));
    // With the failure gone the same call is true again, because initialPlayCount is still 0.
    EXPECT_TRUE(KovikCore::IsActionDue(db, KovikCore::kActionInitialPlayCount));
}

TEST(KovikCoreConfigDbTest, DatabaseIsWriteAheadAndUtf16) {
    CoreHarness h;
    ASSERT_TRUE(h.Start());
    sqlite3* db = h.core->GetConfigDb();
    EXPECT_EQ(std::vector<std::string>({"wal"}), Rows(db, "PRAGMA journal_mode"));
    EXPECT_EQ(std::vector<std::string>({"UTF-16le"}), Rows(db, "PRAGMA encoding"));
}

TEST(KovikCoreConfigDbTest, SharesComeBackInOrderLessTheGoneOnesWithTheDownloadShareFirst) {
    CoreHarness h;
    // F/x and L/x are nested so that their parents can later be replaced by a file and a
    // self-referencing symlink.
    for (const char* name : {"A", "B", "C", "D", "F/x", "L/x"})
        std::filesystem::create_directories(h.dir.File(name));
    ASSERT_TRUE(h.Start());
    // PostSetSharesRequest only queues the list, and ProcessUiRequests applies and saves it. Here
    // the first entry, A, is stored as the download share with download = 1.
    h.core->PostSetSharesRequest({h.dir.WFile("A"), h.dir.WFile("B"), h.dir.WFile("C"), h.dir.WFile("D"),
                                  h.dir.WFile("F/x"), h.dir.WFile("L/x")});
    h.core->ProcessUiRequests();
    EXPECT_EQ(std::vector<std::string>({h.dir.File("A") + "|1", h.dir.File("B") + "|0",
                                        h.dir.File("C") + "|0", h.dir.File("D") + "|0",
                                        h.dir.File("F/x") + "|0", h.dir.File("L/x") + "|0"}),
              Rows(h.core->GetConfigDb(), "select path, download from Shares_v1"));

    // Gone: C (no such file) and F/x (F is now a file). L/x cannot be
    // checked (ELOOP, root or not), as a dead mount cannot: it is kept.
    std::filesystem::remove(h.dir.File("C"));
    // With F now a regular file, F/x cannot exist (ENOTDIR), and it is logged as not existing,
    // like C.
    std::filesystem::remove_all(h.dir.File("F"));
    testsupport::WriteFileText(h.dir.File("F"), "now a file");
    std::filesystem::remove_all(h.dir.File("L"));
    // L becomes a symlink to itself, so resolving L/x fails with ELOOP. That error does not show
    // whether the share is gone, so the share is kept.
    std::filesystem::create_symlink("L", h.dir.File("L"));
    h.Build();
    ASSERT_TRUE(h.Start());
    // The saved order stays the same, with C and F/x dropped.
    EXPECT_EQ(
        std::vector<std::wstring>({h.dir.WFile("A"), h.dir.WFile("B"), h.dir.WFile("D"), h.dir.WFile("L/x")}),
        h.core->GetShares());
    EXPECT_TRUE(h.log.Contains("Can't share " + h.dir.File("C") + " because it doesn't exist"));
    EXPECT_TRUE(h.log.Contains("Can't share " + h.dir.File("F/x") + " because it doesn't exist"));
    EXPECT_TRUE(h.log.Contains("Could not check the share " + h.dir.File("L/x") + ", errno " +
                               std::to_string(ELOOP) + "; it is kept"));
    // The scanner and the monitor start from the same list.
    ASSERT_FALSE(h.scanner->curShares.empty());
    // back() is the last list that each of the scanner and the share monitor was given.
    EXPECT_EQ(h.core->GetShares(), h.scanner->curShares.back());
    ASSERT_FALSE(h.shareMon->given.empty());
    EXPECT_EQ(h.core->GetShares(), h.shareMon->given.back());
}

// For each table and each failing stage, a start that cannot read the table must not use an empty
// value in its place, must not overwrite the stored rows, and must read the table again after
// kSettingsLoadRetrySecs.
TEST(KovikCoreConfigDbTest, StoredSettingsThatCannotBeReadAreNeitherUsedNorSavedOverUntilTheyRead) {
    for (const char* table : {"Shares_v1", "Accounts_v2"}) {
        for (const auto stage : {FailingReads::FR_PREPARE, FailingReads::FR_STEP}) {
            SCOPED_TRACE(std::string(table) + (stage == FailingReads::FR_PREPARE ? ", prepare" : ", step") +
                         " fails");
            CoreHarness h;
            for (const char* name : {"A", "B", "C"})
                std::filesystem::create_directories(h.dir.File(name));
            ASSERT_TRUE(h.Start());
            h.core->PostSetSharesRequest({h.dir.WFile("A"), h.dir.WFile("B")});
            h.core->ProcessUiRequests();
            ASSERT_TRUE(h.core->SaveAccount(L"alice", L"cred", L""));
            const std::vector<std::string> stored = {h.dir.File("A") + "|1", h.dir.File("B") + "|0"};
            // Only an unreadable Shares_v1 should make a save of the shares refuse. An unreadable
            // Accounts_v2 still leaves the shares loaded.
            const bool sharesUnread = std::string(table) == "Shares_v1";
            const std::string sharesSql = "select path, download from Shares_v1";

            // Made before Build and Start so that the new core's first reads of the table fail. It
            // is held in a unique_ptr so that reset() can end the failure partway through the
            // test.
            auto failing = std::make_unique<FailingReads>(table, stage);
            h.Build();
            ASSERT_TRUE(h.Start());
            EXPECT_TRUE(h.log.Contains(std::string("Could not read ") + table));
            // A stored account starts its session, whose start scans; an
            // account taken for none asks the user to sign in; a save would
            // write the empty list.
            h.core->BeginLoop();
            h.core->LoopPass();
            // SaveShares returns false while the shares are unread, so the empty list never
            // replaces A and B.
            EXPECT_EQ(!sharesUnread, h.core->SaveShares());
            if (sharesUnread) {
                // The folders dialog, which could not show A and B, saves C.
                h.core->PostSetSharesRequest({h.dir.WFile("C")});
                h.core->ProcessUiRequests();
            }
            EXPECT_TRUE(h.scanner->initScans.empty());
            EXPECT_TRUE(h.link->starts.empty());
            // An account that could not be read leaves the state at NONE, not at a sign-in.
            EXPECT_EQ(KovikCore::NONE, h.core->GetAccountState());
            // Ending the failure does not reload anything by itself; the rows are still A and B.
            failing.reset();
            EXPECT_EQ(stored, Rows(h.core->GetConfigDb(), sharesSql));

            // Read again after the interval, and the session starts with it.
            h.core->LoopPass();
            EXPECT_TRUE(h.link->starts.empty());
            // kSettingsLoadRetrySecs is in seconds and the clock moves in milliseconds.
            h.clock.Advance(KovikCore::kSettingsLoadRetrySecs * 1000);
            // This pass reads both tables again, and the stored account starts its session.
            h.core->LoopPass();
            EXPECT_TRUE(h.core->HasStoredAccount());
            EXPECT_EQ(L"alice", h.core->GetUsername());
            // The dialog's choice joins the list read.
            std::vector<std::wstring> shares = {h.dir.WFile("A"), h.dir.WFile("B")};
            std::vector<std::string> storedNow = stored;
            if (sharesUnread) {
                shares.push_back(h.dir.WFile("C"));
                storedNow.push_back(h.dir.File("C") + "|0");
            }
            EXPECT_EQ(storedNow, Rows(h.core->GetConfigDb(), sharesSql));
            EXPECT_EQ(shares, h.core->GetShares());
            // Exactly one initial scan, called with true, comes from the session start.
            EXPECT_EQ(std::vector<bool>({true}), h.scanner->initScans);
            ASSERT_FALSE(h.scanner->curShares.empty());
            EXPECT_EQ(shares, h.scanner->curShares.back());
            ASSERT_FALSE(h.shareMon->given.empty());
            EXPECT_EQ(shares, h.shareMon->given.back());
            EXPECT_EQ(1u, h.link->starts.size());
            // Saving now writes the merged list, so the rows stay equal to storedNow.
            EXPECT_TRUE(h.core->SaveShares());
            EXPECT_EQ(storedNow, Rows(h.core->GetConfigDb(), sharesSql));
        }
    }
}

// The download share y is inserted between x and z. LoadShares must still put y first and keep the
// other two in row order.
TEST(KovikCoreConfigDbTest, DownloadShareLoadsFirstWhateverTheRowOrder) {
    CoreHarness h;
    ASSERT_TRUE(h.Start());
    for (const char* name : {"x", "y", "z"})
        std::filesystem::create_directories(h.dir.File(name));
    sqlite3* db = h.core->GetConfigDb();
    // Written on the core's own connection, so the next LoadShares reads these rows.
    ASSERT_TRUE(ExecQuery(db, "insert into Shares_v1 values ('" + h.dir.File("x") + "', 0)"));
    ASSERT_TRUE(ExecQuery(db, "insert into Shares_v1 values ('" + h.dir.File("y") + "', 1)"));
    ASSERT_TRUE(ExecQuery(db, "insert into Shares_v1 values ('" + h.dir.File("z") + "', 0)"));
    ASSERT_TRUE(h.core->LoadShares());
    EXPECT_EQ(std::vector<std::wstring>({h.dir.WFile("y"), h.dir.WFile("x"), h.dir.WFile("z")}),
              h.core->GetShares());
}

// An empty user name makes SaveAccount remove the stored account, whatever password and token come
// with it, so LoadAccount then returns false.
TEST(KovikCoreConfigDbTest, SavingAnEmptyUserNameForgetsTheAccount) {
    CoreHarness h;
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(h.core->SaveAccount(L"bob", L"cred", L"tok"));
    std::wstring user, password, token;
    ASSERT_TRUE(h.core->LoadAccount(user, password, token));
    EXPECT_EQ(L"bob", user);
    EXPECT_EQ(L"cred", password);
    EXPECT_EQ(L"tok", token);
    ASSERT_TRUE(h.core->SaveAccount(L"", L"x", L"y"));
    EXPECT_FALSE(h.core->LoadAccount(user, password, token));
}

// When inserts fail after a save has emptied the table, the old rows must survive, both when the
// save runs alone and when a transaction is already open on the connection.
TEST(KovikCoreConfigDbTest, FailedWritesKeepTheStoredAccountAndSharesInsideATransactionOrNot) {
    for (const bool inTransaction : {false, true}) {
        CoreHarness h;
        for (const char* name : {"A", "B"})
            std::filesystem::create_directories(h.dir.File(name));
        ASSERT_TRUE(h.Start());
        sqlite3* db = h.core->GetConfigDb();
        ASSERT_TRUE(h.core->SaveAccount(L"alice", L"cred", L"tok"));
        h.core->PostSetSharesRequest({h.dir.WFile("A")});
        h.core->ProcessUiRequests();
        // From now on every insert fails after its table was emptied.
        for (const char* table : {"Accounts_v2", "Shares_v1"})
            ASSERT_TRUE(ExecQuery(db, std::string("create trigger no_") + table + " before insert on " +
                                          table + " begin select raise(abort, 'refused'); end"));
        // Here the save runs inside an outer transaction. It has to undo its own delete without
        // ending that transaction, because the END below must still succeed.
        if (inTransaction) { // as the scanner holds one
            ASSERT_TRUE(ExecQuery(db, "BEGIN"));
        }

        EXPECT_FALSE(h.core->SaveAccount(L"bob", L"cred2", L"tok2"));
        // ProcessUiRequests returns no result, so the failed save of the shares is checked only
        // through the rows below.
        h.core->PostSetSharesRequest({h.dir.WFile("B")});
        h.core->ProcessUiRequests();
        if (inTransaction) {
            ASSERT_TRUE(ExecQuery(db, "END"));
        }

        EXPECT_EQ(std::vector<std::string>({"alice|cred|tok"}),
                  Rows(db, "select username, password, token from Accounts_v2"))
            << inTransaction;
        EXPECT_EQ(std::vector<std::string>({h.dir.File("A") + "|1"}),
                  Rows(db, "select path, download from Shares_v1"))
            << inTransaction;
        // Later writes work again.
        ASSERT_TRUE(ExecQuery(db, "drop trigger no_Accounts_v2"));
        // The new save replaces alice's row entirely, including her token.
        EXPECT_TRUE(h.core->SaveAccount(L"carol", L"c", L""));
        EXPECT_EQ(std::vector<std::string>({"carol|c|"}),
                  Rows(db, "select username, password, token from Accounts_v2"));
    }
}

TEST(KovikCoreConfigDbTest, ConfigurationWritesCommitTheScannersRowsBeforeACloseWithoutEnd) {
    CoreHarness h;
    // The scanner's transaction and the configuration writes share the database file, which is
    // reopened from outside after the core is gone.
    h.Build(false, true);
    ASSERT_TRUE(h.Start());
    FileScanner& scanner = h.core->GetScanner();
    // The three downloads are written inside the scanner's open transaction, which is never ended
    // explicitly.
    scanner.BeginTransaction();
    for (const char* digest : {"a", "b", "c"})
        ASSERT_TRUE(scanner.GetTables().InsertDownload(digest, "t"));
    ASSERT_TRUE(h.core->SaveAccount(L"carol", L"c", L""));
    // The scanner is still in a transaction after the save, so the save committed the scanner's
    // rows and a new transaction was begun.
    EXPECT_TRUE(scanner.IsInTransaction());
    // This insert comes after that commit and is never ended, so it is lost when the core goes;
    // the count below is 3, not 4.
    ASSERT_TRUE(scanner.GetTables().InsertDownload("lost with the close", "t"));

    // Destroying the core closes its connection without an END.
    h.core.reset();
    platform::SqliteDb db;
    ASSERT_EQ(SQLITE_OK, db.Open(ConfigDbPath(h)));
    EXPECT_EQ(std::vector<std::string>({"carol"}), Rows(db.Get(), "select username from Accounts_v2"));
    EXPECT_EQ(std::vector<std::string>({"3"}), Rows(db.Get(), "select count(*) from Downloads"));
}

// A song found inside an open scanner transaction must reach other connections by 30 seconds, even
// when no later write commits it.
TEST(KovikCoreConfigDbTest, TheLoopCommitsAFoundSongThatNoFurtherWriteFollowsAfterThirtySeconds) {
    CoreHarness h;
    h.Build(false, true);
    ASSERT_TRUE(h.Start());
    h.core->BeginLoop();
    FileScanner& scanner = h.core->GetScanner();
    scanner.BeginTransaction();
    ASSERT_TRUE(testsupport::WriteMp3(h.dir.File("found.mp3"), "", 40));
    scanner.ScanSingleFile(h.dir.WFile("found.mp3"), 77);

    // What another process, or this one after a crash, finds.
    platform::SqliteDb db;
    // A second connection sees only committed rows, as another process would.
    ASSERT_EQ(SQLITE_OK, db.Open(ConfigDbPath(h)));
    const std::string songs = "select fileName, songID from FileMetadata_v9";
    // At 29 s the loop pass must not commit yet.
    h.clock.Advance(29 * 1000);
    h.core->LoopPass();
    EXPECT_TRUE(Rows(db.Get(), songs).empty());
    // At 30 s it commits, and the scanner is left inside a new transaction.
    h.clock.Advance(1000);
    h.core->LoopPass();
    EXPECT_EQ(std::vector<std::string>({"found.mp3|77"}), Rows(db.Get(), songs));
    EXPECT_TRUE(scanner.IsInTransaction());
}

TEST(KovikCoreConfigDbTest, StartUpFailsWithoutADatabaseAndTheLoopEndsAtOnce) {
    // Another program holds the database from before the start until the
    // core's `lockPauses`-th pause (of a second each; 0: no lock). A database
    // that cannot be used is named with its error: downloading the program
    // again would not mend it.
    constexpr int kNever = 1000;
    struct Case {
        const char* name;
        std::function<void(const CoreHarness&)> prepare;
        int lockPauses;
        int pauses;
        std::wstring error; // empty: the core starts
    };
    const Case cases[] = {
        {"a file where the configuration folder should be",
         [](const CoreHarness& h) { testsupport::WriteFileText(WideToUtf8(h.ConfigDir()), "not a folder"); },
         0, 0, L"unable to open database file (Not a directory)"},
        {"a folder where the database should be",
         [](const CoreHarness& h) { std::filesystem::create_directories(ConfigDbPath(h)); }, 0, 0,
         L"unable to open database file (Is a directory)"},
        {"a file that is not a database",
         [](const CoreHarness& h) {
             std::filesystem::create_directories(WideToUtf8(h.ConfigDir()));
             // 4096 bytes of 'x' carry no SQLite header, so the open reports "file is not a
             // database".
             testsupport::WriteFileText(ConfigDbPath(h), std::string(4096, 'x'));
         },
         0, 0, L"file is not a database"},
        {"a database held for 10 s", nullptr, 10, 10, L""},
        {"a database held past the wait", nullptr, kNever, 20, L"database is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreHarness h;
        if (c.prepare)
            c.prepare(h);
        platform::SqliteDb other;
        if (c.lockPauses != 0) {
            std::filesystem::create_directories(WideToUtf8(h.ConfigDir()));
            ASSERT_EQ(SQLITE_OK, other.Open(ConfigDbPath(h)));
            // "begin exclusive" takes the lock at once, before the core's Start.
            ASSERT_TRUE(ExecQuery(other.Get(), "begin exclusive"));
        }
        // SqliteRetryPauses counts the core's retry pauses on the harness clock and calls back
        // with each pause number. The held cases commit at their chosen pause.
        testsupport::SqliteRetryPauses pauses(h.clock, [&](int pause) {
            if (pause == c.lockPauses) {
                EXPECT_TRUE(ExecQuery(other.Get(), "commit"));
            }
        });
        const bool started = h.Start();
        EXPECT_EQ(c.pauses, pauses.Count());
        // Start fails exactly when an error text is expected.
        EXPECT_EQ(c.error.empty(), started);
        if (started)
            continue;
        // After a failed start the loop must end at once: no link ticks, and a single fatal error
        // that names the path and SQLite's message.
        h.core->RunCoreLoop();
        EXPECT_FALSE(h.core->IsRunning());
        EXPECT_TRUE(h.core->IsStopping());
        ASSERT_EQ(1, h.ui.Count("ShowFatalError"));
        EXPECT_EQ(L"Melvane could not open its database " + Utf8ToWide(ConfigDbPath(h)) + L": " + c.error,
                  h.ui.Calls()[0].text);
        EXPECT_EQ(0, h.link->ticks);
    }
}

TEST(KovikCoreStartupTest, StartUpFailsWithoutATlsContext) {
    CoreHarness h;
    // A CA file that does not exist makes creating the TLS context fail, so networking is never
    // initialised and the link's init count stays 0.
    testsupport::ScopedEnv ca("MELVANE_CA_FILE", h.dir.File("no-such-ca.pem"));
    EXPECT_FALSE(h.Start());
    EXPECT_TRUE(h.log.Contains("Could not create the TLS client context"));
    EXPECT_TRUE(h.log.Contains("unable to init networking"));
    EXPECT_EQ(0, h.link->inits);
}

TEST(KovikCoreStartupTest, StartUpLogTellsOnlyWhetherTheAccountSecretsAreSet) {
    CoreHarness h;
    ASSERT_TRUE(h.Start());
    // The log shows the user name, but only whether the password and token are set.
    EXPECT_TRUE(h.log.Contains("hasAccount: 0, username: , password: (none), dbt: (none)"));
    ASSERT_TRUE(h.core->SaveAccount(L"alice", L"cred-5ecret", L"tok-5ecret"));
    h.Build();
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(h.log.Contains("hasAccount: 1, username: alice, password: (set), dbt: (set)"));
    // "5ecret" appears in both secrets, so its absence shows that neither secret's text reached
    // the log.
    EXPECT_FALSE(h.log.Contains("5ecret"));
}

TEST(KovikCoreStartupTest, StartUpHandsTheLinkItsContextAndTheSessionSalt) {
    CoreHarness h;
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(1, h.link->inits);
    EXPECT_TRUE(h.link->hadTlsContext);
    // The salt has 8 characters, and the link is handed the same value.
    EXPECT_EQ(8u, h.core->GetSessionSalt().size());
    EXPECT_EQ(h.core->GetSessionSalt(), h.link->sessionSalt);
    EXPECT_EQ(1, h.shareMon->starts);
    EXPECT_TRUE(h.log.Contains("chose " + WideToUtf8(h.ConfigDir()) + " as config dir"));
}
