/*
 * Tests the scanner's one-file entry points on a fresh ScanHarness per test, with time moving only
 * when a ManualClock is advanced. The entry points covered are ScanSingleFile during, before and
 * between scans, play-count imports, lookups by cfID and song id, the rewrite of a waiting
 * playlist, imported playlists, and rows not stored while another connection holds the database.
 * Each test writes files below the harness's music folder, scans or finishes the due scans, and
 * then checks the queued deltas, the stored rows and the log.
 */
#include "client/library/FileScanner.h"

#include "tests/client/library/ScanHarness.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>

using testsupport::ScanHarness;

namespace {

// Gives the file a song with only songID set, keyed by the cfID the harness finds for `name`, so
// the file must be indexed already.
void GiveSongId(ScanHarness& h, const std::string& name, uint32_t songId) {
    SongInfo info;
    info.songID = songId;
    h.Scanner().SetSongInfo(h.CfId(name), info);
}

} // namespace

// With song id 0 the file waits for the running scan and gets its cfID only when a second scan
// picks it up. With 55 it is indexed at once and the running scan stays the only one.
TEST(FileScannerSingleTest, ASingleFileWaitsForTheRunningScanUnlessItsSongIsKnown) {
    const struct {
        uint32_t songId;
        bool addedAtOnce;
        uint32_t scans;
    } cases[] = {{0, false, 2}, {55, true, 1}};
    for (const auto& c : cases) {
        ScanHarness h;
        h.Write("a.mp3");
        h.Write("dl/new.mp3");
        h.Scanner().initScan(false);
        h.Scanner().ScanSingleFile(h.Path("dl/new.mp3"), c.songId);
        EXPECT_EQ(c.addedAtOnce, h.CfId("dl/new.mp3") != 0) << c.songId;
        testsupport::FinishScans(h.Scanner());
        EXPECT_EQ(c.scans, h.Scanner().GetNumScans()) << c.songId;
        // The stored row keeps the id passed to ScanSingleFile: 0 or 55.
        EXPECT_EQ(c.songId, h.db.Value("select songID from FileMetadata_v9 where fileName = 'new.mp3'"));
    }
}

// Each row's comment tells what its import should report, given the count stored before and the
// count imported.
TEST(FileScannerSingleTest, PlayCountsReportOnlyIncreasesOfIdentifiedFiles) {
    const struct {
        const char* name;
        uint32_t songId;
        std::optional<int32_t> before;
        int32_t imported;
    } cases[] = {
        {"a.mp3", 10, std::nullopt, 5}, // none known: the whole count
        {"b.mp3", 11, 3, 5},            // the difference
        {"c.mp3", 12, 5, 3},            // down: stored, not reported
        {"d.mp3", 0, std::nullopt, 4},  // no song: stored, not reported
        {"e.mp3", 13, 7, 7},            // unchanged
    };
    ScanHarness h;
    for (const auto& c : cases)
        h.Write(c.name);
    h.Scan();
    ITunesPlayCounts before, imported;
    for (const auto& c : cases) {
        // Song ids are given after the scan, so every file is known when the counts arrive.
        GiveSongId(h, c.name, c.songId);
        if (c.before)
            before[h.Path(c.name)] = *c.before;
        imported[h.Path(c.name)] = c.imported;
    }
    // No file has this path, so its count is dropped without a report or a row.
    imported[h.Path("unknown.mp3")] = 9;
    std::vector<PlayCountDelta> increases;
    // This first import only sets the stored counts of b, c and e; what it reports is thrown away.
    h.Scanner().UpdatePlayCounts(before, increases);
    increases.clear();

    h.Scanner().UpdatePlayCounts(imported, increases);
    // Only a (10: no earlier count, so the whole 5) and b (11: 5 - 3 = 2) went up on a file with a
    // song.
    ASSERT_EQ(2u, increases.size());
    EXPECT_EQ(10u, increases[0].songId);
    EXPECT_EQ(5u, increases[0].increase);
    EXPECT_EQ(11u, increases[1].songId);
    EXPECT_EQ(2u, increases[1].increase);
    // a, b, c and d stored a new count; e kept 7, so 4 changes.
    EXPECT_TRUE(h.db.log.Contains("updated playcounts, recorded 4 changes"));
    for (const auto& c : cases)
        EXPECT_EQ(c.imported, h.db.CommittedValue(std::string("select playCount from FileMetadata_v9 where "
                                                              "fileName = '") +
                                                  c.name + "'"))
            << c.name;
}

