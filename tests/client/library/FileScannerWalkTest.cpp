#include "client/library/FileScanner.h"

#include "tests/client/library/ScanHarness.h"
#include "tests/support/DescriptorShortage.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RefusedCalls.h"
#include "tests/support/media/Mp3Fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

using testsupport::ScanHarness;

namespace {

// The deltas as "NEW <path>" and "DEL <path>" (paths below the music
// folder), sorted: a listing's order is the file system's. Files gone from
// the index are named through `before`.
std::vector<std::string> Describe(ScanHarness& h, const std::vector<SyncDelta>& deltas,
                                  const std::map<uint32_t, std::string>& before = {}) {
    std::vector<std::string> described;
    for (const SyncDelta& delta : deltas) {
        std::string path = "?";
        if (SharedFile* file = h.Scanner().FindFileByCfId(delta.cfID); file && delta.m_type == SYNC_NEW) {
            std::wstring full;
            file->GetFullPath(full, h.Scanner());
            path = WideToUtf8(full).substr(h.music.size() + 1);
        } else if (auto it = before.find(delta.cfID); it != before.end()) {
            path = it->second;
        }
        described.push_back((delta.m_type == SYNC_NEW ? "NEW " : "DEL ") + path);
    }
    std::sort(described.begin(), described.end());
    return described;
}

std::map<uint32_t, std::string> Ids(ScanHarness& h, const std::vector<std::string>& paths) {
    std::map<uint32_t, std::string> ids;
    for (const std::string& path : paths) {
        if (uint32_t cfID = h.CfId(path))
            ids[cfID] = path;
    }
    return ids;
}

} // namespace

TEST(FileScannerWalkTest, RescansFollowTheDisk) {
    testsupport::ManualClock clock;
    ScanHarness h;
    for (const char* name : {"rock/one.mp3", "rock/two.mp3", "rock/Case.mp3", "rock/case.mp3",
                             "jazz/deep/three.M4A", "notes.txt", ".mp3", "unreadable.mp3", "bad\xFF.mp3"})
        h.Write(name);
    ASSERT_EQ(0, symlink((h.music + "/rock").c_str(), (h.music + "/linkdir").c_str()));
    ASSERT_EQ(0, symlink((h.music + "/rock/two.mp3").c_str(), (h.music + "/link.mp3").c_str()));
    ASSERT_EQ(0, mkfifo((h.music + "/pipe.mp3").c_str(), 0600));
    const std::vector<std::string> known = {"rock/one.mp3",  "rock/two.mp3",        "rock/Case.mp3",
                                            "rock/case.mp3", "jazz/deep/three.M4A", "link.mp3"};

    // First scan: names compare exactly, a link to a file is that file, a link
    // to a folder is not entered, and odd names are skipped.
    EXPECT_EQ(std::vector<std::string>({"NEW jazz/deep/three.M4A", "NEW link.mp3", "NEW rock/Case.mp3",
                                        "NEW rock/case.mp3", "NEW rock/one.mp3", "NEW rock/two.mp3"}),
              Describe(h, h.Scan()));
    EXPECT_EQ(7, h.reads);
    EXPECT_EQ(6, h.Rows());
    EXPECT_EQ(0, h.Scanner().GetNumOutstanding());
    EXPECT_TRUE(h.db.log.Contains("Skipping a name that is not valid UTF-8"));
    EXPECT_EQ(0u, h.CfId("linkdir/one.mp3"));
    const std::map<uint32_t, std::string> first = Ids(h, known);
    EXPECT_EQ(6u, first.size());

    // Nothing changed: nothing is queued, every cfID stays, and only the file
    // that could not be read is tried again.
    EXPECT_TRUE(h.Scan().empty());
    EXPECT_EQ(8, h.reads);
    EXPECT_EQ(first, Ids(h, known));

    // A changed file is a new file to the server, with a new cfID and row.
    h.Write("rock/one.mp3", 20);
    EXPECT_EQ(std::vector<std::string>({"DEL rock/one.mp3", "NEW rock/one.mp3"}),
              Describe(h, h.Scan(), first));
    EXPECT_EQ(10, h.reads);
    EXPECT_EQ(1, h.db.Value("select count(*) from FileMetadata_v9 where fileName = 'one.mp3' and size = 20"));
    EXPECT_EQ(6, h.Rows());
    EXPECT_EQ(0u, first.count(h.CfId("rock/one.mp3")));

    // A file and a folder go; so do their rows and the folder records, also
    // when as many other files changed in the same scan.
    const std::map<uint32_t, std::string> third = Ids(h, known);
    h.Remove("rock/Case.mp3");
    h.Remove("jazz");
    h.Write("rock/one.mp3", 30);
    h.Write("rock/case.mp3", 30);
    EXPECT_EQ(std::vector<std::string>({"DEL jazz/deep/three.M4A", "DEL rock/Case.mp3", "DEL rock/case.mp3",
                                        "DEL rock/one.mp3", "NEW rock/case.mp3", "NEW rock/one.mp3"}),
              Describe(h, h.Scan(), third));
    EXPECT_EQ(4, h.Rows());
    EXPECT_EQ(L"size: 2 4 lst: 0 scanning: 0", h.Scanner().GetStatusText());

    // A file found and gone again before the link sent it is never told of:
    // its waiting new-file delta is taken back, and no removal goes.
    h.Write("brief.mp3");
    h.Scanner().ScanSingleFile(h.Path("brief.mp3"), 0);
    h.Remove("brief.mp3");
    h.Scanner().initScan(false);
    while (h.Scanner().HasWorkUnits())
        h.Scanner().ScanStep();
    EXPECT_TRUE(testsupport::TakeDeltas(h.Scanner()).empty());
    EXPECT_EQ(4, h.Rows());
}

