// Transfers, temporary files and playlists ordered by the server: names from
// the network never leave their folder.
#include "tests/client/server/LinkHarness.h"

#include "include/text/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Default-constructs a T and lets the lambda fill it, so a message with only a few fields set fits
// inside a single call.
template <class T, class F> T With(F fill) {
    T message;
    fill(message);
    return message;
}

// A transfer whose progress the test sets.
class ScriptedTransfer final : public FileTransfer {
  public:
    // Only word0 varies; words 2, 3 and 4 match the ids the tests send in AbortTransfer and
    // DeleteTempFile, so word0 alone decides which transfer a message names. Finished and result
    // are set directly, so the link sees them without any tick.
    ScriptedTransfer(uint32_t word0, int direction, uint64_t fileSetID, bool finished, int result)
        : FileTransfer(nullptr) {
        m_start.id = TransferId{word0, 2, 3, 4};
        m_start.direction = direction;
        m_start.fileSetID = fileSetID;
        m_finished = finished;
        m_result = result;
    }
    // Progress never changes: rate and bytes stay at the 1000 and 5000 that the status report test
    // expects.
    void TransferTick(FileScanner&) override {}
    uint32_t GetRate() override { return 1000; }
    uint32_t GetDataBytesDone() override { return 5000; }
    // Only counts calls, so a test can see whether the link closed the transfer.
    void Close() override { ++closes; }
    int closes = 0;
};

class NodeConnFilesTest : public ::testing::Test {
  protected:
    // The cache folder lies inside the test directory, which is where the transfer's temporary
    // files appear. h is declared before m_cache, so h is built first and h.dir exists when this
    // initializer runs.
    NodeConnFilesTest() : m_cache("XDG_CACHE_HOME", h.dir.File("cache")) {}

    // Both folders lie inside the test directory, so everything a message writes shows up in
    // AllFiles. Connecting comes last, once the folders are in place.
    void SetUp() override {
        ASSERT_TRUE(h.serverStarted);
        h.owner.downloadDir = h.dir.WFile("dl");
        h.owner.playlistDir = h.dir.WFile("dl/Melvane Playlists");
        fs::create_directories(h.dir.File("dl/Melvane Playlists"));
        ASSERT_TRUE(h.Connect());
    }

    // The status the client answers a transfer order with.
    uint32_t StatusFor(const msg::Transfer& transfer) {
        // Sends the order, then a Ping, and pumps until a new pong arrives. Because replies come
        // back in order, any status the order caused has arrived by then. 0xFFFFFFFF means no
        // status came, and 0xFFFFFFFE means one came but did not parse.
        const int before = h.server.CountReceived(ClientMsg::MSG_TRANSFER_STATUS);
        h.server.Send(transfer);
        h.server.Send(msg::Ping{});
        const int pongs = h.server.CountReceived(ClientMsg::MSG_PONG);
        EXPECT_TRUE(h.PumpUntil([&] { return h.server.CountReceived(ClientMsg::MSG_PONG) > pongs; }));
        if (h.server.CountReceived(ClientMsg::MSG_TRANSFER_STATUS) == before)
            return 0xFFFFFFFF;
        std::optional<ReceivedMessage> status = h.server.PopNextOf(ClientMsg::MSG_TRANSFER_STATUS);
        return status && status->As<msg::TransferStatus>() ? status->As<msg::TransferStatus>()->code
                                                           : 0xFFFFFFFE;
    }

    // client is set, which the tests treat as a download. word0 11 reappears in the temporary name
    // mv-11-0.temp, and the upload test reuses this message with client cleared.
    static msg::Transfer Download(const std::string& dirName, const std::string& fileName) {
        return With<msg::Transfer>([&](msg::Transfer& m) {
            m.id = {11, 2, 3, 4};
            m.client = true;
            m.remotePort = 5000;
            m.dirName = dirName;
            m.fileName = fileName;
        });
    }

    // Every file below the test folder, relative to it.
    std::vector<std::string> AllFiles() {
        std::vector<std::string> files;
        // Regular files only, so the folders made in SetUp never appear. Sorting lets the tests
        // compare against literal lists whatever the order of creation.
        for (const auto& entry : fs::recursive_directory_iterator(h.dir.Path()))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), h.dir.Path()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Uses the same Ping/pong barrier as StatusFor, but asserts it. Once this returns, the client
    // has handled the message, so files, scans and UI calls can be checked directly.
    void Send(const ServerMessage& message) {
        h.server.Send(message);
        h.server.Send(msg::Ping{});
        const int pongs = h.server.CountReceived(ClientMsg::MSG_PONG);
        ASSERT_TRUE(h.PumpUntil([&] { return h.server.CountReceived(ClientMsg::MSG_PONG) > pongs; }));
    }