TEST(FileScannerSingleTest, LookupsAnswerFromRowsThatLoad) {
    ScanHarness h;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "list.m3u"})
        h.Write(name);
    testsupport::WriteFileText(h.music + "/list.m3u", "#EXTM3U\r\n");
    h.Scan();
    GiveSongId(h, "a.mp3", 20);
    GiveSongId(h, "b.mp3", 20);
    GiveSongId(h, "c.mp3", 30);
    FileScanner& s = h.Scanner();

    SongFileInfo info;
    // A playlist is not a song file, so it gives no file info.
    EXPECT_FALSE(s.GetFileInfoByCfId(h.CfId("list.m3u"), info));

    // A stale cfID, or one of another song, is answered by a file of the song.
    std::wstring path;
    uint32_t encType = 0;
    // cfID 999 names no file, so song 20 is answered by its first file, a.mp3.
    EXPECT_TRUE(s.GetSongFile(20, 999, path, encType));
    EXPECT_EQ(h.Path("a.mp3"), path);
    // a.mp3 belongs to song 20, not 30, so song 30 is answered by c.mp3.
    EXPECT_TRUE(s.GetSongFile(30, h.CfId("a.mp3"), path, encType));
    EXPECT_EQ(h.Path("c.mp3"), path);
    EXPECT_EQ(static_cast<uint32_t>(MP3), encType);
    // Only songs 20 and 30 have files.
    const uint32_t random = s.GetRandomSongId();
    EXPECT_TRUE(random == 20 || random == 30) << random;

    // A row that fails its checksum answers nothing.
    ASSERT_TRUE(
        ExecQuery(h.db.db.Get(), "update FileMetadata_v9 set crc = crc + 1 where fileName = 'c.mp3'"));
    // Starts true so the check below shows the call clears it.
    bool failed = true;
    // A checksum failure is not a database failure: nothing is returned and `failed` stays false.
    EXPECT_FALSE(s.GetFileInfoByCfId(h.CfId("c.mp3"), info, &failed));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(s.GetSongFileBySongId(30, info));
    EXPECT_FALSE(s.GetSongFile(30, h.CfId("c.mp3"), path, encType));

    // A database that does not answer is told from a file that is not there.
    ASSERT_TRUE(ExecQuery(h.db.db.Get(), "alter table FileMetadata_v9 rename to Held"));
    EXPECT_FALSE(s.GetFileInfoByCfId(h.CfId("a.mp3"), info, &failed));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(s.GetSongFileBySongId(20, info, &failed));
    EXPECT_TRUE(failed);
    // The old name restored, the same lookup works again.
    ASSERT_TRUE(ExecQuery(h.db.db.Get(), "alter table Held rename to FileMetadata_v9"));
    EXPECT_TRUE(s.GetSongFileBySongId(20, info, &failed));
    EXPECT_FALSE(failed);

    // A scanner with no host knows no song, so its random song is 0.
    FileScanner empty(nullptr);
    EXPECT_EQ(0u, empty.GetRandomSongId());
}

