/*
 * Exercises Playlist over M3U text: reading it into entries, saving the dialect this program
 * writes, guarding file names, filling a waiting entry and rewriting its file when the song
 * arrives, and reading save messages and writing the new-file record. Describe turns entries into
 * "path|song id|seconds|title" strings so a whole playlist compares in one assertion.
 * LookupScanner answers scanner lookups from maps a test fills, and SavedAfterRead lets another
 * program's save land between a rewrite's read and the rest of that rewrite. ManualClock sets the
 * time the rest check uses, so most rewrite tests start kRestedMillis ahead and rewrite at once.
 */
#include "client/library/Playlist.h"
#include "client/library/FileScanner.h"
#include "client/server/NodeConn.h"
#include "include/fs/PathUtil.h"
#include "include/io/Buf.h"
#include "include/text/Utf8.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/UniqueFd.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/DeathTestDir.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/testserver/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <utility>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr wchar_t kListPath[] = L"/pl/x.m3u";
// How far ahead of the files written so far a clock is for them to be at
// rest, with time to spare for a slow run.
constexpr int64_t kRestedMillis = (Playlist::kRestSeconds + 10) * 1000;

// "path|song id|seconds|title" of each entry.
std::vector<std::string> Describe(const Playlist& playlist) {
    // An entry known only by song id shows an empty path, and an unknown id or length shows 0, as
    // in "|5678|0|".
    std::vector<std::string> out;
    for (const PlaylistEntry& e : playlist.GetEntries())
        out.push_back(WideToUtf8(e.GetPath()) + "|" + std::to_string(e.GetSongId()) + "|" +
                      std::to_string(e.GetSeconds()) + "|" + WideToUtf8(e.GetTitle()));
    return out;
}

std::string Lines(const std::vector<std::string>& lines) {
    // Each line ends with CR LF, the ending the saved files use.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// `count` tracks known only by song id, from 1.
std::string SongIdLines(int count) {
    // Each #MVINF line alone makes one entry, so SongIdLines(3) gives entries with song ids 1, 2
    // and 3.
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "#MVINF:" + std::to_string(i) + "\r\n";
    return text;
}

// `bytes` bytes of blank lines, none longer than the reader takes.
std::string BlankLines(size_t bytes) {
    std::string text;
    // With L = kMaxLineBytes, bytes L-1, 2L-1 and so on are newlines, so each line is L-1 blanks
    // plus its line feed; the last line may be shorter and lack its line feed.
    for (size_t i = 0; i < bytes; ++i)
        text += i % Playlist::kMaxLineBytes == Playlist::kMaxLineBytes - 1 ? '\n' : ' ';
    return text;
}

// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    // Anything a rewrite leaves beside the playlist, such as a temporary file, shows up here.
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Fills song 700 of the playlist p.m3u in `dir` in a process whose files may
// not grow past 100 bytes, as on a full disk: 0 when the rewrite failed and
// its caller said so.
int FillUnderSizeLimit(const std::string& dir) {
    // Ignoring SIGXFSZ makes a write past the file size limit fail with an error instead of ending
    // the process; the limit is set only in the child process EXPECT_EXIT runs this in.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    CapturedLog log;
    // A clock this far ahead of the file's time counts the file as at rest, so the rewrite is
    // tried at once rather than put off.
    ManualClock clock(SystemWallMillis() + kRestedMillis);
    Playlist playlist;
    // Distinct codes 2, 3 and 4 tell from the exit status alone which step went wrong.
    if (!playlist.LoadPlaylist(Utf8ToWide(dir), L"p.m3u") || !playlist.CanRewrite())
        return 2;
    // The entry is filled in memory, so the count is 1 though the rewrite fails: the 47-byte
    // playlist would grow past 100 bytes with the 207-character path.
    if (playlist.FillEntriesForSong(700, L"/m/" + std::wstring(200, L'a') + L".mp3", L"a", 1) != 1)
        return 3;
    return log.Contains("(ERR): Could not rewrite playlist") ? 0 : 4;
}

// A playlist whose file another program saves just after a rewrite read it.
class SavedAfterRead final : public Playlist {
  public:
    std::function<void()> save;

  protected:
    // The real read runs first and the hook right after, so the save lands after the read and
    // before the rest of the rewrite; std::exchange clears save before calling it, so a second
    // read, when the rewrite is made again, saves nothing.
    int ReadForRewrite(std::string& text, bool& whole, struct stat& record) override {
        const int error = Playlist::ReadForRewrite(text, whole, record);
        if (save)
            std::exchange(save, nullptr)();
        return error;
    }
};

// A scanner whose lookups a test fills; it records the waiting song ids.
class LookupScanner final : public FileScanner {
  public:
    LookupScanner() : FileScanner(nullptr) {}
    uint32_t GetCfIdForPath(const std::wstring& path) override {
        auto it = cfIds.find(path);
        return it == cfIds.end() ? 0 : it->second;
    }
    // A cfID without a mapping gives song id 0 and false; one mapped to 0 gives 0 and true, which
    // the matching test uses for songs not yet identified.
    bool GetSongIdForCfId(uint32_t cfID, uint32_t& songId) override {
        auto it = songIds.find(cfID);
        songId = it == songIds.end() ? 0 : it->second;
        return it != songIds.end();
    }
    bool GetFileInfoByCfId(uint32_t cfID, SongFileInfo& info, bool* failed) override {
        return Find(byCfId, cfID, info, failed);
    }
    bool GetSongFileBySongId(uint32_t songId, SongFileInfo& info, bool* failed) override {
        return Find(bySongId, songId, info, failed);
    }
    // The set keeps song ids only and is shared by every playlist registered here, so two
    // playlists waiting on one id share one element.
    void AddWaitingPlaylist(Playlist*, uint32_t songId) override { waiting.insert(songId); }
    void RemoveWaitingPlaylist(Playlist*, uint32_t songId) override { waiting.erase(songId); }

    std::map<std::wstring, uint32_t> cfIds;
    std::map<uint32_t, uint32_t> songIds;
    std::map<uint32_t, SongFileInfo> byCfId, bySongId;
    std::set<uint32_t> waiting;

  private:
    static bool Find(const std::map<uint32_t, SongFileInfo>& map, uint32_t key, SongFileInfo& info,
                     bool* failed) {
        // failed is always cleared, so these lookups never report a failed read; info is filled
        // only on a hit.
        if (failed)
            *failed = false;
        auto it = map.find(key);
        if (it != map.end())
            info = it->second;
        return it != map.end();
    }
};

} // namespace