    LinkHarness h;

  private:
    ScopedEnv m_cache;
};

} // namespace

TEST_F(NodeConnFilesTest, DownloadNamesThatLeaveTheDownloadFolderAreRefused) {
    // The transfer's start refuses them (its own tests go through the cases).
    for (const auto& [dirName, fileName] : std::vector<std::pair<std::string, std::string>>{
             {"..\\..\\evil", "x.mp3"},
             {"a", "b\x01.mp3"},
             {"a\xc2\x9b", "x.mp3"},
         })
        EXPECT_EQ(13u, StatusFor(Download(dirName, fileName))) << dirName << " / " << fileName;
    EXPECT_TRUE(AllFiles().empty());
    // Sound names start a transfer, which waits for its peer in a temporary
    // file.
    EXPECT_EQ(3u, StatusFor(Download("Artist\\Album", "song.mp3")));
    // The accepted download writes nothing under dl yet; its only file is the temporary one in the
    // cache folder that m_cache set up.
    EXPECT_EQ(std::vector<std::string>{"cache/Melvane/tmp/mv-11-0.temp"}, AllFiles());
}

TEST_F(NodeConnFilesTest, DownloadOfAFileThatExistsRescansIt) {
    fs::create_directories(h.dir.File("dl/Artist/Album"));
    WriteFileText(h.dir.File("dl/Artist/Album/have.mp3"), "x");
    // A file already in place gets code 6 and exactly one single-file rescan of that path.
    EXPECT_EQ(6u, StatusFor(Download("Artist\\Album", "have.mp3")));
    EXPECT_EQ(std::vector<std::wstring>({h.dir.WFile("dl/Artist/Album/have.mp3")}), h.scanner.singleScans);
    h.owner.downloadDir.clear();
    // With no download folder, the same code 6 comes back and the log records why.
    EXPECT_EQ(6u, StatusFor(Download("Artist\\Album", "new.mp3")));
    EXPECT_TRUE(h.log.Contains("No DL directory!"));
}

TEST_F(NodeConnFilesTest, UploadOfAnUnknownFileIsABadFile) {
    // Makes cfID 5 known to the fake scanner. cfID 9 is never made known, which gives code 1.
    FakeMusicFile file(5, h.scanner);
    msg::Transfer upload = Download("", "");
    upload.client = false;
    upload.cfID = 9;
    EXPECT_EQ(1u, StatusFor(upload));
    // A known file that does not read is refused by the transfer's start.
    upload.cfID = 5;
    EXPECT_EQ(12u, StatusFor(upload));
}

TEST_F(NodeConnFilesTest, FinishedTransferStatusWaitsForAConnectedSession) {
    // Taken down first: the status of a transfer that ends meanwhile waits.
    h.server.CloseConnection();
    ASSERT_TRUE(h.PumpUntil([&] { return h.link->GetState() != NC_CONNECTED; }));
    auto finished = std::make_unique<ScriptedTransfer>(21, RECV, 1, true, 14);
    // The raw pointer is taken before ownership moves to the link. It stays usable only while the
    // link still holds the transfer, which ends once the status has gone out.
    ScriptedTransfer* transfer = finished.get();
    h.link->AddTransfer(std::move(finished));
    h.link->Tick(h.scanner);
    EXPECT_EQ(0, transfer->closes);
    // Sixty seconds lets the link connect again. Only then does the waiting status (result 14,
    // word0 21) go out and the transfer leave the link.
    h.AdvanceSecs(60);
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.HasReceived(ClientMsg::MSG_TRANSFER_STATUS); }));
    std::optional<ReceivedMessage> status = h.server.PopNextOf(ClientMsg::MSG_TRANSFER_STATUS);
    ASSERT_TRUE(status && status->As<msg::TransferStatus>());
    EXPECT_EQ(14u, status->As<msg::TransferStatus>()->code);
    EXPECT_EQ(21u, status->As<msg::TransferStatus>()->id.word0);
    EXPECT_EQ(0, h.link->GetNumTransfers());
}

