/*
 * Tests MetadataTables: the exact SQL of its row statements, dropping old table versions on start,
 * a partial prepare failure, the Downloads lookup, and how writes are grouped into transactions.
 * Most tests use a LibraryDb fixture, whose scanner owns the tables on the fixture's connection.
 * Rows are written through InsertDownload. CommittedValue reads them on a second connection, so a
 * count there changes only when a commit happens. The commit tests advance a ManualClock between
 * writes and count failed commits in the captured log.
 */
#include "client/library/MetadataTables.h"

#include "tests/client/library/LibraryDb.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>

using testsupport::LibraryDb;

namespace {

// Read with Value for rows this connection sees, or with CommittedValue for committed rows only.
constexpr char kRowCount[] = "select count(*) from Downloads";

// The Downloads table serves as a plain table of rows to write.
void WriteRows(MetadataTables& tables, int count) {
    // Each row gets its own digest ("d0", "d1", ...) with the tags "t". An ASSERT failure here
    // returns from WriteRows only, not from the calling test.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(tables.InsertDownload("d" + std::to_string(i), "t"));
}

} // namespace

// Both texts list the same 27 columns in one order. The insert binds each column to the parameter
// of the same name, and the update is keyed on offset, which is not among the 27.
TEST(MetadataTablesTest, StatementTextsNameTheColumnsInTheirOrder) {
    EXPECT_EQ(27u, MetadataTables::ColumnNames().size());
    EXPECT_EQ(
        "insert into FileMetadata_v9 (fileName, dirName, size, dataLen, lastModDate, digest, lengthSecs, "
        "bitRate, songID, timeProcessed, confidence, crc, printID, albumID, playCount, trackNum, artHash, "
        "artistID, albumArtistID, song, artist, albumArtist, album, csid, caid, calid, ctn) values ( "
        ":fileName, :dirName, :size, :dataLen, :lastModDate, :digest, :lengthSecs, :bitRate, :songID, "
        ":timeProcessed, :confidence, :crc, :printID, :albumID, :playCount, :trackNum, :artHash, "
        ":artistID, :albumArtistID, :song, :artist, :albumArtist, :album, :csid, :caid, :calid, :ctn);",
        MetadataTables::InsertText());
    EXPECT_EQ(
        "update FileMetadata_v9 set fileName = :fileName, dirName = :dirName, size = :size, dataLen = "
        ":dataLen, lastModDate = :lastModDate, digest = :digest, lengthSecs = :lengthSecs, bitRate = "
        ":bitRate, songID = :songID, timeProcessed = :timeProcessed, confidence = :confidence, crc = :crc, "
        "printID = :printID, albumID = :albumID, playCount = :playCount, trackNum = :trackNum, artHash = "
        ":artHash, artistID = :artistID, albumArtistID = :albumArtistID, song = :song, artist = :artist, "
        "albumArtist = :albumArtist, album = :album, csid = :csid, caid = :caid, calid = :calid, ctn = "
        ":ctn where offset = :offset;",
        MetadataTables::UpdateText());
}

// Tables v1 to v8 stand for older versions. The v9 row and the Downloads row must survive the
// restarts.
TEST(MetadataTablesTest, OldVersionsAreDroppedAndStartingAgainKeepsRows) {
    LibraryDb h;
    for (int v = 1; v <= 8; ++v)
        ASSERT_TRUE(ExecQuery(h.db.Get(), "create table FileMetadata_v" + std::to_string(v) + " (x)"));
    ASSERT_TRUE(
        ExecQuery(h.db.Get(), "insert into FileMetadata_v9 (fileName, dirName) values ('a.mp3', '/m/')"));
    ASSERT_TRUE(h.Tables().InsertDownload("digest", "tags"));

    // The first restart drops the old tables. The second shows that starting on an already current
    // database keeps its rows.
    h.StartScanner();
    h.StartScanner();
    // In LIKE, '_' matches one character, so this counts v1 to v9 and then leaves out v9.
    EXPECT_EQ(0, h.Value("select count(*) from sqlite_master where name like 'FileMetadata_v_' and name != "
                         "'FileMetadata_v9'"));
    EXPECT_EQ(1, h.Value("select count(*) from FileMetadata_v9"));
    EXPECT_EQ(1, h.Value(kRowCount));
    EXPECT_EQ(0, h.Value("select count(*) from CollectionData"));
}

TEST(MetadataTablesTest, AStatementThatCannotBePreparedLeavesTheOthersUsable) {
    LibraryDb h;
    // The fixture's scanner goes first, so this test's own MetadataTables is the only one using
    // these tables.
    h.scanner.reset();
    // A table of this version that lacks most columns: the row writes cannot
    // be prepared.
    ASSERT_TRUE(ExecQuery(h.db.Get(), "drop table FileMetadata_v9"));
    ASSERT_TRUE(ExecQuery(h.db.Get(),
                          "create table FileMetadata_v9 (offset INTEGER primary key, playCount INTEGER)"));
    MetadataTables tables;
    // Init reports false when any statement fails to prepare, yet it still prepares the rest. The
    // play-count statement prepares against this two-column table, and Downloads keeps working.
    EXPECT_FALSE(tables.Init(h.db.Get()));
    EXPECT_FALSE(tables.InsertStatement().IsPrepared());
    EXPECT_FALSE(tables.UpdateStatement().IsPrepared());
    EXPECT_TRUE(tables.PlayCountStatement().IsPrepared());
    EXPECT_TRUE(tables.InsertDownload("digest", "tags"));
    EXPECT_EQ(std::optional(true), tables.LookUpDownload("digest", "tags"));
}