TEST(FileScannerWalkTest, FirstScanIsQuickAndOneFullScanFollows) {
    // Whether the count of scans is stored or not (a full disk): one quick
    // scan, then one full scan, and no more.
    for (const bool countStored : {true, false}) {
        SCOPED_TRACE(countStored);
        ScanHarness h;
        h.db.host.fileScans = 0;
        h.db.host.countStored = countStored;
        for (int i = 1; i <= 8; ++i)
            h.Write("poor" + std::to_string(i) + ".mp3");
        h.Scanner().initScan(false);
        h.Scanner().SetMaxOutstanding(100);
        while (h.Scanner().GetNumScans() == 0)
            h.Scanner().ScanStep();
        EXPECT_EQ(5, h.Scanner().GetNumFiles());
        EXPECT_TRUE(h.db.log.Contains("first scan -- trying to be quick about it"));
        EXPECT_TRUE(h.db.log.Contains("because it has bad tags during a quick scan"));
        EXPECT_TRUE(h.Scanner().IsScanning());

        // Bounded, for scans that kept starting each other would never end.
        const auto stepAtMost100 = [&h] {
            for (int step = 0; step < 100 && h.Scanner().HasWorkUnits(); ++step)
                h.Scanner().ScanStep();
        };
        stepAtMost100();
        EXPECT_FALSE(h.Scanner().IsScanning());
        EXPECT_EQ(8, h.Scanner().GetNumFiles());
        EXPECT_EQ(2u, h.Scanner().GetNumScans());
        EXPECT_EQ(countStored ? 2 : 0, h.db.host.fileScans);
        EXPECT_EQ(2, h.db.host.playCountRequests);

        // A later scan is a full one, whatever the count says.
        EXPECT_EQ(8u, testsupport::TakeDeltas(h.Scanner()).size());
        h.reads = 0;
        h.Write("poor9.mp3");
        h.Scanner().initScan(false);
        stepAtMost100();
        EXPECT_EQ(1u, testsupport::TakeDeltas(h.Scanner()).size());
        EXPECT_EQ(3u, h.Scanner().GetNumScans());
        EXPECT_EQ(1, h.reads);
    }
}