TEST_F(NodeConnFilesTest, RunningTransfersAreReportedAndCanBeAborted) {
    h.link->AddTransfer(std::make_unique<ScriptedTransfer>(31, SEND, 1, false, 0));
    EXPECT_EQ(1, h.link->GetNumTransfers());
    Send(msg::StatusRequest{});
    std::optional<ReceivedMessage> status = h.server.PopNextOf(ClientMsg::MSG_STATUS);
    ASSERT_TRUE(status && status->As<msg::Status>());
    ASSERT_EQ(1u, status->As<msg::Status>()->transfers.size());
    EXPECT_EQ(31u, status->As<msg::Status>()->transfers[0].id.word0);
    EXPECT_EQ(1000u, status->As<msg::Status>()->transfers[0].rate);
    EXPECT_EQ(5000u, status->As<msg::Status>()->transfers[0].done);

    // word0 99 matches no transfer, so the one transfer stays.
    Send(With<msg::AbortTransfer>([](msg::AbortTransfer& m) { m.id = {99, 2, 3, 4}; }));
    EXPECT_EQ(1, h.link->GetNumTransfers());
    Send(With<msg::AbortTransfer>([](msg::AbortTransfer& m) { m.id = {31, 2, 3, 4}; }));
    EXPECT_EQ(0, h.link->GetNumTransfers());
    std::optional<ReceivedMessage> aborted = h.server.PopNextOf(ClientMsg::MSG_TRANSFER_STATUS);
    ASSERT_TRUE(aborted && aborted->As<msg::TransferStatus>());
    EXPECT_EQ(8u, aborted->As<msg::TransferStatus>()->code);
}

TEST_F(NodeConnFilesTest, TemporaryFilesOfTheTransferGoUnlessARunningTransferWritesThem) {
    const std::string tmp = h.dir.File("cache/Melvane/tmp");
    fs::create_directories(tmp);
    for (const char* name :
         {"mv-5-100.temp", "mv-5-200.temp", "mv-6-100.temp", "mv-5-100.part", "other.temp"})
        WriteFileText(tmp + "/" + name, "x");
    // A running transfer with word0 5 and fileSetID 200; its file mv-5-200.temp must survive the
    // delete.
    h.link->AddTransfer(std::make_unique<ScriptedTransfer>(5, RECV, 200, false, 0));
    Send(With<msg::DeleteTempFile>([](msg::DeleteTempFile& m) {
        m.id = {5, 2, 3, 4};
        // The name in the message climbs out of the folder, and the expected results show it
        // decides nothing. Only the .temp file of word0 5 that no running transfer uses goes;
        // other ids, other extensions and other names all stay.
        m.fileName = "../../etc/passwd";
    }));
    std::optional<ReceivedMessage> reply = h.server.PopNextOf(ClientMsg::MSG_TEMP_FILE_DELETED);
    ASSERT_TRUE(reply && reply->As<msg::TempFileDeleted>());
    EXPECT_EQ(5u, reply->As<msg::TempFileDeleted>()->id.word0);
    EXPECT_FALSE(fs::exists(tmp + "/mv-5-100.temp"));
    EXPECT_TRUE(fs::exists(tmp + "/mv-5-200.temp"));
    EXPECT_TRUE(fs::exists(tmp + "/mv-6-100.temp"));
    EXPECT_TRUE(fs::exists(tmp + "/mv-5-100.part"));
    EXPECT_TRUE(fs::exists(tmp + "/other.temp"));
}

