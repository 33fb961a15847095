// The configuration tables of "mv.dat": the account, the shared folders and
// the counters of one-off actions.
#include "client/core/KovikCore.h"

#include "client/library/FileScanner.h"
#include "include/db/Savepoint.h"
#include "include/db/StatementHelpers.h"
#include "include/log/Logger.h"
#include "include/text/Utf8.h"
#include "platform/fs/FileOps.h"
#include "platform/time/Clock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace {

// Reads the column as UTF-8 through ColumnString and widens it, so each text column comes back as
// a wide string for the in-memory account and share lists.
std::wstring ColumnText(sqlite3_stmt* statement, int column) {
    return Utf8ToWide(ColumnString(statement, column));
}

// Used only for logging: it tells whether a secret is empty, so the password and token themselves
// never reach the log.
const wchar_t* SecretPresence(const std::wstring& secret) {
    return secret.empty() ? L"(none)" : L"(set)";
}

// Only a share whose path is no longer there is dropped. Any other failed
// check (a mount whose server is gone, a parent folder whose permissions
// changed) keeps it: the scan then keeps its songs too.
bool ShareIsGone(const std::wstring& path) {
    // lstat looks at the path itself, so a symbolic link that still exists counts as present even
    // when its target is gone.
    struct stat st {};
    if (lstat(WideToUtf8(path).c_str(), &st) == 0)
        return false;
    // errno is copied at once, because the helper and logging calls that follow may overwrite it.
    const int error = errno;
    if (platform::IsNoSuchPath(error))
        return true;
    MVLOG(LOG_ERR, "Could not check the share %ls, errno %i; it is kept", path.c_str(), error);
    return false;
}

} // namespace

// The path is the primary key, so a folder is stored once. The download column marks the download
// share, which SaveShares writes first and LoadShares moves to the front.
bool KovikCore::CreateSharesTable(sqlite3* db) {
    return ExecQuery(db, "create table if not exists Shares_v1 (path TEXT primary key, download INTEGER )");
}

// Creates the counter table, then seeds each known one-off action with a zero row. Rows that
// already exist are left as they are, so their counts survive restarts.
bool KovikCore::CreateActionsTable(sqlite3* db) {
    if (!ExecQuery(db, "create table if not exists Actions_v1 (name TEXT primary key, num INTEGER )"))
        return false;
    for (const char* name : {kActionMusicSearch, kActionInitialPlayCount, kActionFileScans}) {
        bool notFound = false;
        // A row is inserted only when the read ended cleanly with no row (-1 with notFound). A
        // real count is kept, and a read error also skips the insert, so a failed read never turns
        // into a write.
        if (GetActionCount(db, name, notFound) != -1 || !notFound)
            continue;
        char sql[256];
        std::snprintf(sql, sizeof sql, "insert into Actions_v1 (name, num) values ('%s', 0)", name);
        if (!ExecQuery(db, sql))
            return false;
    }
    return true;
}

// Creates the current account table. If the older Accounts_v1 table is still there, its rows are
// copied in and the old table is dropped, so later starts find only Accounts_v2.
bool KovikCore::CreateAccountsTable(sqlite3* db) {
    if (!ExecQuery(
            db,
            "create table if not exists Accounts_v2 (username TEXT primary key, password TEXT, token TEXT )"))
        return false;
    platform::SqliteStatement count;
    if (PrepareWithRetry(db, count,
                         "select count(*) from sqlite_master where type='table' and name = 'Accounts_v1'") !=
            SQLITE_OK ||
        StepFirstRowWithRetry(count) != SQLITE_ROW) {
        MVLOG(LOG_ERR, "Could not look for Accounts_v1: %s", sqlite3_errmsg(db));
        return false;
    }
    // Zero matching rows in sqlite_master means there is nothing to migrate: either the file is
    // new or it was already migrated.
    if (sqlite3_column_int(count.Get(), 0) == 0)
        return true;
    // The count statement is finalized first, so no statement reading the schema is still active
    // when the old table is dropped.
    count.Finalize();
    // An old account keeps its name and password and gets an empty token.
    return ExecQuery(db, "insert into Accounts_v2 select username, password, '' from Accounts_v1") &&
           ExecQuery(db, "drop table Accounts_v1");
}