TEST(FileScannerWalkTest, RestartLoadsRowsWithoutReadingFilesAndDropsADuplicateRow) {
    ScanHarness h;
    for (const char* name : {"a.mp3", "b.mp3", "c/d.mp3"})
        h.Write(name);
    h.Scan();
    h.Scanner().EndTransaction();
    ASSERT_TRUE(
        ExecQuery(h.db.db.Get(),
                  "insert into FileMetadata_v9 select NULL, fileName, dirName, size, dataLen, lastModDate, "
                  "digest, lengthSecs, bitRate, songID, printID, albumID, timeProcessed, confidence, crc, "
                  "trackNum, artHash, playCount, artistID, albumArtistID, song, artist, albumArtist, "
                  "album, csid, caid, calid, ctn from FileMetadata_v9 where fileName = 'b.mp3'"));
    ASSERT_EQ(4, h.Rows());

    h.Restart();
    h.reads = 0;
    EXPECT_TRUE(h.Scan().empty());
    EXPECT_EQ(0, h.reads);
    EXPECT_EQ(3, h.Scanner().GetNumFiles());
    EXPECT_EQ(3, h.Rows());
    EXPECT_TRUE(h.db.log.Contains("has a row already"));
    for (const char* name : {"a.mp3", "b.mp3", "c/d.mp3"}) {
        const uint32_t cfID = h.CfId(name);
        EXPECT_GE(cfID, 1u);
        EXPECT_LE(cfID, 3u);
    }

    // A removal whose commit is refused leaves the row; the file, back on
    // the disk, gets a second row, and a restart keeps the newer one with the
    // song id stored since.
    h.Remove("a.mp3");
    sqlite3_commit_hook(
        h.db.db.Get(), [](void*) { return 1; }, nullptr);
    EXPECT_EQ(1u, h.Scan().size());
    sqlite3_commit_hook(h.db.db.Get(), nullptr, nullptr);
    h.Write("a.mp3", 20);
    EXPECT_EQ(1u, h.Scan().size());
    SongInfo info;
    info.songID = 7;
    h.Scanner().SetSongInfo(h.CfId("a.mp3"), info);
    h.Scanner().EndTransaction();
    ASSERT_EQ(2, h.db.Value("select count(*) from FileMetadata_v9 where fileName = 'a.mp3'"));
    h.Restart();
    EXPECT_TRUE(h.Scan().empty());
    EXPECT_EQ(1, h.db.Value("select count(*) from FileMetadata_v9 where fileName = 'a.mp3'"));
    uint32_t songId = 0;
    EXPECT_TRUE(h.Scanner().GetSongIdForCfId(h.CfId("a.mp3"), songId));
    EXPECT_EQ(7u, songId);
    EXPECT_EQ(3, h.Scanner().GetNumFiles());
}

TEST(FileScannerWalkTest, RealMp3FilesAreReadAndStored) {
    ScanHarness h;
    MusicFile::SetMetadataReader({});
    testsupport::Mp3Tags tags;
    tags.v2 = true;
    tags.title = "Road";
    tags.artist = "Band";
    ASSERT_TRUE(testsupport::WriteMp3(h.music + "/tagged.mp3", "", 120, tags));
    ASSERT_TRUE(testsupport::WriteMp3(h.music + "/plain.mp3", "", 80));
    testsupport::WriteFileText(h.music + "/noise.mp3", std::string(4000, 'n'));

    const std::vector<SyncDelta> deltas = h.Scan();
    EXPECT_EQ(2u, deltas.size());
    EXPECT_EQ(2, h.Rows());
    EXPECT_EQ(0u, h.CfId("noise.mp3"));
    EXPECT_EQ(1, h.db.Value("select count(*) from FileMetadata_v9 where length(digest) = 32 and fileName = "
                            "'tagged.mp3' and lengthSecs = 3"));

    SongFileInfo info;
    ASSERT_TRUE(h.Scanner().GetFileInfoByCfId(h.CfId("tagged.mp3"), info));
    EXPECT_EQ(h.Path("tagged.mp3"), info.path);
    EXPECT_EQ(L"tagged", info.name);
    EXPECT_EQ(static_cast<uint32_t>(MP3), info.encType);
    EXPECT_EQ(3u, info.printSecs);

    // Changed, and its reads failing half way (a failing disk): it is kept as
    // it was, not withdrawn as no song. The child tells the deltas it queued,
    // twice over, plus 1 when the file kept its cfID.
    const uint32_t cfID = h.CfId("tagged.mp3");
    ASSERT_TRUE(testsupport::WriteMp3(h.music + "/tagged.mp3", "", 160, tags));
    EXPECT_EQ(1, testsupport::RunRefusing(testsupport::FailingFileReads(), [&] {
                  h.Scanner().ScanSingleFile(h.Path("tagged.mp3"), 0);
                  const size_t queued = testsupport::TakeDeltas(h.Scanner()).size();
                  return static_cast<int>(std::min<size_t>(queued, 100) * 2) + (h.CfId("tagged.mp3") == cfID);
              }));
}

