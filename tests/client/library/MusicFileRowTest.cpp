/*
 * Stores a MusicFile's record as a database row and loads it into a second MusicFile built the way
 * a file known at start is built: same key, offset, size and time, but no record. StoredFile
 * inserts a record whose fields sit at their extremes, Reloaded builds the second object, and
 * LoadFromDb fills it while reporting through crcFailed whether the row's checksum held. Tests
 * change columns with SQL to show which ones the checksum covers, and check that a failed or
 * missing load clears the file's size and time so the file is read again. The separate play count
 * statement and the counted hold on a loaded record are covered too.
 */
#include "client/library/MusicFile.h"

#include "tests/client/library/LibraryDb.h"
#include "tests/support/media/Mp3Fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

using testsupport::LibraryDb;

namespace {

constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// Every stored field at an extreme, texts beyond ASCII.
std::unique_ptr<FileMetaData> ExtremeRecord(const std::wstring& dir, const std::wstring& name) {
    // Maxima catch truncation; values with only the top bit set, such as 0x80000000, would change
    // if a column were read back as signed; an empty string and multi-byte texts exercise the text
    // columns.
    auto md = std::make_unique<FileMetaData>(dir, name);
    md->size = kU32Max;
    md->lastModDate = kU32Max;
    // One above 32 bits, so a 32-bit column would read back 5.
    md->m_dataLen = 0x100000005ull;
    md->digest = "0123456789abcdef0123456789abcdef";
    md->lengthSecs = kU32Max;
    md->bitRate = 0xFFFF;
    md->printID = 0x8000000000000001ull;
    md->albumID = kU32Max;
    md->timeProcessed = kU32Max;
    md->confidence = 0xFF;
    md->trackNum = 0xFFFF;
    md->artHash = kU64Max;
    md->artistID = kU32Max;
    md->albumArtistID = 0x80000000u;
    md->song = "S\xC3\xA5ng \xF0\x9F\x8E\xB5";
    md->artist = "\xC3\x85rtist";
    md->albumArtist = "";
    md->album = "Alb\xC3\xBCm";
    md->csid = kU32Max;
    md->caid = 1;
    md->calid = 0x80000000u;
    md->ctn = 0xFFFF;
    return md;
}

struct stat StatOf(uint32_t size, uint32_t time) {
    // Only size and modification time are set on a zeroed stat, the two fields MatchesStat is
    // checked against.
    struct stat record {};
    record.st_size = size;
    record.st_mtime = time;
    return record;
}

class MusicFileRowTest : public ::testing::Test {
  protected:
    // A music file with an extreme record, stored; returns its offset.
    std::unique_ptr<MusicFile> StoredFile() {
        auto file = std::make_unique<MusicFile>(PathKey(kName, DirId()), 0, 0, 0, 5, -1);
        // The song id at its maximum is set on the file, not in the record, and must survive the
        // row as well.
        file->SetSongId(kU32Max);
        file->SetMetadata(ExtremeRecord(kDir, kName));
        EXPECT_FALSE(file->StoredInDB());
        EXPECT_TRUE(file->InsertIntoDb(h.Tables()));
        EXPECT_TRUE(file->StoredInDB());
        return file;
    }
    // The same row as a file loaded at start knows it.
    std::unique_ptr<MusicFile> Reloaded(const MusicFile& stored) {
        return Reloaded(stored, stored.GetOffset());
    }
    std::unique_ptr<MusicFile> Reloaded(const MusicFile& stored, int64_t offset) {
        // The fifth argument, 6, is the number the log names when the row is missing; the copy
        // holds no record until LoadFromDb.
        return std::make_unique<MusicFile>(stored.GetKey(), offset, stored.GetSize(), stored.GetLastModDate(),
                                           6, 0);
    }
    // Loads a fresh copy of the row at `offset`: it passes its checksum.
    bool RowLoads(const MusicFile& stored, int64_t offset) {
        // Starting at true makes the result depend on LoadFromDb clearing the flag.
        bool crcFailed = true;
        return Reloaded(stored, offset)->LoadFromDb(h.Tables(), &crcFailed) && !crcFailed;
    }
    uint32_t DirId() { return h.scanner->GetOrAddDirectory(kDir)->m_id; }

    const std::wstring kDir = L"/music/\u00c4rtist/";
    const std::wstring kName = L"s\u00e5ng.mp3";
    LibraryDb h;
};

} // namespace

