/*
 * Tests FileScanner over a LibraryDb whose rows are written straight through MusicFile objects,
 * before the scanner is started, so LoadAllMetadata finds them. It covers loading stored rows and
 * stopping that load, mapping cfIDs to full paths, playing through the file opener, writing song
 * info and when those writes commit, and moving files between songs in the song map. A subclass
 * opens RemoveFromSongMap to set up a file missing from its song's list.
 */
#include "client/library/FileScanner.h"
#include "client/library/MusicFile.h"

#include "tests/client/library/LibraryDb.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::LibraryDb;

namespace {

// Stores one row for `dir` + `name` through a file object of the scanner.
void StoreRow(LibraryDb& h, const std::wstring& dir, const std::wstring& name, uint32_t songId = 0) {
    // The folder is registered first; its id, joined with the name, keys the file, and the row is
    // written through the tables of h.
    const uint32_t dirId = h.scanner->GetOrAddDirectory(dir)->m_id;
    MusicFile file(PathKey(name, dirId), 0, 0, 0, 1, -1);
    auto md = std::make_unique<FileMetaData>(dir, name);
    md->size = 1000;
    md->lastModDate = 2000;
    md->digest = "d";
    file.SetMetadata(std::move(md));
    file.SetSongId(songId);
    // An ASSERT here returns only from this helper; the test goes on.
    ASSERT_TRUE(file.InsertIntoDb(h.Tables()));
}

} // namespace

TEST(FileScannerTest, StoredRowsLoadWithCfIdsFromOneAndStopOnTheFlag) {
    LibraryDb h;
    StoreRow(h, L"/music/a/", L"1.mp3", 44);
    StoreRow(h, L"/music/a/", L"2.mp3");
    StoreRow(h, L"/music/b/", L"3.m4a");
    // Offsets raised by 1000, so GetOffset above 1000 shows they were read from the rows.
    ASSERT_TRUE(ExecQuery(h.db.Get(), "update FileMetadata_v9 set offset = offset + 1000"));

    // With the stop flag set the load gives up and indexes no file.
    h.host.stop = true;
    h.StartScanner();
    EXPECT_FALSE(h.scanner->LoadAllMetadata());
    EXPECT_EQ(0, h.scanner->GetNumFiles());

    h.host.stop = false;
    h.StartScanner();
    ASSERT_TRUE(h.scanner->LoadAllMetadata());
    ASSERT_EQ(3, h.scanner->GetNumFiles());
    // Three rows get cfIDs 1 to 3, so neither 0 nor 4 names a file.
    EXPECT_EQ(nullptr, h.scanner->FindFileByCfId(0));
    EXPECT_EQ(nullptr, h.scanner->FindFileByCfId(4));
    for (uint32_t cfID = 1; cfID <= 3; ++cfID) {
        SharedFile* file = h.scanner->FindFileByCfId(cfID);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(SF_MUSIC_FILE, file->GetKind());
        EXPECT_GT(static_cast<MusicFile*>(file)->GetOffset(), 1000);
        std::wstring path;
        file->GetFullPath(path, *h.scanner);
        EXPECT_EQ(cfID, h.scanner->GetCfIdForPath(path));
        EXPECT_FALSE(file->GetNewFile());
    }
    const uint32_t cfID = h.scanner->GetCfIdForPath(L"/music/a/1.mp3");
    ASSERT_NE(0u, cfID);
    EXPECT_EQ(44u, static_cast<MusicFile*>(h.scanner->FindFileByCfId(cfID))->GetSongId());
    // Path lookups are case-sensitive.
    EXPECT_EQ(0u, h.scanner->GetCfIdForPath(L"/music/a/1.MP3"));
    // Two folders and three files.
    EXPECT_EQ(L"size: 2 3 lst: 0 scanning: 0", h.scanner->GetStatusText());
}

TEST(FileScannerTest, PlayHandsTheFullPathToTheOpener) {
    LibraryDb h;
    std::vector<std::wstring> opened;
    // The opener records each path and fails with error 2, which the log reports.
    h.scanner->SetFileOpener([&](const std::wstring& path, int* error) {
        opened.push_back(path);
        *error = 2;
        return false;
    });
    const uint32_t dirId = h.scanner->GetOrAddDirectory(L"/music/a/")->m_id;
    MusicFile known(PathKey(L"1.mp3", dirId), 1, 0, 0, 7, -1);
    known.Play(*h.scanner, 3);
    EXPECT_EQ(std::vector<std::wstring>({L"/music/a/1.mp3"}), opened);
    EXPECT_TRUE(h.log.Contains("Play failed, res -1, gle 2"));
    EXPECT_TRUE(h.log.Contains("turned cfID 7 into '/music/a/1.mp3'"));

    // This dirID was never registered, so no path is built and the opener is not called.
    MusicFile lost(PathKey(L"2.mp3", dirId + 1), 1, 0, 0, 8, -1);
    lost.Play(*h.scanner, 3);
    EXPECT_EQ(1u, opened.size());
    EXPECT_TRUE(h.log.Contains(std::string("(CRIT): could not get path, dirID ") + std::to_string(dirId + 1) +
                               " was missing"));
}