TEST(FileScannerWalkTest, SharesAreWalkedInOrderBreadthFirstOneUnitAStep) {
    ScanHarness h;
    // One file and one folder at most in each folder: the file system's
    // listing order cannot matter.
    for (const char* name : {"b/b1.mp3", "b/x/b2.mp3", "a/a1.mp3", "a/sub/a2.mp3", "a/sub/deeper/a3.mp3"})
        h.Write(name);
    h.db.host.shares = {h.Path("b"), h.Path("a"), h.Path("b")};
    FileScanner& s = h.Scanner();
    s.SetCurShares(h.db.host.shares);
    s.initScan(false);
    s.SetMaxOutstanding(UINT32_MAX);
    std::vector<std::string> reads;
    for (int step = 1; s.HasWorkUnits(); ++step) {
        const size_t before = h.readPaths.size();
        s.ScanStep();
        for (size_t i = before; i < h.readPaths.size(); ++i)
            reads.push_back(std::to_string(step) + " " + h.readPaths[i]);
    }
    // Each listing puts its files first and its folders last.
    EXPECT_EQ(std::vector<std::string>(
                  {"2 a/a1.mp3", "4 b/b1.mp3", "6 a/sub/a2.mp3", "8 b/x/b2.mp3", "10 a/sub/deeper/a3.mp3"}),
              reads);
    EXPECT_EQ(1u, s.GetNumScans());
}

TEST(FileScannerWalkTest, OnlyAWholeWalkRemovesWhatItDidNotSee) {
    struct Case {
        const char* name;
        std::function<void(ScanHarness&)> act;
        int64_t rows;
        size_t removals;
        uint32_t scans;
        const char* logLine; // "" for none
        // A full scan is due once the retry interval has passed.
        bool retried;
    };
    // A scan with `fail` in place: the folder or file of `path` (below the
    // music folder) fails that way, then a.mp3 goes from the disk.
    const auto failing = [](const char* path, int error, bool folder) {
        return [=](ScanHarness& h) {
            (folder ? h.Scanner().folderErrors : h.Scanner().statErrors)[h.music + "/" + path] = error;
            h.Remove("a.mp3");
            h.Scanner().initScan(false);
        };
    };
    // The same for a new folder, below which nothing is known.
    const auto failingNew = [=](int error) {
        return [=](ScanHarness& h) {
            h.Write("new/c.mp3");
            failing("new/", error, true)(h);
        };
    };
    const Case cases[] = {
        {"no shares: every file goes",
         [](ScanHarness& h) {
             h.Scanner().SetCurShares({});
             h.Scanner().initScan(false);
         },
         0, 2, 2, "no work units in InitScan, finishing", false},
        {"a stop in the middle of a listing: nothing goes",
         [](ScanHarness& h) {
             h.Scanner().initScan(false);
             h.db.host.stop = true;
             h.Scanner().ScanStep();
         },
         2, 0, 1, "", false},
        {"no descriptor for the share: nothing goes", failing("", EMFILE, true), 2, 0, 2,
         "Keeping the files below", true},
        {"a subfolder without permission keeps its files", failing("sub/", EACCES, true), 1, 1, 2,
         "Permission denied", true},
        {"a dead mount keeps its files", failing("sub/", EIO, true), 1, 1, 2, "Input/output error", true},
        {"a folder below which nothing is known is not tried again", failingNew(EACCES), 1, 1, 2,
         "Nothing known was kept at", false},
        {"unless descriptors ran short", failingNew(EMFILE), 1, 1, 2, "Too many open files", true},
        {"a subfolder whose read fails keeps its files",
         [](ScanHarness& h) {
             h.Scanner().failingReads.insert(h.music + "/sub/");
             h.Remove("a.mp3");
             h.Scanner().initScan(false);
         },
         1, 1, 2, "Listing ", true},
        {"a subfolder that is gone lets its files go", failing("sub/", ENOENT, true), 0, 2, 2,
         "FindFirstFile", false},
        {"so does one that is a file now", failing("sub/", ENOTDIR, true), 0, 2, 2, "FindFirstFile", false},
        {"a file that cannot be stat'ed stays", failing("sub/b.mp3", EACCES, false), 1, 1, 2,
         "until it can be stat'ed", true},
        {"a file gone when stat'ed goes", failing("sub/b.mp3", ENOENT, false), 0, 2, 2, "Could not stat",
         false},
        {"a new file that cannot be stat'ed is not tried again",
         [=](ScanHarness& h) {
             h.Write("sub/c.mp3");
             failing("sub/c.mp3", EACCES, false)(h);
         },
         1, 1, 2, "Nothing known was kept at", false},
        {"nor one that cannot be read",
         [](ScanHarness& h) {
             h.Write("sub/eio.mp3");
             h.Remove("a.mp3");
             h.Scanner().initScan(false);
         },
         1, 1, 2, "Nothing known was kept at", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ManualClock clock;
        ScanHarness h;
        h.Write("a.mp3");
        h.Write("sub/b.mp3");
        ASSERT_EQ(2u, h.Scan().size());
        c.act(h);
        std::vector<uint32_t> types;
        for (const SyncDelta& delta : testsupport::FinishScans(h.Scanner()))
            types.push_back(delta.m_type);
        EXPECT_EQ(std::vector<uint32_t>(c.removals, SYNC_DEL), types);
        EXPECT_EQ(c.rows, h.Rows());
        EXPECT_EQ(c.scans, h.Scanner().GetNumScans());
        EXPECT_TRUE(h.db.log.Contains(c.logLine)) << c.logLine;

        // What could not be seen is looked at again by a later scan.
        h.db.host.stop = false;
        h.Scanner().folderErrors.clear();
        h.Scanner().statErrors.clear();
        h.Scanner().failingReads.clear();
        clock.Advance(FileScanner::kRetryScanSeconds * 1000 - 1000);
        EXPECT_FALSE(h.Scanner().HasWorkUnits());
        clock.Advance(1000);
        EXPECT_EQ(c.retried, h.Scanner().HasWorkUnits());
        if (c.retried) {
            // It brings the index to what is on the disk.
            int64_t onDisk = 0;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(h.music))
                onDisk += entry.is_regular_file() ? 1 : 0;
            const std::vector<SyncDelta> deltas = testsupport::FinishScans(h.Scanner());
            EXPECT_EQ(static_cast<size_t>(std::abs(onDisk - c.rows)), deltas.size());
            EXPECT_EQ(onDisk, h.Rows());
            EXPECT_EQ(c.scans + 1, h.Scanner().GetNumScans());
        }
    }
}