TEST_F(MusicFileRowTest, RowRoundTripKeepsEveryColumnAtItsExtremes) {
    std::unique_ptr<MusicFile> stored = StoredFile();
    // Row ids are 64-bit everywhere: load, update, play count and delete.
    constexpr int64_t kOffset = 0x100000001;
    const std::string where = " from FileMetadata_v9 where offset = " + std::to_string(kOffset);
    ASSERT_TRUE(ExecQuery(h.db.Get(), "update FileMetadata_v9 set offset = " + std::to_string(kOffset)));
    std::unique_ptr<MusicFile> loaded = Reloaded(*stored, kOffset);
    bool crcFailed = true;
    ASSERT_TRUE(loaded->LoadFromDb(h.Tables(), &crcFailed));
    EXPECT_FALSE(crcFailed);

    const FileMetaData& a = *stored->GetMetadata();
    const FileMetaData& b = *loaded->GetMetadata();
    EXPECT_EQ(a.pFileName, b.pFileName);
    EXPECT_EQ(a.pDirName, b.pDirName);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.m_dataLen, b.m_dataLen);
    EXPECT_EQ(a.lastModDate, b.lastModDate);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_EQ(a.lengthSecs, b.lengthSecs);
    EXPECT_EQ(a.bitRate, b.bitRate);
    EXPECT_EQ(kU32Max, loaded->GetSongId());
    EXPECT_EQ(a.timeProcessed, b.timeProcessed);
    EXPECT_EQ(a.confidence, b.confidence);
    EXPECT_EQ(a.printID, b.printID);
    EXPECT_EQ(a.albumID, b.albumID);
    // The row holds -1 although the copy was built with 0 as its last argument, so this value
    // comes from the row.
    EXPECT_EQ(-1, loaded->GetPlayCount());
    EXPECT_EQ(a.trackNum, b.trackNum);
    EXPECT_EQ(a.artHash, b.artHash);
    EXPECT_EQ(a.artistID, b.artistID);
    EXPECT_EQ(a.albumArtistID, b.albumArtistID);
    EXPECT_EQ(a.song, b.song);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.albumArtist, b.albumArtist);
    EXPECT_EQ(a.album, b.album);
    EXPECT_EQ(a.csid, b.csid);
    EXPECT_EQ(a.caid, b.caid);
    EXPECT_EQ(a.calid, b.calid);
    EXPECT_EQ(a.ctn, b.ctn);
    EXPECT_EQ(MP3, b.GetEncType());
    // Unsigned values are stored as themselves, not as negative numbers.
    EXPECT_EQ(int64_t{kU32Max}, h.Value("select size from FileMetadata_v9"));
    EXPECT_EQ(0x100000005, h.Value("select dataLen from FileMetadata_v9"));

    EXPECT_EQ(kOffset, loaded->GetOffset());

    // The later LoadFromDb succeeds only if the update wrote a checksum that matches the new album
    // id.
    loaded->GetMetadata()->albumID = 8;
    ASSERT_TRUE(loaded->UpdateInDb(h.Tables()));
    EXPECT_EQ(8, h.Value("select albumID" + where));
    // The play count has its own statement and stays outside the checksum.
    loaded->SetPlayCount(42);
    ASSERT_TRUE(loaded->SavePlayCount(h.Tables()));
    std::unique_ptr<MusicFile> again = Reloaded(*stored, kOffset);
    ASSERT_TRUE(again->LoadFromDb(h.Tables(), &crcFailed));
    EXPECT_EQ(42, again->GetPlayCount());
    EXPECT_EQ(8u, again->GetMetadata()->albumID);

    ASSERT_TRUE(again->DeleteFromDb(h.Tables()));
    EXPECT_EQ(0, h.Value("select count(*) from FileMetadata_v9"));
    EXPECT_FALSE(again->StoredInDB());
}