TEST(FileScannerSingleTest, AWaitingPlaylistIsRewrittenWhenItsSongArrives) {
    // Written just now, the playlist may still be being written: its rewrite
    // waits until the file has rested, also when the file changed and was
    // read again meanwhile.
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile);
        // The clock starts at the wall time, the time at which the playlist is written.
        testsupport::ManualClock clock(testsupport::SystemWallMillis());
        ScanHarness h;
        h.db.host.playlistDir = h.Path("Melvane Playlists");
        h.Write("song.mp3");
        h.Write("Melvane Playlists/Road.m3u");
        h.Write("Melvane Playlists Old/Other.m3u");
        const std::string road = h.music + "/Melvane Playlists/Road.m3u";
        // An entry for song 77 with no path yet: the playlist waits for that song.
        const std::string waiting = "#EXTM3U\r\n#MVNAME:Road\r\n#MVINF:77\r\n#EXTINF:0,\r\n";
        testsupport::WriteFileText(road, waiting);
        // Two deltas, for song.mp3 and Road.m3u. Other.m3u sits in a folder whose name only begins
        // like the playlists folder, so it is skipped.
        EXPECT_EQ(2u, h.Scan().size());
        EXPECT_EQ(0u, h.CfId("Melvane Playlists Old/Other.m3u"));
        EXPECT_TRUE(h.db.log.Contains("becuase it's not in MV directory"));
        const uint32_t playlist = h.CfId("Melvane Playlists/Road.m3u");
        ASSERT_NE(0u, playlist);

        // Song 77 arriving queues the playlist again as new, under the same cfID.
        GiveSongId(h, "song.mp3", 77);
        const std::vector<SyncDelta> deltas = testsupport::TakeDeltas(h.Scanner());
        ASSERT_EQ(1u, deltas.size());
        EXPECT_EQ(static_cast<uint32_t>(SYNC_NEW), deltas[0].m_type);
        EXPECT_EQ(playlist, deltas[0].cfID);
        const std::string added = changedMeanwhile ? "#EXTINF:5,New\r\n/m/new.mp3\r\n" : "";
        if (changedMeanwhile) {
            testsupport::WriteFileText(road, waiting + added);
            // The changed playlist is read again and queued once more.
            h.Scanner().ScanSingleFile(h.Path("Melvane Playlists/Road.m3u"), 0);
            EXPECT_EQ(1u, testsupport::TakeDeltas(h.Scanner()).size());
        }
        // The file has not rested yet, so it stays as written.
        h.Scanner().RewriteRestedPlaylists();
        EXPECT_EQ(waiting + added, testsupport::ReadFileText(road));

        // kRestSeconds plus 10 s later the file has rested. The waiting entry is filled with its
        // length, title and path, and any lines added stay after it.
        clock.Advance((Playlist::kRestSeconds + 10) * 1000);
        h.Scanner().RewriteRestedPlaylists();
        EXPECT_EQ("#EXTM3U\r\n#MVNAME:Road\r\n#MVINF:77\r\n#EXTINF:100,song\r\n" + h.music + "/song.mp3\r\n" +
                      added,
                  testsupport::ReadFileText(road));

        // The rewrite is the playlist's own: the next scan finds nothing
        // changed, unless the file was read again meanwhile.
        EXPECT_EQ(changedMeanwhile ? 1u : 0u, h.Scan().size());
        EXPECT_EQ(playlist, h.CfId("Melvane Playlists/Road.m3u"));
        // The cfID is a playlist's, so the cast holds; its first entry now points at song.mp3.
        const auto* read = static_cast<const Playlist*>(h.Scanner().FindFileByCfId(playlist));
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(h.Path("song.mp3"), read->GetEntries().at(0).GetPath());
    }
}