TEST(FileScannerWalkTest, AChangedFileIsReadBeforeItReplacesTheKnownOneOrIsWithdrawn) {
    const std::string three = "#EXTM3U\r\n#MVNAME:Mix\r\n#MVINF:5\r\n#MVINF:6\r\n#MVINF:7\r\n";
    const std::string four = three + "#MVINF:8\r\n";
    // The scanner's entries of the playlist, -1 when it has none.
    const auto entries = [](ScanHarness& h, uint32_t cfID) {
        const SharedFile* file = h.Scanner().FindFileByCfId(cfID);
        return file ? static_cast<int>(static_cast<const Playlist*>(file)->GetEntries().size()) : -1;
    };
    struct Case {
        const char* name;
        const char* playlistsFolder; // after the change
        std::string changed;
        uint32_t type; // 0: nothing sent
        int entries;
        // Scans after the change; those before the last keep the entries.
        int scans = 1;
    };
    const Case cases[] = {
        {"read again under its cfID", "lists", four, SYNC_NEW, 4},
        {"no longer in the playlists folder", "other", four, SYNC_DEL, -1},
        // Its old entries stay until the file reads.
        {"truncated by a writer that has not written yet", "lists", "", 0, 3},
        {"emptied, and still empty at the next scan", "lists", "", SYNC_DEL, -1, 2},
        {"saved by another program as a plain list of paths", "lists", "/music/a.mp3\r\n/music/b.mp3\r\n",
         SYNC_DEL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHarness h;
        h.db.host.playlistDir = h.Path("lists");
        h.Write("lists/Mix.m3u");
        testsupport::WriteFileText(h.music + "/lists/Mix.m3u", three);
        ASSERT_EQ(1u, h.Scan().size());
        const uint32_t cfID = h.CfId("lists/Mix.m3u");

        testsupport::WriteFileText(h.music + "/lists/Mix.m3u", c.changed);
        h.db.host.playlistDir = h.Path(c.playlistsFolder);
        std::vector<SyncDelta> deltas = h.Scan();
        for (int scan = 1; scan < c.scans; ++scan) {
            EXPECT_TRUE(deltas.empty());
            EXPECT_EQ(3, entries(h, cfID));
            deltas = h.Scan();
        }
        ASSERT_EQ(c.type == 0 ? 0u : 1u, deltas.size());
        EXPECT_EQ(c.entries, entries(h, cfID));
        EXPECT_EQ(c.type == SYNC_DEL ? 0u : cfID, h.CfId("lists/Mix.m3u"));
        if (c.type != 0) {
            EXPECT_EQ(c.type, deltas[0].m_type);
            EXPECT_EQ(cfID, deltas[0].cfID);
            EXPECT_EQ(static_cast<uint32_t>(SF_PLAYLIST), deltas[0].kind);
            continue;
        }
        // The writer's close asks for the file again.
        testsupport::WriteFileText(h.music + "/lists/Mix.m3u", four);
        h.Scanner().ScanSingleFile(h.Path("lists/Mix.m3u"), 0);
        deltas = testsupport::TakeDeltas(h.Scanner());
        ASSERT_EQ(1u, deltas.size());
        EXPECT_EQ(static_cast<uint32_t>(SYNC_NEW), deltas[0].m_type);
        EXPECT_EQ(cfID, deltas[0].cfID);
        EXPECT_EQ(4, entries(h, cfID));
    }

    // No descriptor to read them with: nothing is sent, the playlist keeps
    // its entries and the song its row and cfID, and both are read once
    // descriptors are back, by the full scan the scanner tries again.
    testsupport::ManualClock clock;
    ScanHarness h;
    h.Write("Mix.m3u");
    testsupport::WriteFileText(h.music + "/Mix.m3u", three);
    h.Write("song.mp3");
    h.Scan();
    const uint32_t cfID = h.CfId("Mix.m3u");
    const uint32_t songCfId = h.CfId("song.mp3");
    testsupport::WriteFileText(h.music + "/Mix.m3u", "#EXTM3U\r\n#MVNAME:Mix\r\n#MVINF:50\r\n#MVINF:60\r\n");
    h.Write("song.mp3", 20);
    {
        testsupport::DescriptorShortage shortage;
        shortage.Engage();
        ASSERT_TRUE(shortage.IsEngaged());
        h.Scanner().ScanSingleFile(h.Path("Mix.m3u"), 0);
        h.Scanner().ScanSingleFile(h.Path("song.mp3"), 0);
    }
    EXPECT_TRUE(testsupport::TakeDeltas(h.Scanner()).empty());
    EXPECT_EQ(3, entries(h, cfID));
    EXPECT_EQ(songCfId, h.CfId("song.mp3"));
    EXPECT_EQ(1,
              h.db.Value("select count(*) from FileMetadata_v9 where fileName = 'song.mp3' and size = 10"));
    EXPECT_TRUE(h.db.log.Contains("Keeping the entries of playlist"));
    EXPECT_TRUE(h.db.log.Contains("as it was until it reads"));
    clock.Advance(FileScanner::kRetryScanSeconds * 1000);
    ASSERT_TRUE(h.Scanner().HasWorkUnits());
    EXPECT_EQ(std::vector<std::string>({"DEL song.mp3", "NEW Mix.m3u", "NEW song.mp3"}),
              Describe(h, testsupport::FinishScans(h.Scanner()), {{songCfId, "song.mp3"}}));
    EXPECT_EQ(cfID, h.CfId("Mix.m3u"));
    EXPECT_EQ(2, entries(h, cfID));
    EXPECT_EQ(1,
              h.db.Value("select count(*) from FileMetadata_v9 where fileName = 'song.mp3' and size = 20"));

    // Read whole and no song any more, it goes.
    const uint32_t newSongCfId = h.CfId("song.mp3");
    h.Write("song.mp3", 0);
    EXPECT_EQ(std::vector<std::string>({"DEL song.mp3"}), Describe(h, h.Scan(), {{newSongCfId, "song.mp3"}}));
    EXPECT_EQ(0u, h.CfId("song.mp3"));
    EXPECT_EQ(0, h.Rows());
}

TEST(FileScannerWalkTest, RowsThatWereNotStoredAreWrittenByALaterScan) {
    struct Case {
        const char* name;
        // Makes the writes fail, and says how to undo that.
        std::function<std::function<void()>(sqlite3*)> fail;
    };
    const Case cases[] = {
        {"the commit is refused",
         [](sqlite3* db) {
             sqlite3_commit_hook(
                 db, [](void*) { return 1; }, nullptr);
             return [db] { sqlite3_commit_hook(db, nullptr, nullptr); };
         }},
        {"the disk fills part way",
         [](sqlite3* db) {
             // No page beyond those the database has: as a full disk, the
             // writes fail as soon as they need one more.
             const auto maxPages = [db](const std::string& pages) {
                 platform::SqliteStatement pragma;
                 ASSERT_EQ(SQLITE_OK, pragma.Prepare(db, "PRAGMA max_page_count = " + pages));
                 EXPECT_EQ(SQLITE_ROW, pragma.Step());
             };
             maxPages("1");
             return [maxPages] { maxPages("1000000"); };
         }},
    };
    // What the server hears of the deltas taken now, as the server link sends
    // them: a new file only while the scanner still has it (each is
    // acknowledged at once), and every removal.
    struct Told {
        int news = 0;
        int removals = 0;
        // Removals of files never sent.
        int unsent = 0;
    };
    std::set<uint32_t> sent;
    const auto tell = [&sent](FileScanner& scanner, Told& told) {
        while (std::unique_ptr<SyncDelta> delta = scanner.PopDelta()) {
            SharedFile* file = scanner.FindFileByCfId(delta->cfID);
            if (delta->m_type == SYNC_NEW && file) {
                ++told.news;
                sent.insert(delta->cfID);
                if (file->GetNewFile())
                    scanner.FinishNewFile(delta->cfID);
            } else if (delta->m_type == SYNC_DEL) {
                ++told.removals;
                told.unsent += sent.count(delta->cfID) == 0 ? 1 : 0;
            }
        }
    };
    // The due scans to their end, the link taking the changes after each step.
    const auto scanAndTell = [&tell](FileScanner& scanner) {
        Told told;
        scanner.SetMaxOutstanding(UINT32_MAX);
        while (scanner.HasWorkUnits()) {
            scanner.ScanStep();
            tell(scanner, told);
        }
        return told;
    };
    constexpr int kFiles = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ManualClock clock;
        ScanHarness h;
        sent.clear();
        for (int i = 0; i < kFiles; ++i)
            h.Write("song" + std::to_string(i) + ".mp3");
        const std::function<void()> spaceBack = c.fail(h.db.db.Get());
        // A scan quicker than the link: the changes are taken at its end, and
        // none names a file the server was never sent.
        h.Scanner().initScan(false);
        h.Scanner().SetMaxOutstanding(UINT32_MAX);
        while (h.Scanner().HasWorkUnits())
            h.Scanner().ScanStep();
        Told told;
        tell(h.Scanner(), told);
        EXPECT_EQ(0, told.unsent);
        // Every file the scanner keeps has its row; the others wait.
        const int64_t stored = h.db.CommittedValue("select count(*) from FileMetadata_v9");
        EXPECT_LT(stored, kFiles);
        EXPECT_EQ(stored, h.Scanner().GetNumFiles());
        EXPECT_EQ(0, h.Scanner().GetNumOutstanding());

        // While the disk stays full, a retry announces nothing it cannot
        // store, so it withdraws nothing.
        for (int retry = 1; retry <= 5; ++retry) {
            SCOPED_TRACE(retry);
            clock.Advance(FileScanner::kLongestRetryScanSeconds * 1000);
            ASSERT_TRUE(h.Scanner().HasWorkUnits());
            told = scanAndTell(h.Scanner());
            EXPECT_EQ(0, told.news);
            EXPECT_EQ(0, told.removals);
            EXPECT_EQ(stored, h.Scanner().GetNumFiles());
        }

        // Once there is room again, a retry comes within a few minutes
        // however far the retries had grown apart.
        spaceBack();
        clock.Advance(FileScanner::kLongestStoreRetrySeconds * 1000);
        ASSERT_TRUE(h.Scanner().HasWorkUnits());
        told = scanAndTell(h.Scanner());
        EXPECT_EQ(kFiles - stored, told.news);
        EXPECT_EQ(0, told.removals);
        EXPECT_EQ(kFiles, h.Scanner().GetNumFiles());
        EXPECT_EQ(kFiles, h.db.CommittedValue("select count(*) from FileMetadata_v9"));
        EXPECT_EQ(0, h.Scanner().GetNumOutstanding());
        SongFileInfo info;
        for (int i = 0; i < kFiles; ++i)
            EXPECT_TRUE(h.Scanner().GetFileInfoByCfId(h.CfId("song" + std::to_string(i) + ".mp3"), info))
                << i;
        clock.Advance(FileScanner::kLongestRetryScanSeconds * 1000);
        EXPECT_FALSE(h.Scanner().HasWorkUnits());
    }

    // A song info whose commit is refused: the file goes with its older row,
    // and a later scan stores it afresh for the server to identify again.
    testsupport::ManualClock clock;
    ScanHarness h;
    h.Write("a.mp3");
    h.Write("b.mp3");
    h.Scan();
    const uint32_t cfID = h.CfId("a.mp3");
    sqlite3_commit_hook(
        h.db.db.Get(), [](void*) { return 1; }, nullptr);
    SongInfo info;
    info.songID = 7;
    h.Scanner().SetSongInfo(cfID, info);
    h.Scanner().EndTransaction();
    h.Scanner().BeginTransaction();
    sqlite3_commit_hook(h.db.db.Get(), nullptr, nullptr);
    h.Scanner().CommitWaitingWrites();
    const std::vector<SyncDelta> removed = testsupport::TakeDeltas(h.Scanner());
    ASSERT_EQ(1u, removed.size());
    EXPECT_EQ(static_cast<uint32_t>(SYNC_DEL), removed[0].m_type);
    EXPECT_EQ(cfID, removed[0].cfID);
    EXPECT_EQ(0u, h.CfId("a.mp3"));

    clock.Advance(FileScanner::kRetryScanSeconds * 1000);
    EXPECT_EQ(1u, testsupport::FinishScans(h.Scanner()).size());
    EXPECT_NE(0u, h.CfId("a.mp3"));
    EXPECT_EQ(2, h.db.CommittedValue("select count(*) from FileMetadata_v9"));
    EXPECT_EQ(0, h.db.CommittedValue("select songID from FileMetadata_v9 where fileName = 'a.mp3'"));
}