// Returns the stored count, or -1 with notFound telling a missing row (true) from a failed prepare
// or step (false). Callers need both to choose between seeding, running or skipping an action.
int KovikCore::GetActionCount(sqlite3* db, const char* name, bool& notFound) {
    // Reset first, so a stale value from the caller never survives an error path.
    notFound = false;
    platform::SqliteStatement statement;
    if (PrepareWithRetry(db, statement,
                         std::string("select num from Actions_v1 where name = '") + name + "'") !=
        SQLITE_OK) {
        MVLOG(LOG_ERR, "Could not read action %s: %s", name, sqlite3_errmsg(db));
        return -1;
    }
    const int res = StepFirstRowWithRetry(statement);
    if (res == SQLITE_ROW)
        return sqlite3_column_int(statement.Get(), 0);
    if (res == SQLITE_DONE)
        notFound = true;
    else
        MVLOG(LOG_ERR, "Could not read action %s, res %i: %s", name, res, sqlite3_errmsg(db));
    return -1;
}

// An action is due when its counter is zero or below, or when its row is missing. For example, a
// freshly seeded row gives 0, so the action runs; after one IncrementAction the count is 1, so it
// no longer runs. An unreadable counter skips the action instead of running it.
bool KovikCore::IsActionDue(sqlite3* db, const char* name) {
    bool notFound = false;
    const int count = GetActionCount(db, name, notFound);
    if (count == -1 && !notFound) {
        MVLOG(LOG_ERR, "Skipping the one-off action %s: its counter could not be read", name);
        return false;
    }
    return count <= 0;
}

// An update of a missing row changes nothing; rows exist only once CreateActionsTable has seeded
// them.
bool KovikCore::IncrementAction(sqlite3* db, const char* name) {
    return ExecQuery(db, std::string("update Actions_v1 set num = num + 1 where name = '") + name + "'");
}

// Reads the first row of Accounts_v2; SaveAccount keeps at most one. Returns true only when a row
// was read. failed is set only for real errors, so an empty table gives false with failed false,
// which callers take as no account.
bool KovikCore::LoadAccount(std::wstring& username, std::wstring& password, std::wstring& token,
                            bool* failed) {
    sqlite3* db = m_configDb.Get();
    platform::SqliteStatement statement;
    int res = PrepareWithRetry(db, statement, "select username, password, token from Accounts_v2");
    // The step runs only after a successful prepare; a prepare error code flows on as res, so both
    // kinds of failure end in the same checks below.
    if (res == SQLITE_OK)
        res = StepFirstRowWithRetry(statement);
    if (failed)
        *failed = res != SQLITE_ROW && res != SQLITE_DONE;
    if (res != SQLITE_ROW) {
        if (res != SQLITE_DONE)
            MVLOG(LOG_ERR, "Could not read Accounts_v2, res %i: %s", res, sqlite3_errmsg(db));
        return false;
    }
    username = ColumnText(statement.Get(), 0);
    password = ColumnText(statement.Get(), 1);
    token = ColumnText(statement.Get(), 2);
    return true;
}

