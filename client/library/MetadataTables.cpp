/*
 * Keeps the scanner's tables in the configuration database. Init drops FileMetadata_v1 to v8,
 * creates the current three tables if they are missing, and prepares seven statements that are
 * reused for every row; the insert and update texts are built once from ColumnNames.
 * BeginTransaction numbers each transaction it opens. RowWritten counts rows and may end and
 * reopen the transaction, and CommitWaitingRows does the same when no write follows. The
 * transaction methods first compare the remembered number with SQLite's autocommit state, so a
 * transaction that SQLite rolled back is recorded as lost when a row went into it, until
 * TakeLostTransactions hands it out.
 */
#include "client/library/MetadataTables.h"

#include "include/db/StatementHelpers.h"
#include "include/log/Logger.h"
#include "platform/time/Clock.h"

#include <utility>

namespace {

// Init drops the tables FileMetadata_v1 through FileMetadata_v8; the current table is v9.
constexpr int kFirstOldVersion = 1;
constexpr int kLastOldVersion = 8;

constexpr char kCreateMetadataTable[] =
    "create table if not exists FileMetadata_v9 (offset INTEGER primary key, fileName TEXT, dirName TEXT, "
    "size INTEGER, dataLen INTEGER, lastModDate INTEGER, digest TEXT, lengthSecs INTEGER, bitRate INTEGER, "
    "songID INTEGER, printID INTEGER, albumID INTEGER, timeProcessed INTEGER, confidence INTEGER, crc "
    "INTEGER, trackNum INTEGER, artHash INTEGER, playCount INTEGER, artistID INTEGER, albumArtistID "
    "INTEGER, song TEXT, artist TEXT, albumArtist TEXT, album TEXT, csid INTEGER, caid INTEGER, calid "
    "INTEGER, ctn INTEGER )";
constexpr char kCreateDownloadsTable[] = "create table if not exists Downloads (file TEXT key, md TEXT )";
constexpr char kCreateCollectionDataTable[] =
    "create table if not exists CollectionData (key TEXT primary key, value BIGINT, lastUpdated INTEGER )";
constexpr char kIsDownloadedText[] = "select count(*) from Downloads where file = :file and md = :md";
constexpr char kInsertDownloadText[] = "insert into Downloads (file, md) values (:file, :md)";

// Names and named parameters follow ColumnNames order, for example "(fileName, dirName, ...)
// values ( :fileName, :dirName, ...)". offset is not listed, so SQLite gives the INTEGER primary
// key its value.
std::string BuildInsertText() {
    std::string names, params;
    for (const std::string& name : MetadataTables::ColumnNames()) {
        if (!names.empty()) {
            names += ", ";
            params += ", ";
        }
        names += name;
        params += ":" + name;
    }
    return "insert into FileMetadata_v9 (" + names + ") values ( " + params + ");";
}

// Gives "fileName = :fileName, dirName = :dirName, ..." for all 27 columns, and the row is chosen
// by the separately bound :offset.
std::string BuildUpdateText() {
    std::string sets;
    for (const std::string& name : MetadataTables::ColumnNames()) {
        if (!sets.empty())
            sets += ", ";
        sets += name + " = :" + name;
    }
    return "update FileMetadata_v9 set " + sets + " where offset = :offset;";
}

// Logs the failing SQL with SQLite's message; the caller decides what a failure means.
bool Prepare(sqlite3* db, platform::SqliteStatement& statement, const std::string& text) {
    const int res = PrepareWithRetry(db, statement, text);
    if (res != SQLITE_OK) {
        MVLOG(LOG_CRIT, "Sqlite returned %i preparing %s: %s", res, text.c_str(), sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// Binds by position: both download statements name :file first and :md second, so the content
// digest goes to file and the tag digest to md.
bool BindDigests(platform::SqliteStatement& statement, const std::string& digest,
                 const std::string& tagDigest) {
    return BindUtf8(statement.Get(), 1, digest) && BindUtf8(statement.Get(), 2, tagDigest);
}

} // namespace

const char MetadataTables::kPlayCountText[] =
    "update FileMetadata_v9 set playCount = :playCount where offset = :offset;";
const char MetadataTables::kSelectByOffsetText[] = "select * from FileMetadata_v9 where offset = ?";
const char MetadataTables::kDeleteByOffsetText[] = "delete from FileMetadata_v9 where offset = ?";

MetadataTables::MetadataTables() : m_lastCommit(platform::MonotonicSeconds()) {}

const std::vector<std::string>& MetadataTables::ColumnNames() {
    static const std::vector<std::string> names = {
        "fileName",    "dirName",  "size",          "dataLen",    "lastModDate",   "digest",  "lengthSecs",
        "bitRate",     "songID",   "timeProcessed", "confidence", "crc",           "printID", "albumID",
        "playCount",   "trackNum", "artHash",       "artistID",   "albumArtistID", "song",    "artist",
        "albumArtist", "album",    "csid",          "caid",       "calid",         "ctn"};
    return names;
}

// Built on the first call and kept for the program's life, so the c_str() pointers that
// PrepareStatements takes from it stay valid.
const std::string& MetadataTables::InsertText() {
    static const std::string text = BuildInsertText();
    return text;
}

const std::string& MetadataTables::UpdateText() {
    static const std::string text = BuildUpdateText();
    return text;
}

bool MetadataTables::Init(sqlite3* db) {
    // Finalizes statements prepared on an earlier handle before m_db is replaced; the drops below
    // ignore their results.
    Close();
    m_db = db;
    for (int v = kFirstOldVersion; v <= kLastOldVersion; ++v)
        (void)ExecQuery(m_db, "drop table if exists FileMetadata_v" + std::to_string(v));
    // When the tables cannot be made, || stops there and no statement is prepared.
    if (!CreateTables() || !PrepareStatements()) {
        MVLOG(LOG_CRIT, "Could not set up the metadata tables: %s", sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

bool MetadataTables::CreateTables() {
    // Each table is created even when an earlier create failed.
    const bool metadata = ExecQuery(m_db, kCreateMetadataTable);
    const bool downloads = ExecQuery(m_db, kCreateDownloadsTable);
    const bool collection = ExecQuery(m_db, kCreateCollectionDataTable);
    return metadata && downloads && collection;
}

bool MetadataTables::PrepareStatements() {
    // Each on its own: one that fails leaves the others usable.
    const std::pair<platform::SqliteStatement*, const char*> statements[] = {
        {&m_insert, InsertText().c_str()},        {&m_update, UpdateText().c_str()},
        {&m_selectByOffset, kSelectByOffsetText}, {&m_delete, kDeleteByOffsetText},
        {&m_playCount, kPlayCountText},           {&m_isDownloaded, kIsDownloadedText},
        {&m_insertDownload, kInsertDownloadText},
    };
    bool prepared = true;
    // &= rather than && so every statement is still tried after one fails.
    for (const auto& [statement, text] : statements)
        prepared &= Prepare(m_db, *statement, text);
    return prepared;
}

void MetadataTables::Close() {
    for (platform::SqliteStatement* statement : {&m_insert, &m_update, &m_selectByOffset, &m_delete,
                                                 &m_playCount, &m_isDownloaded, &m_insertDownload})
        (void)statement->Finalize();
    // Forgetting the number keeps a later NoteRolledBack from counting the old handle's
    // transaction as lost; lost numbers not yet taken are dropped too.
    m_db = nullptr;
    m_transaction = 0;
    m_lostTransactions.clear();
}

bool MetadataTables::IsInTransaction() const {
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void MetadataTables::BeginTransaction() {
    if (!m_db)
        return;
    NoteRolledBack();
    if (IsInTransaction())
        return;
    // When BEGIN fails, m_transaction stays 0, so the rows written next report transaction 0.
    if (ExecQuery(m_db, "BEGIN")) {
        m_rowsSinceCommit = 0;
        m_intervalRowsSinceCommit = 0;
        m_transactionStart = platform::MonotonicSeconds();
        // 0 stands for no transaction.
        if (++m_transactionsBegun == 0)
            ++m_transactionsBegun;
        m_transaction = m_transactionsBegun;
        m_transactionWritten = false;
    }
}

void MetadataTables::EndTransaction() {
    NoteRolledBack();
    if (!IsInTransaction())
        return;
    const bool committed = ExecQuery(m_db, "END");
    if (!committed)
        MVLOG(LOG_ERR, "Could not commit the metadata transaction: %s", sqlite3_errmsg(m_db));
    // A commit that failed on a busy database leaves the transaction open for
    // the next try; one that failed on a full disk or an I/O error rolled it
    // back.
    if (!IsInTransaction()) {
        // The commit failed and SQLite is no longer in a transaction: the rows were rolled back.
        if (!committed)
            TransactionLost();
        m_transaction = 0;
    }
    // Counted afresh even after a failure: the rows written next do not try
    // the commit again each time.
    m_rowsSinceCommit = 0;
    m_intervalRowsSinceCommit = 0;
    m_transactionStart = platform::MonotonicSeconds();
    m_lastCommit = m_transactionStart;
}

void MetadataTables::NoteRolledBack() {
    // Nothing to note when no transaction was begun here, or when SQLite still holds one open.
    if (m_transaction == 0 || IsInTransaction())
        return;
    MVLOG(LOG_INFO, "Metadata transaction %u was rolled back", m_transaction);
    TransactionLost();
    m_transaction = 0;
}

void MetadataTables::TransactionLost() {
    if (m_transaction != 0 && m_transactionWritten)
        m_lostTransactions.push_back(m_transaction);
}

std::vector<uint32_t> MetadataTables::TakeLostTransactions() {
    return std::exchange(m_lostTransactions, {});
}

uint32_t MetadataTables::RowWritten() {
    // With no transaction open, the row was stored at once, and a rollback of the remembered
    // transaction is noted.
    if (!IsInTransaction()) {
        NoteRolledBack();
        return 0;
    }
    // Taken before any commit below, because the row went into this transaction and not into the
    // one reopened afterwards.
    const uint32_t transaction = m_transaction;
    m_transactionWritten = true;
    ++m_rowsSinceCommit;
    if (!m_intervalCommits)
        return transaction;
    ++m_intervalRowsSinceCommit;
    // With kCommitRows at 1000, the 1000th row makes the count 1000, which is not below the limit,
    // so the transaction commits even before 30 seconds have passed.
    if (m_rowsSinceCommit < kCommitRows && platform::MonotonicSeconds() - m_transactionStart < kCommitSeconds)
        return transaction;
    MVLOG(LOG_VERB, "Committing after %u rows", m_rowsSinceCommit);
    EndTransaction();
    BeginTransaction();
    return transaction;
}

void MetadataTables::CommitWaitingRows(int64_t ownIntervalSecs) {
    NoteRolledBack();
    if (m_rowsSinceCommit == 0 || !IsInTransaction())
        return;
    const int64_t now = platform::MonotonicSeconds();
    // For example, when 5 rows wait, all written with interval commits off, and ownIntervalSecs is
    // 60, the commit comes 60 seconds after m_lastCommit; any interval row switches the test to
    // kCommitSeconds from the transaction's start.
    const bool due = m_intervalRowsSinceCommit > 0 ? now - m_transactionStart >= kCommitSeconds
                                                   : now - m_lastCommit >= ownIntervalSecs;
    if (!due)
        return;
    MVLOG(LOG_VERB, "Committing %u rows that waited", m_rowsSinceCommit);
    EndTransaction();
    BeginTransaction();
}

std::optional<bool> MetadataTables::LookUpDownload(const std::string& digest, const std::string& tagDigest) {
    if (!m_isDownloaded.IsPrepared())
        return std::nullopt;
    // Stays empty on a failed bind or step, so the caller cannot read a failure as "not
    // downloaded".
    std::optional<bool> found;
    if (!BindDigests(m_isDownloaded, digest, tagDigest)) {
        MVLOG(LOG_ERR, "Could not bind the download check: %s", sqlite3_errmsg(m_db));
    } else {
        const int res = StepFirstRowWithRetry(m_isDownloaded);
        if (res == SQLITE_ROW)
            found = sqlite3_column_int(m_isDownloaded.Get(), 0) > 0;
        else
            MVLOG(LOG_ERR, "Download check returned %i: %s", res, sqlite3_errmsg(m_db));
    }
    // Runs on every path, so the next lookup starts with a reset statement and no bindings.
    sqlite3_reset(m_isDownloaded.Get());
    sqlite3_clear_bindings(m_isDownloaded.Get());
    return found;
}

bool MetadataTables::InsertDownload(const std::string& digest, const std::string& tagDigest) {
    if (!m_insertDownload.IsPrepared())
        return false;
    if (!BindDigests(m_insertDownload, digest, tagDigest)) {
        MVLOG(LOG_ERR, "Could not bind the download row: %s", sqlite3_errmsg(m_db));
        sqlite3_clear_bindings(m_insertDownload.Get());
        return false;
    }
    if (!StepReusedWithRetry(m_insertDownload))
        return false;
    // The transaction number is not needed here; the call only counts the row toward the next
    // commit.
    RowWritten();
    return true;
}