namespace {

// Puts a view in front of the stored rows, on the scanner's connection, whose
// row at `offset` fails with `error` the next `times` times it is read.
struct FailingRows {
    int64_t offset = 0;
    int error = SQLITE_OK;
    int times = 0;

    static void Check(sqlite3_context* context, int, sqlite3_value** values) {
        auto* rows = static_cast<FailingRows*>(sqlite3_user_data(context));
        if (sqlite3_value_int64(values[0]) == rows->offset && rows->times > 0) {
            --rows->times;
            sqlite3_result_error_code(context, rows->error);
            return;
        }
        sqlite3_result_int(context, 1);
    }
    void Install(sqlite3* db) {
        ASSERT_EQ(SQLITE_OK, sqlite3_create_function_v2(db, "passes", 1, SQLITE_UTF8, this, Check, nullptr,
                                                        nullptr, nullptr));
        ASSERT_TRUE(ExecQuery(db, "create temp view FileMetadata_v9 as select * from main.FileMetadata_v9 "
                                  "where passes(offset)"));
    }
};

} // namespace

TEST(FileScannerWalkTest, AStoredRowsLoadThatFailsPartWayScansNothingUntilTheWholeTableLoads) {
    const struct {
        const char* name;
        FailingRows rows;
        bool loadsAtOnce;
    } cases[] = {
        {"an I/O error after the first row", {2, SQLITE_IOERR, 2}, false},
        {"a busy database after the first row", {2, SQLITE_BUSY, 2}, false},
        {"a busy database at the first row, waited out", {1, SQLITE_BUSY, 3}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ManualClock clock;
        SetSqliteRetrySleeper([&clock](uint32_t ms) { clock.Advance(ms); });
        ScanHarness h;
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
            h.Write(name);
        h.Scan();
        h.Restart();
        h.reads = 0;
        h.Scanner().EndTransaction();
        FailingRows rows = c.rows;
        rows.Install(h.db.db.Get());

        EXPECT_TRUE(h.Scan().empty());
        EXPECT_EQ(0, h.reads);
        EXPECT_EQ(c.loadsAtOnce ? 4 : 0, h.Scanner().GetNumFiles());
        EXPECT_EQ(!c.loadsAtOnce, h.db.log.Contains("Not scanning: the stored files could not be loaded"));
        // Nor is the server given a listing without the stored files.
        EXPECT_EQ(c.loadsAtOnce, h.Scanner().QueueFullListing());
        const std::vector<SyncDelta> listing = testsupport::TakeDeltas(h.Scanner());
        EXPECT_EQ(c.loadsAtOnce ? 4u : 0u, listing.size());
        EXPECT_EQ(c.loadsAtOnce ? SYNC_NEW : 0, listing.empty() ? 0 : listing[0].m_type);
        ASSERT_TRUE(ExecQuery(h.db.db.Get(), "drop view temp.FileMetadata_v9"));

        // A later try loads the whole table.
        clock.Advance(FileScanner::kRetryScanSeconds * 1000);
        EXPECT_EQ(!c.loadsAtOnce, h.Scanner().HasWorkUnits());
        EXPECT_TRUE(testsupport::FinishScans(h.Scanner()).empty());
        EXPECT_EQ(0, h.reads);
        EXPECT_EQ(4, h.Scanner().GetNumFiles());
        EXPECT_EQ(4, h.Rows());
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
            EXPECT_GE(4u, h.CfId(name)) << name;
        SetSqliteRetrySleeper(nullptr);
    }
}