// Downloads has no uniqueness on (digest, tags), and a lookup must match both values.
TEST(MetadataTablesTest, DownloadsMayRepeatAndEitherRowAnswers) {
    LibraryDb h;
    ASSERT_TRUE(h.Tables().InsertDownload("digest", "tags"));
    ASSERT_TRUE(h.Tables().InsertDownload("digest", "tags"));
    EXPECT_EQ(2, h.Value(kRowCount));
    EXPECT_EQ(std::optional(true), h.Tables().LookUpDownload("digest", "tags"));
    EXPECT_EQ(std::optional(false), h.Tables().LookUpDownload("digest", "other tags"));
    EXPECT_EQ(std::optional(false), h.Tables().LookUpDownload("other", "tags"));
    // In a fresh table, rowid 1 is the first insert, so the second row alone must answer.
    ASSERT_TRUE(ExecQuery(h.db.Get(), "delete from Downloads where rowid = 1"));
    EXPECT_EQ(std::optional(true), h.Tables().LookUpDownload("digest", "tags"));
}

TEST(MetadataTablesTest, AStatementSqliteRolledBackLeavesNoTransactionToEnd) {
    LibraryDb h;
    MetadataTables& tables = h.Tables();
    ASSERT_TRUE(ExecQuery(h.db.Get(), "create table unique_keys (k integer primary key)"));
    ASSERT_TRUE(ExecQuery(h.db.Get(), "insert into unique_keys values (1)"));

    tables.BeginTransaction();
    ASSERT_TRUE(tables.IsInTransaction());
    WriteRows(tables, 1);
    // The conflict makes SQLite roll the whole transaction back by itself.
    EXPECT_FALSE(ExecQuery(h.db.Get(), "insert or rollback into unique_keys values (1)"));
    // IsInTransaction follows the connection itself, since this rollback happened outside the
    // tables.
    EXPECT_FALSE(tables.IsInTransaction());

    // Only log text written after this point is checked.
    const std::string before = h.log.Text();
    tables.EndTransaction();
    tables.BeginTransaction();
    WriteRows(tables, 2);
    tables.EndTransaction();
    const std::string after = h.log.Text().substr(before.size());
    EXPECT_EQ(std::string::npos, after.find("(CRIT)")) << after;
    EXPECT_EQ(std::string::npos, after.find("(ERR)")) << after;
    // Two rows, because the row written before the conflict was rolled back with it.
    EXPECT_EQ(2, h.CommittedValue(kRowCount));
}

TEST(MetadataTablesTest, LongWritingCommitsByRowsAndByTime) {
    testsupport::ManualClock clock;
    LibraryDb h;
    MetadataTables& tables = h.Tables();
    tables.BeginTransaction();
    WriteRows(tables, MetadataTables::kCommitRows - 1);
    EXPECT_EQ(0, h.CommittedValue(kRowCount));
    WriteRows(tables, 1);
    // The kCommitRows-th row commits, and a new transaction opens at once.
    EXPECT_EQ(MetadataTables::kCommitRows, h.CommittedValue(kRowCount));
    EXPECT_TRUE(tables.IsInTransaction());

    WriteRows(tables, 1);
    // Delays are in milliseconds. After this, kCommitSeconds - 1 seconds have passed since the
    // row-count commit.
    clock.Advance((MetadataTables::kCommitSeconds - 1) * 1000);
    WriteRows(tables, 1);
    EXPECT_EQ(MetadataTables::kCommitRows, h.CommittedValue(kRowCount));
    clock.Advance(1000);
    WriteRows(tables, 1);
    // Exactly kCommitSeconds seconds is enough to commit, which takes in the three rows written
    // since.
    EXPECT_EQ(MetadataTables::kCommitRows + 3, h.CommittedValue(kRowCount));
    EXPECT_TRUE(tables.IsInTransaction());
}

TEST(MetadataTablesTest, AFailedIntervalCommitWaitsForTheNextInterval) {
    LibraryDb h;
    MetadataTables& tables = h.Tables();
    sqlite3* db = h.db.Get();
    ASSERT_TRUE(ExecQuery(db, "PRAGMA foreign_keys = ON"));
    ASSERT_TRUE(ExecQuery(db, "create table parents (id INTEGER primary key)"));
    // A deferred foreign key is checked only at commit, so the dangling child makes each END fail.
    ASSERT_TRUE(ExecQuery(db, "create table children (parent INTEGER references parents (id) deferrable "
                              "initially deferred)"));
    tables.BeginTransaction();
    // Until the parent exists, END fails and the transaction stays open.
    ASSERT_TRUE(ExecQuery(db, "insert into children values (1)"));
    // Counts every "Could not commit" in the whole log, searching on from one past each match.
    const auto failedCommits = [&h] {
        const std::string text = h.log.Text();
        int count = 0;
        for (size_t at = text.find("Could not commit"); at != std::string::npos;
             at = text.find("Could not commit", at + 1))
            ++count;
        return count;
    };
    WriteRows(tables, MetadataTables::kCommitRows);
    EXPECT_EQ(1, failedCommits());
    EXPECT_TRUE(tables.IsInTransaction());
    WriteRows(tables, MetadataTables::kCommitRows - 1);
    // After a failed commit, kCommitRows - 1 more rows bring no retry.
    EXPECT_EQ(1, failedCommits());

    ASSERT_TRUE(ExecQuery(db, "insert into parents values (1)"));
    WriteRows(tables, 1);
    // The retry comes at the next full kCommitRows rows, and it commits all 2 * kCommitRows rows
    // together with the child.
    EXPECT_EQ(2 * MetadataTables::kCommitRows, h.CommittedValue(kRowCount));
}
