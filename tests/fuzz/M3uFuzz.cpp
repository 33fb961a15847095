// Feeds the M3U reader with a playlist file's bytes and checks what the
// scanner and the playlist rewrite rely on: at most 100 entries, no entry
// path holding a line break or NUL, relative paths taken from the playlist's
// folder, and, for a file it may rewrite, that what it would write fits the
// reader's line limit and reads back as the same title and entries, its name
// and paths byte for byte as the file held them; and that a rewrite for a
// song an entry waits for reads back as that entry filled in, with every
// other byte of the file as it was. The song's file is one of a few, chosen
// by the input's size: a path that would break its line or outgrow it is
// refused, and so the file is left as it is.
#include "client/library/Playlist.h"
#include "include/text/Utf8.h"
#include "tests/fuzz/support/FuzzSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kPlaylistPath[] = L"/music/lists/Mix.m3u";
constexpr int32_t kSongSeconds = 42;

struct Song {
    std::wstring path;
    std::wstring title;
    bool writable; // its lines fit the reader
};

const Song& SongFor(size_t inputSize) {
    static const std::vector<Song> songs = {
        {L"/music/arrived.mp3", L"Arrived", true},
        {L"/music/line\nfeed.mp3", L"Line feed", false},
        {L"/music/carriage\rreturn.mp3", L"Carriage return", false},
        {L"/music/titled.mp3", L"Title, with: commas", true},
        {L"/music/" + std::wstring(Playlist::kMaxLineBytes, L'l') + L".mp3", L"Long", false},
    };
    return songs[inputSize % songs.size()];
}

bool HasLineBreakOrNul(const std::wstring& text) {
    return text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

// Bytes of the longest line of `text`, without its line end.
size_t LongestLine(const std::string& text) {
    size_t longest = 0;
    for (size_t start = 0, end = 0; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        longest = std::max(longest, end - start);
    }
    return longest;
}

// The second line of `text`, where the name is, without its line end.
std::string SecondLine(const std::string& text) {
    const size_t start = text.find('\n');
    if (start == std::string::npos)
        return "";
    const size_t end = text.find('\n', start + 1);
    return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

bool SameEntry(const PlaylistEntry& a, const PlaylistEntry& b) {
    return a.GetPath() == b.GetPath() && a.GetSongId() == b.GetSongId() && a.GetSeconds() == b.GetSeconds() &&
           a.GetTitle() == b.GetTitle();
}

bool SameEntries(const std::vector<PlaylistEntry>& a, const std::vector<PlaylistEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameEntry(a[i], b[i]))
            return false;
    }
    return true;
}

// The entry's own lines in `text`.
std::string LinesOf(const std::string& text, const PlaylistEntry& entry) {
    return text.substr(entry.GetLinesBegin(), entry.GetLinesEnd() - entry.GetLinesBegin());
}

// The bytes of `text` outside its entries' lines: before the first, between
// each two, after the last.
std::vector<std::string> Gaps(const std::string& text, const std::vector<PlaylistEntry>& entries) {
    std::vector<std::string> gaps;
    size_t at = 0;
    for (const PlaylistEntry& entry : entries) {
        gaps.push_back(text.substr(at, entry.GetLinesBegin() - at));
        at = entry.GetLinesEnd();
    }
    gaps.push_back(text.substr(at));
    return gaps;
}

// Rewrites the text for the song the first waiting entry waits for and
// checks what the rewrite promises.
void CheckSongRewrite(const std::string& input, Playlist& playlist) {
    const std::vector<PlaylistEntry> before = playlist.GetEntries();
    const auto waits = [](const PlaylistEntry& entry, uint32_t songId) {
        return entry.GetSongId() == songId && !entry.GetExists();
    };
    const auto first = std::find_if(before.begin(), before.end(), [&](const PlaylistEntry& entry) {
        return entry.GetSongId() != 0 && waits(entry, entry.GetSongId());
    });
    if (first == before.end())
        return;
    const uint32_t songId = first->GetSongId();
    const Song& song = SongFor(input.size());
    std::string out;
    // Every line read fits the limit, and so do the song's when it is
    // writable; any other is refused below.
    const bool rewritten = playlist.RewriteText(input, songId, song.path, song.title, kSongSeconds, out);
    FUZZ_CHECK(rewritten || !song.writable);
    if (!rewritten)
        return;
    Playlist back;
    FUZZ_CHECK(back.LoadFromText(kPlaylistPath, out));
    FUZZ_CHECK(back.CanRewrite() && back.GetTitle() == playlist.GetTitle());
    FUZZ_CHECK(SameEntries(playlist.GetEntries(), back.GetEntries()));
    FUZZ_CHECK(Gaps(input, before) == Gaps(out, back.GetEntries()));
    for (size_t i = 0; i < before.size(); ++i) {
        const PlaylistEntry& entry = back.GetEntries()[i];
        if (waits(before[i], songId))
            FUZZ_CHECK(entry.GetPath() == song.path && entry.GetTitle() == song.title);
        else
            FUZZ_CHECK(SameEntry(before[i], entry) && LinesOf(input, before[i]) == LinesOf(out, entry));
    }
}

} // namespace