TEST(PlaylistTest, M3uTextIsReadAsItsEntries) {
    // Over 1100 bytes, past the reader's line limit.
    const std::string longLine = "/music/" + std::string(1100, 'a') + ",b.mp3";
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::wstring title;
        std::vector<std::string> entries;
        bool canRewrite;
    };
    // Relative paths resolve against /pl, the folder of kListPath, and song ids above 4294967295
    // are held at that value. A file cannot be rewritten when a line is skipped or dropped, the
    // name line is missing or not UTF-8, a path is relative or not UTF-8, or a byte-order mark
    // leads. The header's letter case, clamped song ids, a negative or empty length and control
    // characters in titles do not stop a rewrite.
    const std::vector<Case> cases = {
        {"the header in small letters",
         "#extm3u\n#MVNAME:Road\n/m/a.mp3\n",
         true,
         L"Road",
         {"/m/a.mp3|0|0|"},
         true},
        {"a blank first line", "\n#EXTM3U\n#MVNAME:Road\n", false, L"", {}, false},
        {"an empty file", "", false, L"", {}, false},
        {"no name line: the second line is the first track",
         Lines({"#EXTM3U", "/m/a.mp3", "/m/b.mp3"}),
         true,
         L"Unknown Playlist",
         {"/m/a.mp3|0|0|", "/m/b.mp3|0|0|"},
         false},
        {"an #MVINF ends the length and title before it",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:0", "#EXTINF:5,Gone", "#MVINF:7", "/m/b.mp3"}),
         true,
         L"Road",
         {"/m/b.mp3|7|0|"},
         false},
        {"song ids without paths, info with commas and colons, relative paths",
         Lines({"#EXTM3U", "#MVNAME: Road ", "#MVINF:1234", "#EXTINF:215,First, song: one", "sub/a.mp3",
                "#MVINF:5678", "#EXTINF:0,", "", "#MVINF:9", "#EXTINF:-3,Nine", "#comment", "/abs/b.mp3",
                "#MVINF:10"}),
         true,
         L"Road",
         {"/pl/sub/a.mp3|1234|215|First, song: one", "|5678|0|", "/abs/b.mp3|9|0|Nine", "|10|0|"},
         false},
        {"song ids are unsigned 32-bit numbers, held to that range",
         Lines(
             {"#EXTM3U", "#MVNAME:Big", "#MVINF:4000000000", "#MVINF:99999999999", "#MVINF:-5", "/m/a.mp3"}),
         true,
         L"Big",
         {"|4000000000|0|", "|4294967295|0|", "/m/a.mp3|0|0|"},
         true},
        {"a line longer than the limit is skipped whole",
         Lines({"#EXTM3U", "#MVNAME:Road", "#EXTINF:1,One", longLine, "/m/c.mp3"}),
         true,
         L"Road",
         {"/m/c.mp3|0|1|One"},
         false},
        {"a path holding a line break is skipped",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:4", "/m/a\rb.mp3", "/m/c.mp3"}),
         true,
         L"Road",
         {"/m/c.mp3|0|0|"},
         false},
        {"control characters in titles read as blanks",
         Lines({"#EXTM3U",
                "#MVNAME:Ro\x01"
                "ad",
                "#EXTINF:2,One\rTwo\x7F", "/m/a.mp3"}),
         true,
         L"Ro ad",
         {"/m/a.mp3|0|2|One Two"},
         true},
        {"an overlong name line names nothing",
         Lines({"#EXTM3U", "#MVNAME:" + std::string(1100, 'n'), "/m/a.mp3"}),
         true,
         L"Unknown Playlist",
         {"/m/a.mp3|0|0|"},
         false},
        // Written back, each byte that is not UTF-8 becomes U+FFFD: three
        // bytes that name no file, and a line past the limit.
        {"a name line that is not UTF-8",
         Lines({"#EXTM3U", "#MVNAME:" + std::string(407, '\xE9'), "/m/a.mp3"}),
         true,
         Utf8ToWide(std::string(407, '\xE9')),
         {"/m/a.mp3|0|0|"},
         false},
        {"a path line that is not UTF-8",
         Lines({"#EXTM3U", "#MVNAME:Road", "/m/caf\xE9.mp3"}),
         true,
         L"Road",
         {"/m/caf\xEF\xBF\xBD.mp3|0|0|"},
         false},
        {"an entry title that would grow past the line limit",
         Lines({"#EXTM3U", "#MVNAME:Road", "#EXTINF:1," + std::string(400, '\xE9'), "/m/a.mp3"}),
         true,
         L"Road",
         {"/m/a.mp3|0|1|" + WideToUtf8(std::wstring(400, kReplacementChar))},
         false},
        {"a negative length is an unknown one",
         Lines({"#EXTM3U", "#MVNAME:Road", "#EXTINF:-1,Title", "/m/a.mp3"}),
         true,
         L"Road",
         {"/m/a.mp3|0|0|Title"},
         true},
        {"an empty length before the title",
         Lines({"#EXTM3U", "#MVNAME:Road", "#EXTINF:,Halo, live: 2001", "/m/a.mp3"}),
         true,
         L"Road",
         {"/m/a.mp3|0|0|Halo, live: 2001"},
         true},
        {"an #EXTINF behind an entry known by song id and its own #EXTINF starts the next entry",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,", "#EXTINF:231,Halo",
                "/media/usb/halo.mp3"}),
         true,
         L"Road",
         {"|700|0|", "/media/usb/halo.mp3|0|231|Halo"},
         true},
        {"a byte-order mark before the header",
         "\xEF\xBB\xBF" + Lines({"#EXTM3U", "#MVNAME:Road", "/m/a.mp3"}),
         true,
         L"Road",
         {"/m/a.mp3|0|0|"},
         false},
        {"a byte-order mark without the header", "\xEF\xBB\xBF" + Lines({"/m/a.mp3"}), false, L"", {}, false},
    };
    CapturedLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playlist playlist;
        ASSERT_EQ(c.loads, playlist.LoadFromText(kListPath, c.text));
        if (!c.loads)
            continue;
        EXPECT_EQ(c.title, playlist.GetTitle());
        EXPECT_EQ(c.entries, Describe(playlist));
        EXPECT_EQ(c.canRewrite, playlist.CanRewrite());
    }
}