TEST(FileScannerTest, SongInfoIsStoredAsValidTextAndCommitsOnItsOwnInterval) {
    testsupport::ManualClock clock;
    LibraryDb h;
    StoreRow(h, L"/music/a/", L"1.mp3");
    h.StartScanner();
    ASSERT_TRUE(h.scanner->LoadAllMetadata());
    h.scanner->BeginTransaction();
    int commits = 0;
    sqlite3_commit_hook(
        h.db.Get(),
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &commits);

    SongInfo info;
    // These two bytes are not valid UTF-8; the check below expects each to be stored as the
    // replacement character.
    info.song = "\xFF\xFE"
                "Bad";
    info.album = "Alb";
    // Seconds from the start, and the commits made by then. The transaction
    // is older than the scans' 30 s from the first info on; only the
    // interval counted from the last commit, whoever made it, commits.
    const struct {
        int64_t at;
        bool otherCommit; // somebody else commits just after
        int commits;
    } steps[] = {{31, false, 0},  {62, false, 1}, {93, false, 1},
                 {124, false, 2}, {150, true, 3}, {190, false, 3}};
    int64_t now = 0;
    for (const auto& step : steps) {
        clock.Advance((step.at - now) * 1000);
        now = step.at;
        // A new songID each step, so every call has something to write.
        ++info.songID;
        h.scanner->SetSongInfo(1, info);
        if (step.otherCommit) {
            // Ending and beginning a transaction is the other commit, and the interval restarts
            // from it. Thus 190 and 210 do not commit, and 211 does.
            h.scanner->EndTransaction();
            h.scanner->BeginTransaction();
        }
        EXPECT_EQ(step.commits, commits) << step.at;
    }
    // No further write: the core's passes commit the last info once its own
    // interval has passed, the scans' 30 s notwithstanding, and only once.
    const std::pair<int64_t, int> waits[] = {{210, 3}, {211, 4}, {300, 4}};
    for (const auto& [at, commitsThen] : waits) {
        clock.Advance((at - now) * 1000);
        now = at;
        h.scanner->CommitWaitingWrites();
        EXPECT_EQ(commitsThen, commits) << at;
    }
    sqlite3_commit_hook(h.db.Get(), nullptr, nullptr);
    // The scanner reopens a transaction after its own commits.
    EXPECT_TRUE(h.scanner->IsInTransaction());

    MusicFile* file = static_cast<MusicFile*>(h.scanner->FindFileByCfId(1));
    // Song info is not kept in memory; LoadFromDb reads the committed row back.
    EXPECT_FALSE(file->HasMetadata());
    bool crcFailed = true;
    ASSERT_TRUE(file->LoadFromDb(h.Tables(), &crcFailed));
    EXPECT_EQ(info.songID, file->GetSongId());
    EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD"
              "Bad",
              file->GetMetadata()->song);
    EXPECT_EQ("Alb", file->GetMetadata()->album);
    file->ReleaseMetadata();
}

namespace {

// Takes files out of the song map the way no public call does.
class SongMapScanner final : public FileScanner {
  public:
    using FileScanner::FileScanner;
    using FileScanner::RemoveFromSongMap;
};

} // namespace

TEST(FileScannerTest, SongInfoMovesAFileBetweenSongsAndAFailedWriteMovesNothingBack) {
    LibraryDb h;
    for (const wchar_t* name : {L"x.mp3", L"y.mp3", L"z.mp3"})
        StoreRow(h, L"/music/", name);
    // The harness's scanner is dropped, and the subclass opens the same database and loads its
    // three rows.
    h.scanner.reset();
    SongMapScanner s(&h.host);
    ASSERT_TRUE(s.InitMetadataDb({LibraryDb::kShare}, h.db.Get()));
    ASSERT_TRUE(s.LoadAllMetadata());
    auto cfId = [&](const wchar_t* name) { return s.GetCfIdForPath(std::wstring(L"/music/") + name); };
    auto give = [&](const wchar_t* name, uint32_t songId) {
        SongInfo info;
        info.songID = songId;
        s.SetSongInfo(cfId(name), info);
    };
    // The first file of each song's list, "" when the song has none.
    auto first = [&](uint32_t songId) {
        SongFileInfo info;
        return s.GetSongFileBySongId(songId, info) ? WideToUtf8(info.name) : std::string();
    };

    const struct {
        const char* what;
        std::function<void()> act;
        std::string of10, of20;
    } steps[] = {
        {"from no song", [&] { give(L"x.mp3", 10), give(L"y.mp3", 10), give(L"z.mp3", 10); }, "x", ""},
        {"from one song to another", [&] { give(L"x.mp3", 20); }, "y", "x"},
        {"a file gone from its list",
         [&] {
             // y leaves song 10's list but keeps songID 10. Giving it song 20 must then take
             // nothing else out of 10's list, so z is that list's first file.
             s.RemoveFromSongMap(static_cast<MusicFile*>(s.FindFileByCfId(cfId(L"y.mp3"))), 10);
             give(L"y.mp3", 20);
         },
         "z", "x"},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(step.of10, first(10)) << step.what;
        EXPECT_EQ(step.of20, first(20)) << step.what;
    }

    // A write that fails leaves the row behind the file; reading the row
    // again must not move the file back to its old song, or its removal
    // would leave it in the list of the new one.
    ASSERT_EQ(SQLITE_OK, s.GetTables().UpdateStatement().Finalize());
    give(L"x.mp3", 30);
    EXPECT_TRUE(h.log.Contains("Could not store the song info of cfID"));
    uint32_t songId = 0;
    // The file still holds song 30 in memory.
    ASSERT_TRUE(s.GetSongIdForCfId(cfId(L"x.mp3"), songId));
    ASSERT_EQ(30u, songId);
    // Removing x leaves song 30 with no file and song 20 with y.
    EXPECT_TRUE(s.RemoveSharedFile(cfId(L"x.mp3")));
    EXPECT_EQ("", first(30));
    EXPECT_EQ("y", first(20));
    s.Cleanup();
}