std::vector<std::string> fuzzsupport::Seeds() {
    return {
        "#EXTM3U\r\n#MVNAME:Road Trip\r\n#MVINF:1234\r\n#EXTINF:215,Song One\r\n/music/a.mp3\r\n"
        "#MVINF:0\r\n#EXTINF:0,Unknown track\r\n",
        "#EXTM3U\n#EXTINF:12,Caf\xC3\xA9\nsub/b.mp3\n../c.mp3\n\n#EXTINF:-1\n/x.m4a\n",
        "#EXTM3U\r\n#MVINF:4294967295\r\n#EXTINF:99999999999999999999,x\r\nrel.mp3\r\n",
        "plain.mp3\nother.mp3\r\n#MVNAME:\r\n",
        "#EXTM3U\r\n#MVNAME:a\tb\x01\x7F\xC2\x85\r\n" + std::string(1100, 'x') + "\r\n",
        "#EXTM3U\r\n#MVNAME:Road: the B-sides\r\n#MVINF:0\r\n#EXTINF:215,\r\n/m/a.mp3 \r\n#MVINF:7\r\n"
        "#EXTINF:3,x\r\n#MVINF:8\r\n/m/b.mp3\t\r\n",
        "#EXTM3U\r\n#MVNAME:Caf\xE9\r\n#EXTINF:1,T\xE9\r\n/m/caf\xE9.mp3\r\n",
        "\xEF\xBB\xBF#EXTM3U\r\n#MVNAME:Mix\r\n#EXTINF:-1,Title\r\n/m/a.mp3\r\n",
        "#EXTM3U\n#MVNAME: Mix \n\n#MVINF:700\n#EXTINF:0,\n#EXTINF:231,Halo\n/media/usb/halo.mp3\n"
        "#EXTINF:,Chanson d'\xE9t\xE9\n/m/c.mp3\n#MVINF:0\n#MVINF:700\n#EXTINF:5,x\n/m/gone.mp3",
        // 76 bytes: the song's path holds a line feed.
        "#EXTM3U\r\n#MVNAME:Road\r\n#MVINF:6\r\n#EXTINF:10,Gone\r\n/m/gone.mp3\r\n/m/halo.mp3\r\n",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Playlist playlist;
    if (!playlist.LoadFromText(kPlaylistPath, input))
        return 0;
    const std::vector<PlaylistEntry>& entries = playlist.GetEntries();
    FUZZ_CHECK(entries.size() <= Playlist::kMaxEntries);
    for (const PlaylistEntry& entry : entries) {
        FUZZ_CHECK(!HasLineBreakOrNul(entry.GetPath()));
        FUZZ_CHECK(!HasLineBreakOrNul(entry.GetTitle()));
        // Relative paths are joined to the playlist's folder.
        FUZZ_CHECK(entry.GetPath().empty() || entry.GetPath().front() == L'/');
    }
    if (!playlist.CanRewrite())
        return 0;
    // A rewrite keeps the name's and the paths' bytes: U+FFFD written in
    // place of bytes that are not UTF-8 would read back alike, yet no
    // longer name the file.
    FUZZ_CHECK(IsValidUtf8(SecondLine(input)));
    for (const PlaylistEntry& entry : entries)
        FUZZ_CHECK(input.find(WideToUtf8(entry.GetPath())) != std::string::npos);
    // Read again, what a rewrite would write gives the same playlist.
    const std::string text = playlist.M3uText();
    FUZZ_CHECK(LongestLine(text) <= Playlist::kMaxLineBytes);
    {
        Playlist back;
        FUZZ_CHECK(back.LoadFromText(kPlaylistPath, text));
        FUZZ_CHECK(back.CanRewrite() && back.GetTitle() == playlist.GetTitle());
        FUZZ_CHECK(SameEntries(entries, back.GetEntries()));
    }
    CheckSongRewrite(input, playlist);
    return 0;
}