TEST(PlaylistTest, AtMostOneHundredEntriesAreRead) {
    struct Case {
        int tracks;
        std::string tail;
        size_t entries;
        bool canRewrite;
    };
    // 100 song ids plus blank lines are all kept and stay rewritable; a 101st id is dropped and
    // the file can no longer be rewritten. A path after the 100th id completes that entry rather
    // than adding one, so 100 entries remain, and only a second path past it is a dropped entry.
    const std::vector<Case> cases = {
        {100, "\r\n\r\n", 100, true},
        {101, "", 100, false},
        {150, "", 100, false},
        {100, "/m/last.mp3\r\n", 100, true},
        {100, "/m/last.mp3\r\n/m/more.mp3\r\n", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        Playlist playlist;
        ASSERT_TRUE(
            playlist.LoadFromText(kListPath, "#EXTM3U\r\n#MVNAME:Big\r\n" + SongIdLines(c.tracks) + c.tail));
        ASSERT_EQ(c.entries, playlist.GetEntries().size());
        // In every case the last entry kept is song 100, so only the extra lines are cut.
        EXPECT_EQ(100u, playlist.GetEntries().back().GetSongId());
        EXPECT_EQ(c.canRewrite, playlist.CanRewrite());
    }

    // A file is read as far as the byte limit, to its last whole line there,
    // and is then not its program's to rewrite.
    TempDir dir;
    const std::string head = "#EXTM3U\r\n#MVNAME:Big\r\n" + SongIdLines(2);
    // Head plus newlines fill kMaxFileBytes - 2 bytes, so "#MVINF:3\r\n" starts two bytes before
    // the limit and only its first two bytes are read; that cut line is dropped, leaving songs 1
    // and 2.
    std::string text = head + std::string(Playlist::kMaxFileBytes - head.size() - 2, '\n') + "#MVINF:3\r\n";
    WriteFileText(dir.File("big.m3u"), text);
    Playlist playlist;
    ASSERT_TRUE(playlist.LoadPlaylist(dir.WPath(), L"big.m3u"));
    EXPECT_EQ((std::vector<std::string>{"|1|0|", "|2|0|"}), Describe(playlist));
    EXPECT_FALSE(playlist.CanRewrite());
    // GetSize is the size of the whole file, not of the part read.
    EXPECT_EQ(text.size(), playlist.GetSize());
}

TEST(PlaylistTest, SavedFileIsTheSevenLineDialectAndReadsBack) {
    TempDir dir;
    const std::wstring track = dir.WFile("First song.mp3");
    // The track exists on disk, so the reloaded entry reports it present; the entry known only by
    // song id has no path and does not.
    WriteFileText(dir.File("First song.mp3"), "x");
    Playlist saved;
    saved.SetTitle(L"Road");
    saved.AddEntry(track, 1234, 0, 215, L"First song");
    saved.AddEntry(L"", 5678, 0, 0, L"");
    // Without overwrite the file takes the title's name, Road.m3u, which is free.
    ASSERT_TRUE(saved.SaveInDirectory(dir.WPath(), false));
    const std::string file = dir.File("Road.m3u");
    // The second entry, having no path, writes only its #MVINF and an #EXTINF with length 0 and an
    // empty title.
    EXPECT_EQ(Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:1234", "#EXTINF:215,First song",
                     dir.File("First song.mp3"), "#MVINF:5678", "#EXTINF:0,"}),
              ReadFileText(file));
    EXPECT_EQ(fs::file_size(file), saved.GetSize());

    Playlist read;
    ASSERT_TRUE(read.LoadPlaylist(dir.WPath(), L"Road.m3u"));
    EXPECT_EQ(L"Road", read.GetTitle());
    EXPECT_EQ(Describe(saved), Describe(read));
    EXPECT_TRUE(read.GetEntries()[0].GetExists());
    EXPECT_FALSE(read.GetEntries()[1].GetExists());
    EXPECT_EQ(saved.GetSize(), read.GetSize());
    // The saved object took the size and time of the file it wrote, so a fresh load of that file
    // agrees with it.
    EXPECT_EQ(saved.GetLastModDate(), read.GetLastModDate());

    // Line breaks in a title become blanks; a path holding one is left out.
    Playlist broken;
    broken.SetTitle(L"Broken");
    broken.AddEntry(L"/m/a\nb.mp3", 9, 0, 1, L"a\r\nb");
    ASSERT_TRUE(broken.SaveInDirectory(dir.WPath(), false));
    // The path line is left out but its #MVINF and #EXTINF stay; CR and LF each became one blank,
    // giving two.
    EXPECT_EQ(Lines({"#EXTM3U", "#MVNAME:Broken", "#MVINF:9", "#EXTINF:1,a  b"}),
              ReadFileText(dir.File("Broken.m3u")));

    // Whatever this program writes reads back as written, and can be
    // rewritten.
    struct Written {
        std::wstring path;
        uint32_t songId;
        int32_t seconds;
        std::wstring title;
    };
    // Titles with a colon, an entry with song id 0, one without a path, and paths ending in a
    // blank or a tab.
    const std::vector<std::pair<std::wstring, std::vector<Written>>> playlists = {
        {L"Road: the B-sides", {{L"/m/a.mp3", 1, 215, L"A"}}},
        {L"Length only", {{L"/m/b.mp3", 0, 215, L""}, {L"", 2, 215, L""}}},
        {L"Blank ends", {{L"/m/c.mp3 ", 3, 1, L"c"}, {L"/m/d.mp3\t", 0, 2, L"d"}}},
    };
    for (const auto& [title, entries] : playlists) {
        SCOPED_TRACE(WideToUtf8(title));
        Playlist playlist;
        playlist.SetTitle(title);
        for (const Written& entry : entries)
            playlist.AddEntry(entry.path, entry.songId, 0, entry.seconds, entry.title);
        ASSERT_TRUE(playlist.SaveInDirectory(dir.WPath(), false));
        std::wstring folder, name;
        // The file name is the one the save chose, read back from GetPath.
        ASSERT_TRUE(SplitPath(playlist.GetPath(), folder, name));
        Playlist back;
        ASSERT_TRUE(back.LoadPlaylist(dir.WPath(), name));
        EXPECT_EQ(title, back.GetTitle());
        EXPECT_EQ(Describe(playlist), Describe(back));
        EXPECT_TRUE(back.CanRewrite());
    }
}