// Replaces the stored account inside a savepoint. An empty username leaves the table empty, so
// LoadAccount later reports no account.
bool KovikCore::SaveAccount(const std::wstring& username, const std::wstring& password,
                            const std::wstring& token) {
    sqlite3* db = m_configDb.Get();
    // A failed insert must not leave the account forgotten.
    const bool saved = WriteUnderSavepoint(db, "saveAccount", [&] {
        if (!ExecQuery(db, "delete from Accounts_v2"))
            return false;
        if (username.empty())
            return true;
        platform::SqliteStatement insert;
        return PrepareWithRetry(db, insert,
                                "insert into Accounts_v2 (username, password, token) values (?,?,?)") ==
                   SQLITE_OK &&
               BindUtf8(insert.Get(), 1, WideToUtf8(username)) &&
               BindUtf8(insert.Get(), 2, WideToUtf8(password)) &&
               BindUtf8(insert.Get(), 3, WideToUtf8(token)) && StepWithRetry(std::move(insert));
    });
    if (!saved)
        MVLOG(LOG_ERR, "Could not save the account; the stored one is kept");
    // Runs whether or not the save worked, so the scanner's open transaction is closed and
    // reopened either way.
    CommitConfigWrite();
    return saved;
}

// Reads the stored shares, drops empty and vanished paths, puts the download share first, and
// publishes the list under sharesLock. m_sharesLoaded is set only after a complete read, so
// SaveShares and SetShares can tell a read set from one never read.
bool KovikCore::LoadShares() {
    sqlite3* db = m_configDb.Get();
    platform::SqliteStatement statement;
    // After SaveShares deletes every row and inserts anew, rowids rise in insertion order, so the
    // order it wrote comes back.
    if (PrepareWithRetry(db, statement, "select path, download from Shares_v1 order by rowid") != SQLITE_OK) {
        MVLOG(LOG_ERR, "Could not read Shares_v1: %s", sqlite3_errmsg(db));
        return false;
    }
    std::vector<std::wstring> shares;
    int res = StepFirstRowWithRetry(statement);
    for (; res == SQLITE_ROW; res = statement.Step()) {
        std::wstring path = ColumnText(statement.Get(), 0);
        if (path.empty())
            continue;
        if (ShareIsGone(path)) {
            MVLOG(LOG_INFO, "Can't share %ls because it doesn't exist", path.c_str());
            continue;
        }
        // A row with download set goes to the front. Rows A, B (download), C load as B, A, C, and
        // SaveShares then stores B with download 1.
        if (sqlite3_column_int(statement.Get(), 1) != 0)
            shares.insert(shares.begin(), path);
        else
            shares.push_back(path);
    }
    // An error partway through discards the partly read list and leaves m_shares and
    // m_sharesLoaded as they were.
    if (res != SQLITE_DONE) {
        MVLOG(LOG_ERR, "Could not read Shares_v1, res %i: %s", res, sqlite3_errmsg(db));
        return false;
    }
    MutexLock lock(m_sharesLock);
    m_shares = std::move(shares);
    m_sharesLoaded = true;
    return true;
}

// A read error returns false without setting any flag, so StoredSettingsKnown tries again later.
// An empty table counts as loaded, with no account.
bool KovikCore::LoadStoredAccount() {
    std::wstring username, password, token;
    bool failed = false;
    const bool found = LoadAccount(username, password, token, &failed);
    if (failed)
        return false;
    m_hasAccount = found;
    // When no account was found, the empty strings from LoadAccount are stored.
    SetAccountStrings(username, password, token);
    m_accountLoaded = true;
    // The log is uploaded with reports: the secrets show only whether they are
    // there.
    MVLOG(LOG_VERB, "hasAccount: %i, username: %ls, password: %ls, dbt: %ls", m_hasAccount ? 1 : 0,
          username.c_str(), SecretPresence(password), SecretPresence(token));
    return true;
}