// A folder event after a restart, before the first scan loads the rows, must not replace the
// stored row. No file is read, the single row stays, and song id 42 is still answered.
TEST(FileScannerSingleTest, ASingleFileBeforeTheFirstScanKeepsItsStoredRow) {
    ScanHarness h;
    h.Write("a.mp3");
    h.Scan();
    GiveSongId(h, "a.mp3", 42);
    h.Restart();
    h.reads = 0;

    // A folder event can come before the first scan loads the stored rows.
    h.Scanner().ScanSingleFile(h.Path("a.mp3"), 0);
    EXPECT_TRUE(h.Scan().empty());
    EXPECT_EQ(0, h.reads);
    EXPECT_EQ(1, h.Rows());
    EXPECT_EQ(42, h.db.Value("select songID from FileMetadata_v9"));
    uint32_t songId = 0;
    EXPECT_TRUE(h.Scanner().GetSongIdForCfId(h.CfId("a.mp3"), songId));
    EXPECT_EQ(42u, songId);
}

// Only known files are kept, in their track order; gone.mp3 and /nowhere/c.mp3 are dropped. A
// playlist left with no known file, or with none to begin with, gives no result.
TEST(FileScannerSingleTest, ImportedPlaylistsNameTheirKnownFilesInTrackOrder) {
    ScanHarness h;
    h.Write("a.mp3");
    h.Write("b.mp3");
    h.Scan();
    const ImportedPlaylists imported = {
        {L"Mix", L"P1", {h.Path("b.mp3"), h.Path("gone.mp3"), h.Path("a.mp3")}},
        {L"Elsewhere", L"P2", {L"/nowhere/c.mp3", h.Path("gone.mp3")}},
        {L"Empty", L"P3", {}},
    };
    std::list<ResolvedPlaylist> resolved;
    h.Scanner().ResolveImportedPlaylists(imported, resolved);
    ASSERT_EQ(1u, resolved.size());
    EXPECT_EQ(L"Mix", resolved.front().name);
    EXPECT_EQ(L"P1", resolved.front().persistentId);
    EXPECT_EQ(std::vector<uint32_t>({h.CfId("b.mp3"), h.CfId("a.mp3")}), resolved.front().cfIds);
}

// While another connection holds the write lock, the two new files are neither stored nor
// announced. The retry scan due after kRetryScanSeconds adds both: 2 deltas and 3 rows.
TEST(FileScannerSingleTest, FilesNotStoredWhileAnotherProgramHeldTheDatabaseAreAddedLater) {
    testsupport::ManualClock clock;
    // The writes' waits for the database move the clock instead.
    struct Sleeper {
        // The sleeper advances the clock for each retry wait, and is removed by the destructor
        // even when an ASSERT leaves the test early.
        explicit Sleeper(testsupport::ManualClock& clock) {
            SetSqliteRetrySleeper([&clock](uint32_t ms) { clock.Advance(ms); });
        }
        ~Sleeper() { SetSqliteRetrySleeper(nullptr); }
    } sleeper(clock);
    ScanHarness h;
    h.Write("a.mp3");
    h.Scan();
    h.Write("new1.mp3");
    h.Write("new2.mp3");
    {
        platform::SqliteDb other;
        h.db.Open(other);
        // "begin immediate" takes the write lock on the other connection until its commit.
        ASSERT_TRUE(ExecQuery(other.Get(), "begin immediate"));
        h.Scanner().ScanSingleFile(h.Path("new1.mp3"), 0);
        h.Scanner().ScanSingleFile(h.Path("new2.mp3"), 0);
        ASSERT_TRUE(ExecQuery(other.Get(), "commit"));
    }
    EXPECT_TRUE(h.db.log.Contains("Could not store the row of 'new2.mp3'; it is left for a later scan"));
    EXPECT_TRUE(testsupport::TakeDeltas(h.Scanner()).empty());
    EXPECT_EQ(0u, h.CfId("new1.mp3"));

    clock.Advance(FileScanner::kRetryScanSeconds * 1000);
    EXPECT_EQ(2u, testsupport::FinishScans(h.Scanner()).size());
    EXPECT_NE(0u, h.CfId("new1.mp3"));
    EXPECT_NE(0u, h.CfId("new2.mp3"));
    EXPECT_EQ(3, h.db.CommittedValue("select count(*) from FileMetadata_v9"));
}