TEST_F(MusicFileRowTest, AChangedColumnFailsTheChecksumAndTheFileIsReadAgain) {
    // Each case changes one column behind the file's back; every change but the play count makes
    // the load fail, the checksum column itself included.
    struct {
        const char* change;
        bool loads;
    } const cases[] = {
        {"album = 'Other'", false}, {"dataLen = dataLen + 1", false}, {"dirName = '/music/other/'", false},
        {"songID = 5", false},      {"crc = crc + 1", false},         {"playCount = 41", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case inserts its own row; the where clause confines the change to that row, as
        // earlier rows stay in the table.
        std::unique_ptr<MusicFile> stored = StoredFile();
        ASSERT_TRUE(ExecQuery(h.db.Get(), std::string("update FileMetadata_v9 set ") + c.change +
                                              " where offset = " + std::to_string(stored->GetOffset())));
        std::unique_ptr<MusicFile> loaded = Reloaded(*stored);
        // The flag starts at the opposite of the expected outcome, so each case proves LoadFromDb
        // sets it either way.
        bool crcFailed = !c.loads;
        EXPECT_EQ(c.loads, loaded->LoadFromDb(h.Tables(), &crcFailed));
        EXPECT_EQ(!c.loads, crcFailed);
        EXPECT_EQ(c.loads, loaded->HasMetadata());
        // A file whose row failed forgets its size and time: the next scan
        // finds it changed and reads it again.
        EXPECT_EQ(c.loads ? kU32Max : 0, loaded->GetSize());
        EXPECT_EQ(c.loads ? kU32Max : 0, loaded->GetLastModDate());
    }
    EXPECT_TRUE(h.log.Contains("CRC failure.  expected "));

    std::unique_ptr<MusicFile> stored = StoredFile();
    // With the row gone the load fails yet reports no checksum failure, and size and time are
    // still cleared.
    ASSERT_TRUE(ExecQuery(h.db.Get(), "delete from FileMetadata_v9"));
    std::unique_ptr<MusicFile> missing = Reloaded(*stored);
    bool crcFailed = true;
    EXPECT_FALSE(missing->LoadFromDb(h.Tables(), &crcFailed));
    EXPECT_FALSE(crcFailed);
    EXPECT_EQ(0u, missing->GetSize());
    EXPECT_EQ(0u, missing->GetLastModDate());
    EXPECT_TRUE(h.log.Contains("Did not find file 6 with offset "));
}

TEST_F(MusicFileRowTest, AWrittenRowAlwaysPassesItsOwnChecksum) {
    // A record read from the file: the size and time the file object was made
    // with are older than the read's.
    const std::wstring dir = h.dir.WPath() + L"/";
    ASSERT_TRUE(testsupport::WriteMp3(h.dir.File("read.mp3"), "", 100));
    // Built with size and time 1, which Load replaces with the file's own; RowLoads rebuilds the
    // copy from the values read, so the check holds only if the row was written with them.
    MusicFile read(PathKey(L"read.mp3", h.scanner->GetOrAddDirectory(dir)->m_id), 0, 1, 1, 7, -1);
    ASSERT_TRUE(read.Load(dir, L"read.mp3"));
    ASSERT_TRUE(read.InsertIntoDb(h.Tables()));
    EXPECT_TRUE(RowLoads(read, read.GetOffset()));

    // A database that fails to answer once: the file keeps its size and
    // time, and the row it writes after a good load still checks.
    std::unique_ptr<MusicFile> stored = StoredFile();
    std::unique_ptr<MusicFile> loaded = Reloaded(*stored);
    // A progress handler that returns nonzero interrupts every statement SQLite runs, so the next
    // load fails as a database error; the handler is removed right after.
    sqlite3_progress_handler(
        h.db.Get(), 1, [](void*) { return 1; }, nullptr);
    bool crcFailed = true;
    EXPECT_FALSE(loaded->LoadFromDb(h.Tables(), &crcFailed));
    sqlite3_progress_handler(h.db.Get(), 0, nullptr, nullptr);
    // A database error is no checksum failure, and the file keeps the size and time it was made
    // with, both at the maximum.
    EXPECT_FALSE(crcFailed);
    EXPECT_TRUE(loaded->MatchesStat(StatOf(kU32Max, kU32Max)));
    ASSERT_TRUE(loaded->LoadFromDb(h.Tables(), &crcFailed));
    ASSERT_TRUE(loaded->UpdateInDb(h.Tables()));
    EXPECT_TRUE(RowLoads(*stored, stored->GetOffset()));
}

TEST(SharedFileTest, MatchesStatWantsBothTheSizeAndTheTime) {
    // Size 5 and time 7 are what a stat must match; each other case changes the size, the time or
    // both.
    const MusicFile file(PathKey(L"a.mp3", 1), 0, 5, 7, 1, -1);
    struct {
        uint32_t size, time;
        bool matches;
    } const cases[] = {{5, 7, true}, {6, 7, false}, {5, 8, false}, {6, 8, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, file.MatchesStat(StatOf(c.size, c.time))) << c.size << " " << c.time;
}

TEST_F(MusicFileRowTest, AHeldRecordIsCountedNotReadAgain) {
    std::unique_ptr<MusicFile> stored = StoredFile();
    std::unique_ptr<MusicFile> loaded = Reloaded(*stored);
    bool crcFailed = false;
    ASSERT_TRUE(loaded->LoadFromDb(h.Tables(), &crcFailed));
    ASSERT_TRUE(ExecQuery(h.db.Get(), "delete from FileMetadata_v9"));
    // The second load finds the row gone yet succeeds, because the record is already held; it only
    // raises the count to 2.
    EXPECT_TRUE(loaded->LoadFromDb(h.Tables(), &crcFailed));
    EXPECT_EQ(2, loaded->GetRefCount());
    // A write that finds no row stores nothing.
    EXPECT_FALSE(loaded->UpdateInDb(h.Tables()));
    EXPECT_FALSE(loaded->SavePlayCount(h.Tables()));
    EXPECT_TRUE(h.log.Contains("No row "));
    // The first release leaves one hold and the record, the second drops the record, and a third
    // leaves the count at 0 instead of going negative.
    loaded->ReleaseMetadata();
    EXPECT_TRUE(loaded->HasMetadata());
    loaded->ReleaseMetadata();
    EXPECT_FALSE(loaded->HasMetadata());
    loaded->ReleaseMetadata();
    EXPECT_EQ(0, loaded->GetRefCount());

    // A record whose directory is not in its canonical form is not stored.
    auto odd = std::make_unique<MusicFile>(PathKey(kName, DirId()), 0, 0, 0, 7, -1);
    // The directory lacks the trailing slash of the stored form.
    odd->SetMetadata(ExtremeRecord(L"/music/no-slash", kName));
    EXPECT_FALSE(odd->InsertIntoDb(h.Tables()));
    EXPECT_FALSE(odd->StoredInDB());
}