// Returns true once both the account and the shares have been read. Until then it tries at most
// once per kSettingsLoadRetrySecs on the monotonic clock, account first and shares second. On
// success it merges folders chosen in the meantime and hands the list to the monitor and the
// scanner.
bool KovikCore::StoredSettingsKnown() {
    if (m_accountLoaded && m_sharesLoaded)
        return true;
    const int64_t now = platform::MonotonicSeconds();
    if (now < m_nextSettingsLoadTime)
        return false;
    // The next allowed time is set before trying, so a failure at either step waits a full
    // interval: a failed try at second 100 allows the next one only after 100 plus the interval.
    m_nextSettingsLoadTime = now + kSettingsLoadRetrySecs;
    if (!m_accountLoaded && !LoadStoredAccount()) {
        MVLOG(LOG_ERR, "The stored account could not be read; trying again in %i s",
              static_cast<int>(kSettingsLoadRetrySecs));
        return false;
    }
    // The account may have loaded on this pass or an earlier one; the shares are read only while
    // still unread.
    if (m_sharesLoaded)
        return true;
    if (!LoadShares()) {
        MVLOG(LOG_ERR, "The stored shares could not be read; trying again in %i s",
              static_cast<int>(kSettingsLoadRetrySecs));
        return false;
    }
    // Must come after LoadShares has set m_sharesLoaded, since SaveShares refuses to write before
    // that.
    AddSharesChosenUnread();
    MVLOG(LOG_INFO, "%i dirs shared", ShareCount());
    m_shareMon->SetShares(GetShares());
    m_scanner->SetCurShares(GetShares());
    return true;
}

// Merges folders the user chose while the stored shares were unread, going through AddMusicDir so
// its nesting and duplicate rules apply, then saves the result.
void KovikCore::AddSharesChosenUnread() {
    if (!m_sharesChosenUnread)
        return;
    // The choice is moved out and reset before the loop, so it is merged only once.
    const std::vector<std::wstring> chosen = std::move(*m_sharesChosenUnread);
    m_sharesChosenUnread.reset();
    // Stored first, so the download share stays where it was.
    for (const std::wstring& folder : chosen)
        AddMusicDir(folder);
    (void)SaveShares();
}

// Writes m_shares over Shares_v1 inside a savepoint. The first share is stored with download 1 and
// every other with 0.
bool KovikCore::SaveShares() {
    sqlite3* db = m_configDb.Get();
    if (!m_sharesLoaded) {
        // What is in memory is not the stored set; writing it would lose it.
        MVLOG(LOG_ERR, "Not saving the shares: the stored set was never read");
        return false;
    }
    // The stored set is replaced whole or not at all.
    const bool saved = WriteUnderSavepoint(db, "saveShares", [&] {
        if (!ExecQuery(db, "delete from Shares_v1"))
            return false;
        // sharesLock is taken inside the savepoint and held across all inserts, so the list cannot
        // change between rows.
        MutexLock lock(m_sharesLock);
        for (size_t i = 0; i < m_shares.size(); ++i) {
            platform::SqliteStatement insert;
            // Each row gets its own prepared statement. Index 0 is flagged as the download share,
            // matching LoadShares, which moves that row to the front.
            if (PrepareWithRetry(db, insert, "insert into Shares_v1 (path, download) values (?,?)") !=
                    SQLITE_OK ||
                !BindUtf8(insert.Get(), 1, WideToUtf8(m_shares[i])) ||
                sqlite3_bind_int(insert.Get(), 2, i == 0 ? 1 : 0) != SQLITE_OK ||
                !StepWithRetry(std::move(insert)))
                return false;
        }
        return true;
    });
    if (!saved)
        MVLOG(LOG_ERR, "Could not save the shares; the stored set is kept");
    CommitConfigWrite();
    return saved;
}

// The scanner's transaction runs on the same connection (InitMetadataDb receives this db). Ending
// and restarting it commits this config write now instead of at the scanner's next commit. With no
// open transaction, nothing happens.
void KovikCore::CommitConfigWrite() {
    if (m_scanner->IsInTransaction()) {
        m_scanner->EndTransaction();
        m_scanner->BeginTransaction();
    }
}

// Returns -1 both for a missing row and for a read error; notFound is not passed on.
int KovikCore::GetFileScanCount() {
    bool notFound = false;
    return GetActionCount(m_configDb.Get(), kActionFileScans, notFound);
}

void KovikCore::CountFileScan() {
    (void)IncrementAction(m_configDb.Get(), kActionFileScans);
}