TEST(PlaylistTest, SaveInDirectoryNeverReplacesAnotherFileNorFollowsALink) {
    struct Case {
        const char* name;
        std::wstring title;
        bool overwrite;
        bool saves;
        std::string written; // the file that holds the playlist
    };
    const std::string cut(200, 'x');
    // Each case starts from a folder where Mix.m3u and Mix-2.m3u are taken, Link.m3u links to
    // target, Dangling.m3u links to a missing name and Folder.m3u is a folder. Without overwrite a
    // taken name, link or not, moves the save to the next free number, so Mix gets -3 and each
    // link -2. With overwrite a regular file is replaced, but a link or folder fails the save. A
    // 203-byte title is cut to 200 bytes.
    const std::vector<Case> cases = {
        {"next free number", L"Mix", false, true, "Mix-3.m3u"},
        {"overwrite the first name", L"Mix", true, true, "Mix.m3u"},
        {"a link is passed over", L"Link", false, true, "Link-2.m3u"},
        {"a link is never written through", L"Link", true, false, ""},
        {"a dangling link is passed over", L"Dangling", false, true, "Dangling-2.m3u"},
        {"a folder is never written", L"Folder", true, false, ""},
        {"a long title is cut to a name of 200 bytes", Utf8ToWide(cut + "yyy"), false, true, cut + ".m3u"},
    };
    CapturedLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileText(dir.File("Mix.m3u"), "keep");
        WriteFileText(dir.File("Mix-2.m3u"), "keep");
        WriteFileText(dir.File("target"), "keep");
        fs::create_symlink(dir.File("target"), dir.File("Link.m3u"));
        fs::create_symlink(dir.File("missing"), dir.File("Dangling.m3u"));
        fs::create_directory(dir.File("Folder.m3u"));

        Playlist playlist;
        playlist.SetTitle(c.title);
        EXPECT_EQ(c.saves, playlist.SaveInDirectory(dir.WPath(), c.overwrite));
        // The link's target and the missing name stay as they were in every case.
        EXPECT_EQ("keep", ReadFileText(dir.File("target")));
        EXPECT_FALSE(fs::exists(dir.File("missing")));
        if (!c.saves)
            continue;
        EXPECT_EQ(dir.WFile(c.written), playlist.GetPath());
        // A playlist with no entries is saved as its header and name line only.
        EXPECT_EQ("#EXTM3U\r\n#MVNAME:" + WideToUtf8(c.title) + "\r\n", ReadFileText(dir.File(c.written)));
        if (c.written != "Mix.m3u") {
            EXPECT_EQ("keep", ReadFileText(dir.File("Mix.m3u")));
        }
        EXPECT_EQ("keep", ReadFileText(dir.File("Mix-2.m3u")));
    }
}

TEST(PlaylistTest, TitlesBecomeOneSafeFileNameComponent) {
    const std::string multibyte = std::string(199, 'a') + "\xc3\xa9"; // 201 bytes, 'é' last
    // Slashes and backslashes each become an underscore, as do NUL, CR, LF and U+0085; dots alone
    // are kept, so "../../up" no longer climbs a folder. The 201-byte title would be cut at 200
    // bytes, inside its last two-byte character, so that whole character goes and 199 bytes
    // remain.
    const std::vector<std::pair<std::wstring, std::wstring>> named = {
        {L"Road Trip", L"Road Trip"},
        {L"../../up", L".._.._up"},
        {L"a\\b/c", L"a_b_c"},
        {std::wstring(L"n\0l\r\n\x85", 6), L"n_l___"},
        {L"...", L"..."},
        {Utf8ToWide(multibyte), Utf8ToWide(std::string(199, 'a'))},
    };
    for (const auto& [title, expected] : named) {
        std::wstring base;
        ASSERT_TRUE(Playlist::FileBaseForTitle(title, base)) << WideToUtf8(title);
        EXPECT_EQ(expected, base);
    }
    // Empty, "." and ".." are refused, and base keeps what it held.
    for (const std::wstring& title : {std::wstring(), std::wstring(L"."), std::wstring(L"..")}) {
        std::wstring base = L"unchanged";
        EXPECT_FALSE(Playlist::FileBaseForTitle(title, base)) << WideToUtf8(title);
        EXPECT_EQ(L"unchanged", base);
    }
    // A name that would leave the folder is refused.
    EXPECT_FALSE(Playlist::DeletePlaylistFile(L"/tmp", L"../x.m3u"));

    const std::wstring folder = L"/home/u/Melvane Playlists";
    EXPECT_TRUE(Playlist::IsInPlaylistsFolder(folder + L"/", folder));
    EXPECT_TRUE(Playlist::IsInPlaylistsFolder(folder + L"/sub/", folder));
    // A sibling whose name merely starts with the folder's name is not inside it: the match must
    // end at a separator.
    EXPECT_FALSE(Playlist::IsInPlaylistsFolder(L"/home/u/Melvane Playlists Old/", folder));
    EXPECT_FALSE(Playlist::IsInPlaylistsFolder(L"/home/u/", folder));
}