TEST_F(NodeConnFilesTest, SavedPlaylistIsAnM3uInThePlaylistsFolder) {
    Send(With<msg::SavePlaylist>([](msg::SavePlaylist& m) {
        m.title = "Road";
        m.songIDs = {1234, 5678};
        // cfID 7 is not known to the scanner yet, so the file has entries for the two song IDs
        // only, two lines each, with CRLF line ends.
        m.cfIDs = {7};
    }));
    const std::string file = h.dir.File("dl/Melvane Playlists/Road.m3u");
    EXPECT_EQ("#EXTM3U\r\n#MVNAME:Road\r\n#MVINF:1234\r\n#EXTINF:0,\r\n#MVINF:5678\r\n#EXTINF:0,\r\n",
              ReadFileText(file));
    EXPECT_EQ(std::vector<std::wstring>({Utf8ToWide(file)}), h.scanner.singleScans);
    ASSERT_EQ(1, h.owner.ui.Count("PlaylistSaved"));
    EXPECT_EQ(Utf8ToWide(file), h.owner.ui.Calls().back().text);

    // The same title without overwrite keeps Road.m3u and saves under Road-2.m3u.
    Send(With<msg::SavePlaylist>([](msg::SavePlaylist& m) { m.title = "Road"; }));
    EXPECT_TRUE(fs::exists(h.dir.File("dl/Melvane Playlists/Road-2.m3u")));
    Send(With<msg::SavePlaylist>([](msg::SavePlaylist& m) {
        m.title = "Road";
        m.overwrite = true;
    }));
    EXPECT_EQ("#EXTM3U\r\n#MVNAME:Road\r\n", ReadFileText(file));

    // A known track whose row the database does not give now: the file is
    // not written with the track's entry left without its path.
    FakeMusicFile track(7, h.scanner);
    track.dbFails = true;
    Send(With<msg::SavePlaylist>([](msg::SavePlaylist& m) {
        m.title = "Road";
        m.songIDs = {1234};
        m.cfIDs = {7};
        m.overwrite = true;
    }));
    EXPECT_EQ("#EXTM3U\r\n#MVNAME:Road\r\n", ReadFileText(file));
    // Only the first three saves were reported; the failed one adds no notice.
    EXPECT_EQ(3, h.owner.ui.Count("PlaylistSaved"));

    Send(msg::DeletePlaylist{.title = "Road"});
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(1, h.owner.ui.Count("PlaylistDeleted"));
    EXPECT_EQ(L"Road", h.owner.ui.Calls().back().text);
}

TEST_F(NodeConnFilesTest, PlaylistTitlesNeverNameAFileOutsideTheFolder) {
    WriteFileText(h.dir.File("dl/victim.m3u"), "keep");
    WriteFileText(h.dir.File("victim2.m3u"), "keep");
    // A long title names the same cut file on save and on delete.
    const std::string longTitle = "../" + std::string(250, 'L');
    for (const std::string& title :
         {std::string("../../evil"), std::string("..\\..\\evil2"), std::string("/etc/evil3"),
          std::string("a\r\n/x\xc2\x85"), std::string(".."), std::string("."), std::string("sub/../../x"),
          std::string(), longTitle})
        Send(With<msg::SavePlaylist>([&](msg::SavePlaylist& m) {
            m.title = title;
            m.songIDs = {1};
        }));
    // Nine titles give six files: "..", "." and the empty title are refused, since every other
    // title's mapped name appears below.
    EXPECT_EQ(6, h.owner.ui.Count("PlaylistSaved"));
    EXPECT_TRUE(fs::exists(h.dir.File("dl/Melvane Playlists/.._" + std::string(197, 'L') + ".m3u")));
    for (const std::string& title : {std::string("../victim"), std::string("../../victim2"),
                                     std::string(".."), std::string("/etc/passwd"), std::string(), longTitle})
        Send(msg::DeletePlaylist{.title = title});
    // There are four notices although only the long title's file existed, so a notice does not
    // mean a file was found; both victims survive.
    EXPECT_EQ(4, h.owner.ui.Count("PlaylistDeleted"));
    // Slashes, backslashes, CR and LF each become '_' in file names, and the title's trailing
    // two-byte sequence becomes a single '_'.
    EXPECT_EQ(std::vector<std::string>(
                  {"dl/Melvane Playlists/.._.._evil.m3u", "dl/Melvane Playlists/.._.._evil2.m3u",
                   "dl/Melvane Playlists/_etc_evil3.m3u", "dl/Melvane Playlists/a___x_.m3u",
                   "dl/Melvane Playlists/sub_.._.._x.m3u", "dl/victim.m3u", "victim2.m3u"}),
              AllFiles());
    // The title inside the file is the server's own.
    EXPECT_EQ("#EXTM3U\r\n#MVNAME:../../evil\r\n#MVINF:1\r\n#EXTINF:0,\r\n",
              ReadFileText(h.dir.File("dl/Melvane Playlists/.._.._evil.m3u")));
    // Line breaks and other control characters in a title become blanks: they
    // would otherwise write lines of their own, such as a track path.
    EXPECT_EQ("#EXTM3U\r\n#MVNAME:a  /x \r\n#MVINF:1\r\n#EXTINF:0,\r\n",
              ReadFileText(h.dir.File("dl/Melvane Playlists/a___x_.m3u")));
    EXPECT_EQ(NC_CONNECTED, h.link->GetState());
}