TEST(PlaylistTest, ArrivingSongRewritesOnlyWholeFilesOfOurOwn) {
    struct Case {
        const char* name;
        std::string text;
        const char* rewrittenTitle; // null: the file stays as it is
        std::wstring songTitle = L"seven";
        // Written to the file after it was read.
        std::string later = "";
        // The file after the rewrite, when it holds more than song 700.
        std::string rewritten = "";
        std::wstring songPath = L"/m/seven.mp3";
    };
    // The lines the filled entry for song 700 should take: its id, length 42 and title, then its
    // path.
    const std::string seven = Lines({"#MVINF:700", "#EXTINF:42,seven", "/m/seven.mp3"});
    // A file of our own whose entry for song 700 waits with length 0 and no path.
    const std::string waiting = Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,"});
    // A file is left as it was when it has no name line or a name that is not UTF-8, holds more
    // than 100 entries, an overlong or foreign line, an #EXTINF not followed by its track or a
    // relative path, or when the song's title or path cannot be written as a line, or the result
    // would pass kMaxFileBytes. Lines outside the filled entry keep their bytes, line ends
    // included.
    const std::vector<Case> cases = {
        {"our own file", Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,"}), "Road"},
        {"no name line", Lines({"#EXTM3U", "", "#MVINF:700", "#EXTINF:0,"}), nullptr},
        {"more than the entry limit", "#EXTM3U\r\n#MVNAME:Big\r\n#MVINF:700\r\n" + SongIdLines(120), nullptr},
        {"an overlong line", Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", std::string(2000, 'z')}),
         nullptr},
        {"a line of another dialect", Lines({"#EXTM3U", "#MVNAME:Road", "#EXTGENRE:Jazz", "#MVINF:700"}),
         nullptr},
        {"an #EXTINF no entry takes",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#MVINF:0", "#EXTINF:9,Nine"}), nullptr},
        {"an #EXTINF left without its track at the end",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:8,Eight", "#EXTINF:9,Nine"}), nullptr},
        {"a relative path", Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#MVINF:1", "near.mp3"}),
         nullptr},
        {"a colon in the name", Lines({"#EXTM3U", "#MVNAME:Road:Trip", "#MVINF:700", "#EXTINF:0,"}),
         "Road:Trip"},
        {"a name that is not UTF-8", Lines({"#EXTM3U", "#MVNAME:Caf\xE9", "#MVINF:700", "#EXTINF:0,"}),
         nullptr},
        // The song's title would make a line the reader skips.
        {"a song title too long for a line", Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,"}),
         nullptr, std::wstring(1100, L't')},
        // Every line but those of the entry filled in keeps its bytes.
        {"a track appended behind the waiting entry",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,", "#EXTINF:231,Halo",
                "/media/usb/halo.mp3"}),
         "Road", L"seven", "",
         Lines({"#EXTM3U", "#MVNAME:Road"}) + seven + Lines({"#EXTINF:231,Halo", "/media/usb/halo.mp3"})},
        {"a title that is not UTF-8 and one behind an empty length",
         Lines({"#EXTM3U", "#MVNAME:Road", "#EXTINF:200,Chanson d'\xE9t\xE9", "/m/chanson.mp3",
                "#EXTINF:,Halo", "/m/halo.mp3", "#MVINF:700", "#EXTINF:0,"}),
         "Road", L"seven", "",
         Lines({"#EXTM3U", "#MVNAME:Road", "#EXTINF:200,Chanson d'\xE9t\xE9", "/m/chanson.mp3",
                "#EXTINF:,Halo", "/m/halo.mp3"}) +
             seven},
        {"line ends, blanks and lengths as another editor left them",
         "#EXTM3U\n#MVNAME: Road \n\n#MVINF:700\n#EXTINF:0,\n\n#MVINF:9\n#EXTINF:-1, Nine\n/m/nine.mp3",
         "Road", L"seven", "",
         "#EXTM3U\n#MVNAME: Road \n\n" + seven + "\n#MVINF:9\n#EXTINF:-1, Nine\n/m/nine.mp3"},
        // The file is read again before it is replaced.
        {"a track added since the file was read",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,"}), "Road", L"seven",
         Lines({"#EXTINF:5,New", "/m/new.mp3"}),
         Lines({"#EXTM3U", "#MVNAME:Road"}) + seven + Lines({"#EXTINF:5,New", "/m/new.mp3"})},
        {"a line added since that this program does not write",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,"}), nullptr, L"seven",
         Lines({"#EXTGENRE:Jazz"})},
        // Written without its path, the entry would take the track after it
        // for its own.
        {"a song path holding a line feed",
         Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:10,Gone", "/m/gone.mp3", "/m/halo.mp3"}),
         nullptr, L"seven", "", "", L"/m/line\nfeed.mp3"},
        {"a rewrite past what is read of a file",
         waiting + BlankLines(Playlist::kMaxFileBytes - waiting.size()), nullptr},
    };
    CapturedLog log;
    // Far enough ahead that each file counts as at rest, so rewrites happen during
    // FillEntriesForSong.
    ManualClock clock(SystemWallMillis() + kRestedMillis);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileText(dir.File("p.m3u"), c.text);
        // An unusual mode, which survives only if the rewrite carries it over to the file that
        // replaces the old one.
        fs::permissions(dir.File("p.m3u"),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        Playlist playlist;
        ASSERT_TRUE(playlist.LoadPlaylist(dir.WPath(), L"p.m3u"));
        // A song no entry waits for fills nothing and leaves the file alone.
        EXPECT_EQ(0, playlist.FillEntriesForSong(800, L"/m/other.mp3", L"other", 1));
        EXPECT_EQ(c.text, ReadFileText(dir.File("p.m3u")));
        const std::string before = c.text + c.later;
        // Written after the load, as another program's save; the rewrite must read the file again
        // and work on this text.
        if (!c.later.empty())
            WriteFileText(dir.File("p.m3u"), before);

        // The entry is filled in memory in every case, whether or not the file is rewritten.
        EXPECT_EQ(1, playlist.FillEntriesForSong(700, c.songPath, c.songTitle, 42));
        auto entry = std::find_if(playlist.GetEntries().begin(), playlist.GetEntries().end(),
                                  [](const PlaylistEntry& e) { return e.GetSongId() == 700; });
        ASSERT_NE(playlist.GetEntries().end(), entry);
        EXPECT_EQ(c.songPath, entry->GetPath());
        EXPECT_TRUE(entry->GetExists());
        const std::string after = ReadFileText(dir.File("p.m3u"));
        // Cases give either the exact result or a title for a file holding only song 700; with
        // neither, the file must be as it was before the fill.
        if (!c.rewritten.empty()) {
            EXPECT_EQ(c.rewritten, after);
        } else if (c.rewrittenTitle) {
            EXPECT_EQ(Lines({"#EXTM3U", std::string("#MVNAME:") + c.rewrittenTitle}) + seven, after);
        } else {
            EXPECT_EQ(before, after);
        }
        // The playlist takes the size of its own rewrite; a file changed since
        // it was read is left for the next scan to read again.
        EXPECT_EQ(c.later.empty(), fs::file_size(dir.File("p.m3u")) == playlist.GetSize());
        // Replaced whole, the file keeps its mode and nothing is left beside it.
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::status(dir.File("p.m3u")).permissions());
        EXPECT_EQ(std::set<std::string>{"p.m3u"}, Names(dir.Path()));
    }
}

TEST(PlaylistTest, AFailedRewriteLeavesTheFileAsItWas) {
    DeathTestDir dir;
    const std::string text = Lines({"#EXTM3U", "#MVNAME:Road", "#MVINF:700", "#EXTINF:0,"});
    WriteFileText(dir.File("p.m3u"), text);
    // The rewrite, with a long path, outgrows the limit; the file does not.
    EXPECT_EXIT(std::_Exit(FillUnderSizeLimit(dir.Path())), ::testing::ExitedWithCode(0), "");
    // The failed rewrite left neither a changed file nor a temporary one.
    EXPECT_EQ(text, ReadFileText(dir.File("p.m3u")));
    EXPECT_EQ(std::set<std::string>{"p.m3u"}, Names(dir.Path()));
}

TEST(PlaylistTest, ARewriteWaitsForTheFileToRestAndKeepsWhatAnotherProgramSaved) {
    const std::string head = Lines({"#EXTM3U", "#MVNAME:Road"});
    const std::string waiting = head + Lines({"#MVINF:700", "#EXTINF:0,"});
    const std::string seven = Lines({"#MVINF:700", "#EXTINF:42,seven", "/m/seven.mp3"});
    const ArrivedSong song{700, L"/m/seven.mp3", L"seven", 42};
    CapturedLog log;

    // Another program saves the file in place and pauses halfway through a
    // path line when the song arrives: the rewrite waits until the file has
    // been at rest for a while, and then holds all that program wrote.
    {
        // A clock at the wall time makes a just-written file too recent to be at rest.
        ManualClock clock(SystemWallMillis());
        TempDir dir;
        const std::string file = dir.File("p.m3u");
        WriteFileText(file, waiting);
        Playlist playlist;
        ASSERT_TRUE(playlist.LoadPlaylist(dir.WPath(), L"p.m3u"));
        std::string tracks;
        for (int i = 1; i <= 60; ++i)
            tracks +=
                Lines({"#EXTINF:1,Track " + std::to_string(i), "/m/file-" + std::to_string(i) + ".mp3"});
        const std::string saved = waiting + tracks;
        // 5 bytes into a "/m/file-" path in the second half, so the first write stops in the
        // middle of a path line.
        const size_t half = saved.find("/m/file-", saved.size() / 2) + 5;
        // Truncating and writing through one descriptor saves in place rather than by rename.
        const platform::UniqueFd fd(platform::OpenCloexec(file, O_WRONLY | O_TRUNC));
        ASSERT_TRUE(fd.IsValid());
        ASSERT_TRUE(platform::WriteAll(fd.Get(), saved.data(), half));
        bool later = false;
        // The song is filled in memory, but the rewrite is put off, as later reports.
        EXPECT_EQ(1, playlist.FillEntriesForSong(song.songId, song.path, song.title, song.seconds, &later));
        EXPECT_TRUE(later);
        ASSERT_TRUE(platform::WriteAll(fd.Get(), saved.data() + half, saved.size() - half));
        // One second on, the file has only just changed, so the rewrite is put off again and the
        // saved text stays untouched.
        clock.Advance(1000);
        EXPECT_EQ(Playlist::RW_LATER, playlist.RewriteForSongs({song}));
        EXPECT_EQ(saved, ReadFileText(file));
        // After the rest time, the rewrite keeps all 60 tracks the other program wrote and
        // replaces only the waiting entry's lines.
        clock.Advance(kRestedMillis);
        EXPECT_EQ(Playlist::RW_DONE, playlist.RewriteForSongs({song}));
        EXPECT_EQ(head + seven + tracks, ReadFileText(file));
        Playlist back;
        ASSERT_TRUE(back.LoadPlaylist(dir.WPath(), L"p.m3u"));
        EXPECT_EQ(61u, back.GetEntries().size());
    }

    // A file whose times run ahead of the clock (another machine's share) is
    // at rest once it has been seen unchanged for the rest time.
    {
        ManualClock clock(SystemWallMillis() - 3600 * 1000);
        TempDir dir;
        const std::string file = dir.File("p.m3u");
        WriteFileText(file, waiting);
        Playlist playlist;
        ASSERT_TRUE(playlist.LoadPlaylist(dir.WPath(), L"p.m3u"));
        bool later = false;
        EXPECT_EQ(1, playlist.FillEntriesForSong(song.songId, song.path, song.title, song.seconds, &later));
        EXPECT_TRUE(later);
        clock.Advance(1000);
        EXPECT_EQ(Playlist::RW_LATER, playlist.RewriteForSongs({song}));
        clock.Advance(kRestedMillis);
        EXPECT_EQ(Playlist::RW_DONE, playlist.RewriteForSongs({song}));
        EXPECT_EQ(head + seven, ReadFileText(file));
    }

    // A save that lands between the rewrite's read and its rename is kept;
    // the rewrite is made again on what it saved, or not at all on a file
    // that went.
    const std::string old = Lines({"#EXTINF:5,Old", "/m/old.mp3"});
    // now and old have the same length, so the in-place save leaves the file's size unchanged.
    const std::string now = Lines({"#EXTINF:5,New", "/m/new.mp3"});
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> save;
        std::string after; // empty: no file
    };
    const std::vector<Case> cases = {
        {"in place, the same size", [&](const std::string& file) { WriteFileText(file, waiting + now); },
         head + seven + now},
        {"renamed onto it", [&](const std::string& file) { ReplaceFileText(file, waiting + now); },
         head + seven + now},
        {"removed", [](const std::string& file) { fs::remove(file); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rest is no reason to wait here; later is set anyway because the file changes after the
        // rewrite's read.
        ManualClock clock(SystemWallMillis() + kRestedMillis);
        TempDir dir;
        const std::string file = dir.File("p.m3u");
        WriteFileText(file, waiting + old);
        SavedAfterRead playlist;
        ASSERT_TRUE(playlist.LoadPlaylist(dir.WPath(), L"p.m3u"));
        playlist.save = [&] { c.save(file); };
        bool later = false;
        EXPECT_EQ(1, playlist.FillEntriesForSong(song.songId, song.path, song.title, song.seconds, &later));
        EXPECT_TRUE(later);
        // After the fill the file holds the other program's save, or is gone.
        EXPECT_EQ(c.after.empty() ? "" : waiting + now, ReadFileText(file));
        // The next rewrite works on the saved text, or for a removed file reports done without
        // writing a new one.
        EXPECT_EQ(Playlist::RW_DONE, playlist.RewriteForSongs({song}));
        EXPECT_EQ(c.after, ReadFileText(file));
        EXPECT_EQ(!c.after.empty(), fs::exists(file));
        EXPECT_EQ(c.after.empty() ? std::set<std::string>{} : std::set<std::string>{"p.m3u"},
                  Names(dir.Path()));
    }
}

TEST(PlaylistTest, EntriesResolveMatchAndWaitThroughTheScanner) {
    LookupScanner scanner;
    // Entry 0 has song 1 and cfID 21; the cfID lookup wins, so the file listed for song 1 is never
    // used.
    scanner.byCfId[21] = {L"/m/by-cfid.mp3", L"by-cfid", 1, 200};
    scanner.bySongId[3] = {L"/m/by-song.m4a", L"by-song", 2, 300};
    scanner.bySongId[1] = {L"/m/wrong.mp3", L"wrong", 1, 9};

    // From the server: entry 0 has a cfID, entry 1 only a song id, entry 2
    // is unknown.
    Playlist sent;
    Buf body(1024);
    // Three song ids and one cfID: the cfID goes with the first song id, and song 4 matches
    // nothing.
    const std::string bytes =
        EncodeBody(msg::SavePlaylist{.title = "Mix", .songIDs = {1, 3, 4}, .cfIDs = {21}});
    ASSERT_TRUE(body.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size())));
    ASSERT_TRUE(sent.ReadFromMessage(body));
    ASSERT_TRUE(sent.ResolveEntries(scanner));
    EXPECT_EQ(
        (std::vector<std::string>{"/m/by-cfid.mp3|1|200|by-cfid", "/m/by-song.m4a|3|300|by-song", "|4|0|"}),
        Describe(sent));
    // Only entries with a path are listed.
    EXPECT_EQ((std::vector<std::wstring>{L"/m/by-cfid.mp3", L"/m/by-song.m4a"}), sent.GetEntryPaths());
    sent.RegisterWaitingEntries(scanner);
    // Only the unresolved entry, song 4, waits.
    EXPECT_EQ((std::set<uint32_t>{4}), scanner.waiting);

    // Read from disk: known files lend their song ids; one the server has not
    // identified yet lends nothing.
    Playlist found;
    ASSERT_TRUE(
        found.LoadFromText(kListPath, Lines({"#EXTM3U", "#MVNAME:Found", "#MVINF:50", "/m/a.mp3", "/m/b.mp3",
                                             "/m/c.mp3", "#MVINF:60", "/m/d.mp3", "#MVINF:70", "/m/e.mp3"})));
    scanner.cfIds = {
        {L"/m/a.mp3", 31}, {L"/m/b.mp3", 32}, {L"/m/c.mp3", 33}, {L"/m/d.mp3", 34}, {L"/m/e.mp3", 35}};
    // Path a maps to song 51, d to 60, and b and e to 0; c's cfID 33 has no mapping at all.
    scanner.songIds = {{31, 51}, {32, 0}, {34, 60}, {35, 0}};
    // Only entry 0 counts: song 51 replaces its #MVINF 50. Entry 3 already had 60, so nothing
    // changes and its cfID stays 0; a song of 0 lends nothing, so b stays 0 and e keeps 70.
    EXPECT_EQ(1, found.MatchEntriesToFiles(scanner));
    EXPECT_EQ(51u, found.GetEntries()[0].GetSongId());
    EXPECT_EQ(31u, found.GetEntries()[0].GetCfId());
    EXPECT_EQ(0u, found.GetEntries()[1].GetSongId());
    EXPECT_EQ(0u, found.GetEntries()[3].GetCfId());
    EXPECT_EQ(70u, found.GetEntries()[4].GetSongId());
    found.RegisterWaitingEntries(scanner);
    // Song 4 is still there from the sent playlist; b and c have song id 0 and wait for nothing.
    EXPECT_EQ((std::set<uint32_t>{4, 51, 60, 70}), scanner.waiting);
    found.UnregisterEntries(scanner);
    sent.UnregisterEntries(scanner);
    EXPECT_TRUE(scanner.waiting.empty());

    // Only a track that is surely not there waits for its song: one that
    // cannot be stated (a loop of links here; no permission, an I/O error or
    // a dead mount alike) is the user's, and no file of its song replaces it.
    CapturedLog log;
    ManualClock clock(SystemWallMillis() + kRestedMillis);
    TempDir dir;
    // A link to itself: stating loop/held.mp3 fails with ELOOP rather than reporting the file
    // missing.
    fs::create_symlink("loop", dir.File("loop"));
    WriteFileText(dir.File("here.mp3"), "x");
    const std::string text = Lines({"#EXTM3U", "#MVNAME:Held", "#MVINF:81", dir.File("here.mp3"), "#MVINF:82",
                                    dir.File("gone.mp3"), "#MVINF:83", dir.File("loop/held.mp3")});
    WriteFileText(dir.File("held.m3u"), text);
    Playlist held;
    ASSERT_TRUE(held.LoadPlaylist(dir.WPath(), L"held.m3u"));
    ASSERT_TRUE(held.CanRewrite());
    held.RegisterWaitingEntries(scanner);
    // here.mp3 exists, so song 81 does not wait, and song 83's track could not be stated.
    EXPECT_EQ((std::set<uint32_t>{82}), scanner.waiting);
    // Song 83 arriving fills nothing, and the file keeps its text.
    EXPECT_EQ(0, held.FillEntriesForSong(83, L"/m/other.mp3", L"other", 1));
    EXPECT_EQ(text, ReadFileText(dir.File("held.m3u")));
    EXPECT_TRUE(log.Contains("Could not stat track " + dir.File("loop/held.mp3")));
}

TEST(PlaylistTest, SaveMessagesThatOverstateTheirCountsKeepNothing) {
    struct Case {
        const char* name;
        std::string body;
        bool old;
        bool reads;
        std::vector<std::string> entries;
    };
    const std::string cfIdsShort =
        EncodeBody(msg::SavePlaylist{.title = "T", .songIDs = {5, 6}, .cfIDs = {9}});
    std::string overstated = EncodeBody(msg::SavePlaylist{.title = "T", .songIDs = {5}, .cfIDs = {}});
    overstated[3] = 0x7F; // the song-id count's high byte, after the title "T"
    // The old-form body is the new one cut to 3 + 4 + 8 bytes, which still reads both song ids; an
    // overstated count or a 5-byte body runs out of bytes and must keep nothing.
    const std::vector<Case> cases = {
        {"fewer cfIDs than songs", cfIdsShort, false, true, {"|5|0|", "|6|0|"}},
        {"old form", cfIdsShort.substr(0, 3 + 4 + 8), true, true, {"|5|0|", "|6|0|"}},
        {"a song count beyond the body", overstated, false, false, {}},
        {"a short body", cfIdsShort.substr(0, 5), false, false, {}},
    };
    CapturedLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buf body(1024);
        ASSERT_TRUE(body.WriteBytes(c.body.data(), static_cast<int64_t>(c.body.size())));
        Playlist playlist;
        playlist.SetTitle(L"before");
        EXPECT_EQ(c.reads, c.old ? playlist.ReadFromOldMessage(body) : playlist.ReadFromMessage(body));
        // Only a read that runs out of body marks the buffer failed.
        EXPECT_EQ(!c.reads, body.HasFailed());
        // A failed read keeps the title set before and adds no entries.
        EXPECT_EQ(c.reads ? L"T" : L"before", playlist.GetTitle());
        EXPECT_EQ(c.entries, Describe(playlist));
    }
    Buf body(1024);
    ASSERT_TRUE(body.WriteBytes(cfIdsShort.data(), static_cast<int64_t>(cfIdsShort.size())));
    Playlist playlist;
    ASSERT_TRUE(playlist.ReadFromMessage(body));
    // The one cfID pairs with the first entry; the second gets 0.
    EXPECT_EQ(9u, playlist.GetEntries()[0].GetCfId());
    EXPECT_EQ(0u, playlist.GetEntries()[1].GetCfId());
}

TEST(PlaylistTest, NewFileRecordCutsTitlesAndAlwaysFitsItsMessage) {
    // The longest file a scan reads: 100 tracks without song ids whose titles
    // fill their lines.
    std::string text = "#EXTM3U\r\n#MVNAME:Long\r\n";
    for (int i = 0; i < 100; ++i)
        text += "#EXTINF:7," + std::string(1000, 't') + "\xc3\xa9\r\n/m/" + std::to_string(i) + ".mp3\r\n";
    // The record shows 1234 as lastModDate and 42 as cfID; its file name comes from the loaded
    // path, not from Long.m3u in the key.
    Playlist playlist(PathKey(L"Long.m3u", 3), 10, 1234, 42);
    ASSERT_TRUE(playlist.LoadFromText(L"/pl/" + std::wstring(240, L'n') + L".m3u", text));
    ASSERT_EQ(100u, playlist.GetEntries().size());

    // The buffer has the size of a new-file message body, so the largest playlist a scan reads
    // must fit.
    Buf body(NodeConn::kNewFileBodyBytes);
    ASSERT_TRUE(playlist.PutMetadata(body));
    // A 64-bit value follows the record in the body the decoder parses; that it also fits shows
    // the record leaves room for it.
    ASSERT_TRUE(body.WriteUInt64(77));
    const std::string bytes(reinterpret_cast<const char*>(body.GetReadPtr()), body.GetNumUsedBytes());
    Decoded<ClientMessage> decoded =
        DecodeClientMessage(static_cast<uint16_t>(ClientMsg::MSG_NEW_FILE), bytes);
    ASSERT_TRUE(decoded.Ok()) << decoded.error;
    const msg::PlaylistRecord& record = std::get<msg::NewFile>(*decoded.message).playlist;
    EXPECT_EQ(42u, record.cfID);
    EXPECT_EQ(std::string(240, 'n') + ".m3u", record.fileName);
    EXPECT_TRUE(record.flag);
    EXPECT_EQ(1234u, record.lastModDate);
    ASSERT_EQ(100u, record.entries.size());
    // Every title is cut to kMaxRecordTitleBytes, so the last entry's title is that many 't's and
    // the two-byte character is gone.
    EXPECT_EQ((msg::PlaylistEntryRecord{0, 7, std::string(Playlist::kMaxRecordTitleBytes, 't'), false}),
              record.entries[99]);

    // A record that still cannot fit is refused, never cut short.
    Buf small(64);
    EXPECT_FALSE(playlist.PutMetadata(small));
    EXPECT_TRUE(small.HasFailed());
}
