// M3U files of playlists: reading them, writing them, and the names that
// titles from the server are saved and deleted under.
#include "client/library/Playlist.h"

#include "include/fs/FileCmds.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "include/text/StringUtil.h"
#include "include/text/Utf8.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/UniqueFd.h"
#include "platform/time/Clock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr int kMaxNameTries = 999;
constexpr char kHeader[] = "#EXTM3U";
constexpr char kNameTag[] = "#MVNAME:";
constexpr char kSongIdTag[] = "#MVINF";
constexpr char kInfoTag[] = "#EXTINF";
constexpr char kLineEnd[] = "\r\n";
constexpr char kTrimChars[] = " \t\r\n";
// The UTF-8 byte-order mark that programs on Windows put before "#EXTM3U".
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Lines of M3U text, each at most Playlist::kMaxLineBytes long without its
// line end; a longer line is passed over and reported as too long. The bytes
// of the line given last, its line end included, are [Begin(), End()).
class M3uLineReader {
  public:
    enum Result {
        LR_LINE,
        LR_TOO_LONG,
        LR_END,
    };

    explicit M3uLineReader(const std::string& text) : m_text(text) {}

    Result Next(std::string& line) {
        if (m_repeat) {
            m_repeat = false;
            line = m_last;
            return m_lastResult;
        }
        m_lastResult = Read(line);
        m_last = line;
        return m_lastResult;
    }

    // The next Next() gives the line just read again.
    void Repeat() { m_repeat = true; }

    size_t Begin() const { return m_begin; }
    size_t End() const { return m_end; }

  private:
    Result Read(std::string& line) {
        line.clear();
        m_begin = m_end;
        if (m_begin >= m_text.size())
            return LR_END;
        const size_t lineFeed = m_text.find('\n', m_begin);
        m_end = lineFeed == std::string::npos ? m_text.size() : lineFeed + 1;
        size_t length = (lineFeed == std::string::npos ? m_text.size() : lineFeed) - m_begin;
        if (length > 0 && m_text[m_begin + length - 1] == '\r')
            --length;
        line.assign(m_text, m_begin, std::min(length, Playlist::kMaxLineBytes));
        return length > Playlist::kMaxLineBytes ? LR_TOO_LONG : LR_LINE;
    }

    const std::string& m_text;
    size_t m_begin = 0;
    size_t m_end = 0;
    std::string m_last;
    Result m_lastResult = LR_END;
    bool m_repeat = false;
};

// atoi without its undefined overflow: leading blanks, a sign and digits,
// held to [low, high] (both within 32 bits, signed or not).
int64_t LeadingNumber(const std::string& text, int64_t low, int64_t high) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return std::clamp<int64_t>(0, low, high);
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<int64_t>(UINT32_MAX))
            break;
    }
    return std::clamp<int64_t>(negative ? -value : value, low, high);
}

int32_t LeadingInt(const std::string& text) {
    return static_cast<int32_t>(LeadingNumber(text, INT32_MIN, INT32_MAX));
}

// Song ids are unsigned 32-bit numbers.
uint32_t LeadingSongId(const std::string& text) {
    return static_cast<uint32_t>(LeadingNumber(text, 0, UINT32_MAX));
}

// Whether every line of M3U text fits the reader's limit.
bool LinesFitReader(const std::string& text) {
    M3uLineReader reader(text);
    std::string line;
    M3uLineReader::Result result;
    while ((result = reader.Next(line)) != M3uLineReader::LR_END) {
        if (result == M3uLineReader::LR_TOO_LONG)
            return false;
    }
    return true;
}

// A path that would end its line early, and so could not be written back.
bool BreaksLine(const std::wstring& path) {
    return path.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

// A title after "#MVNAME:" or "#EXTINF:<seconds>,", read or written: CR and
// LF would start lines of their own (a track path, say), so every control
// character becomes a blank.
std::wstring BlankControls(std::wstring title) {
    for (wchar_t& c : title) {
        if (c == L'\0' || IsControlChar(c))
            c = L' ';
    }
    return title;
}

std::string TitleLine(const std::wstring& title) {
    return WideToUtf8(BlankControls(title));
}

std::wstring TrimmedText(const std::string& text) {
    std::string blanked = TitleLine(Utf8ToWide(text));
    TrimStringA(blanked, kTrimChars);
    return Utf8ToWide(blanked);
}

// The entries of an M3U body, one line at a time: the values of "#MVINF:"
// and "#EXTINF:" wait for the path, or the next "#MVINF:", that ends their
// entry; an entry with a song id and its "#EXTINF:" also ends at the next
// "#EXTINF:", which starts an entry of its own. Each entry is given the bytes
// of its lines. The reader also tells whether a rewrite would give back all
// the lines taken.
class M3uEntryReader {
  public:
    explicit M3uEntryReader(Playlist& playlist) : m_playlist(playlist) {}

    // `line` without its line end, the bytes [begin, end) of the text. Tag
    // lines are trimmed; a path is taken as it stands, since blanks may end a
    // file name.
    void Take(const std::string& line, size_t begin, size_t end) {
        std::string tag = line;
        TrimStringA(tag, kTrimChars);
        if (tag.empty())
            return;
        if (tag[0] != '#') {
            // Written back, bytes that are not UTF-8 would become U+FFFD and
            // the path would no longer name its file.
            if (!IsValidUtf8(line))
                LoseLine();
            TakeLines(begin, end);
            TakePath(Utf8ToWide(line));
            return;
        }
        const std::vector<std::string> pieces = TokenizeStringA(tag, ":,", false);
        if (pieces.size() >= 2 && pieces[0] == kSongIdTag) {
            // A new entry starts: what waits belongs to the one before.
            if (m_songId != 0)
                EndWithoutPath();
            else
                DropPendingInfo();
            TakeLines(begin, end);
            m_songId = LeadingSongId(pieces[1]);
        } else if (pieces.size() >= 2 && pieces[0] == kInfoTag) {
            // A track appended behind an entry known only by its song id is
            // not that entry's path.
            if (m_songId != 0 && m_infoPending)
                EndWithoutPath();
            else
                // One that no entry took yet is replaced.
                DropPendingInfo();
            TakeLines(begin, end);
            // The length runs to the first comma, which may follow at once;
            // the title is the rest of the line, so that its commas and
            // colons survive. A negative length, "-1" mostly, is an unknown
            // one.
            const size_t lengthAt = pieces[0].size() + 1;
            const size_t comma = tag.find(',', lengthAt);
            m_seconds = std::max(0, LeadingInt(tag.substr(lengthAt, comma - lengthAt)));
            m_title = comma == std::string::npos ? std::wstring() : TrimmedText(tag.substr(comma + 1));
            m_infoPending = true;
        } else {
            LoseLine();
        }
    }

    // The end of the entries read: a song id still waiting is an entry.
    void Finish() {
        if (m_songId != 0) {
            if (m_playlist.GetEntries().size() < Playlist::kMaxEntries)
                AddPending(L"");
            else
                LoseLine();
        } else {
            DropPendingInfo();
        }
    }

    void LoseLine() { m_whole = false; }
    bool Whole() const { return m_whole; }

  private:
    // The line belongs to the entry waiting, or starts one.
    void TakeLines(size_t begin, size_t end) {
        if (m_songId == 0 && !m_infoPending)
            m_linesBegin = begin;
        m_linesEnd = end;
    }

    void TakePath(const std::wstring& path) {
        if (BreaksLine(path)) {
            MVLOG(LOG_ERR, "Skipping a track path with a line break in playlist %ls",
                  m_playlist.GetPath().c_str());
            LoseLine();
        } else if (!path.empty()) {
            // A rewrite writes the full path.
            if (IsRelativePath(path))
                LoseLine();
            AddPending(path);
        }
        m_songId = 0;
        ClearPendingInfo();
    }

    void EndWithoutPath() {
        AddPending(L"");
        m_songId = 0;
    }

    void AddPending(const std::wstring& path) {
        m_playlist.AddEntry(path, m_songId, 0, m_seconds, m_title).SetLines(m_linesBegin, m_linesEnd);
        ClearPendingInfo();
    }

    // A length and title that no entry takes; "#EXTINF:0," is how an entry
    // without them is written, so nothing is lost there.
    void DropPendingInfo() {
        if (m_infoPending && (m_seconds != 0 || !m_title.empty()))
            LoseLine();
        ClearPendingInfo();
    }

    void ClearPendingInfo() {
        m_seconds = 0;
        m_title.clear();
        m_infoPending = false;
    }

    Playlist& m_playlist;
    uint32_t m_songId = 0;
    int32_t m_seconds = 0;
    std::wstring m_title;
    bool m_infoPending = false;
    bool m_whole = true;
    size_t m_linesBegin = 0;
    size_t m_linesEnd = 0;
};

// The lines this program writes for an entry.
std::string EntryText(const PlaylistEntry& entry) {
    std::string text;
    text.append(kSongIdTag).append(":").append(std::to_string(entry.GetSongId())).append(kLineEnd);
    text.append(kInfoTag).append(":").append(std::to_string(entry.GetSeconds())).append(",");
    text.append(TitleLine(entry.GetTitle())).append(kLineEnd);
    if (BreaksLine(entry.GetPath()))
        MVLOG(LOG_ERR, "Not writing the track path %ls: it holds a line break", entry.GetPath().c_str());
    else if (!entry.GetPath().empty())
        text += WideToUtf8(entry.GetPath()) + kLineEnd;
    return text;
}

// Reads the regular file at `path` into `text`: at most
// Playlist::kMaxFileBytes of it, cut to its last whole line when the file is
// longer (`whole` false then), and its stat record as opened. 0, or the errno
// value of the failure (logged).
int ReadPlaylistFile(const std::wstring& path, std::string& text, bool& whole, struct stat& record) {
    // Non-blocking, so that a FIFO put in the file's place does not hold the
    // open.
    const platform::UniqueFd fd(platform::OpenCloexec(WideToUtf8(path), O_RDONLY | O_NONBLOCK));
    if (!fd.IsValid()) {
        const int error = errno;
        MVLOG(LOG_ERR, "Could not open %ls for reading", path.c_str());
        return error;
    }
    if (fstat(fd.Get(), &record) != 0) {
        const int error = errno;
        MVLOG(LOG_ERR, "could not stat %ls", path.c_str());
        return error;
    }
    if (!S_ISREG(record.st_mode)) {
        MVLOG(LOG_ERR, "Not reading playlist %ls: not a regular file", path.c_str());
        return EINVAL;
    }
    // Read to the end, or to one byte past the limit, which tells a longer
    // file; the size as opened is only a first guess, for a writer may be
    // growing the file.
    const size_t limit = Playlist::kMaxFileBytes + 1;
    size_t want =
        std::min(static_cast<size_t>(std::max<off_t>(record.st_size, 0)), Playlist::kMaxFileBytes) + 1;
    text.clear();
    for (;;) {
        const size_t at = text.size();
        text.resize(want);
        const long got = ReadFully(fd.Get(), text.data() + at, static_cast<long>(want - at));
        if (got < 0) {
            const int error = errno;
            text.clear();
            MVLOG(LOG_ERR, "Could not read playlist %ls, errcode: %i", path.c_str(), error);
            return error;
        }
        text.resize(at + static_cast<size_t>(got));
        if (text.size() < want || want == limit)
            break;
        want = std::min(want * 2, limit);
    }
    whole = text.size() <= Playlist::kMaxFileBytes;
    if (!whole) {
        const size_t lineFeed = text.rfind('\n', Playlist::kMaxFileBytes - 1);
        text.resize(lineFeed == std::string::npos ? 0 : lineFeed + 1);
    }
    return 0;
}

// `time` is not later than `millis` since 1970.
bool NoLaterThan(const struct timespec& time, int64_t millis) {
    int64_t seconds = millis / 1000;
    int64_t rest = millis % 1000;
    if (rest < 0) {
        --seconds;
        rest += 1000;
    }
    return time.tv_sec < seconds || (time.tv_sec == seconds && time.tv_nsec <= rest * 1000000);
}

} // namespace

bool Playlist::AtRest(const struct stat& record) {
    // Both the change of its bytes and that of its record: a writer that
    // sets the modification time back still changes the other.
    const int64_t restFrom = platform::GetClock().WallMillis() - kRestSeconds * 1000;
    if (NoLaterThan(record.st_mtim, restFrom) && NoLaterThan(record.st_ctim, restFrom))
        return true;
    const int64_t now = platform::MonotonicSeconds();
    if (m_restSeenAt < 0 || !platform::IsSameFileState(record, m_restRecord)) {
        m_restRecord = record;
        m_restSeenAt = now;
        return false;
    }
    return now - m_restSeenAt >= kRestSeconds;
}

bool Playlist::LoadPlaylist(const std::wstring& dirName, const std::wstring& fileName) {
    const std::wstring path = PathJoin(dirName, fileName);
    std::string text;
    bool whole = false;
    struct stat record {};
    m_readError = ReadPlaylistFile(path, text, whole, record);
    if (m_readError != 0 || !ReadM3u(path, text, whole))
        return false;
    // The size and time as opened: a change made while the file was read
    // shows to the next scan.
    TakeStat(record);
    return true;
}

bool Playlist::LoadFromText(const std::wstring& path, const std::string& text) {
    return ReadM3u(path, text, true);
}

bool Playlist::ReadM3u(const std::wstring& path, const std::string& text, bool whole) {
    M3uLineReader reader(text);
    std::string line;
    const M3uLineReader::Result first = reader.Next(line);
    const bool marked = line.compare(0, strlen(kByteOrderMark), kByteOrderMark) == 0;
    std::string header = marked ? line.substr(strlen(kByteOrderMark)) : line;
    TrimStringA(header, kTrimChars);
    if (first != M3uLineReader::LR_LINE || strcasecmp(header.c_str(), kHeader) != 0) {
        MVLOG(LOG_ERR, "invalid first line in playlist: %s", line.c_str());
        return false;
    }

    // Read aside, so that this playlist changes only once the text is known
    // to be M3U.
    Playlist read;
    read.m_path = path;
    M3uEntryReader entries(read);
    bool named = false;
    read.m_title = kUnknownTitle;
    const size_t nameAt =
        reader.Next(line) == M3uLineReader::LR_LINE ? line.find(kNameTag) : std::string::npos;
    if (nameAt != std::string::npos) {
        named = true;
        read.m_title = TrimmedText(line.substr(nameAt + strlen(kNameTag)));
        // Text before the tag is not in the title, and bytes that are not
        // UTF-8 would be written back as U+FFFD.
        if (nameAt != 0 || !IsValidUtf8(line))
            entries.LoseLine();
    } else {
        // A file of another program: the line is its first entry's.
        reader.Repeat();
    }

    M3uLineReader::Result result = M3uLineReader::LR_LINE;
    while (read.m_entries.size() < kMaxEntries && (result = reader.Next(line)) != M3uLineReader::LR_END) {
        if (result == M3uLineReader::LR_TOO_LONG) {
            MVLOG(LOG_ERR, "Skipping a line of more than %u bytes in playlist %ls",
                  static_cast<unsigned>(kMaxLineBytes), path.c_str());
            entries.LoseLine();
            continue;
        }
        entries.Take(line, reader.Begin(), reader.End());
    }
    entries.Finish();
    // Whatever follows the last entry read is lost to a rewrite.
    while (entries.Whole() && (result = reader.Next(line)) != M3uLineReader::LR_END) {
        TrimStringA(line, kTrimChars);
        if (result != M3uLineReader::LR_LINE || !line.empty())
            entries.LoseLine();
    }
    m_path = path;
    m_title = std::move(read.m_title);
    m_entries = std::move(read.m_entries);
    // A file with the byte-order mark comes from another program that may
    // need the mark to read it as UTF-8; this program writes none, so such
    // a file is left as it is.
    m_canRewrite = named && entries.Whole() && whole && !marked && RewriteFitsReader();
    return true;
}

bool Playlist::RewriteFitsReader() const {
    return LinesFitReader(M3uText());
}

std::string Playlist::M3uText() const {
    std::string text = std::string(kHeader) + kLineEnd + kNameTag + TitleLine(m_title) + kLineEnd;
    for (const PlaylistEntry& entry : m_entries)
        text += EntryText(entry);
    return text;
}

bool Playlist::RewriteText(const std::string& text, uint32_t songId, const std::wstring& path,
                           const std::wstring& title, int32_t seconds, std::string& out) {
    if (!m_canRewrite)
        return false;
    out.clear();
    size_t kept = 0;
    const std::vector<size_t> filled = FillWaitingEntries(songId, path, title, seconds);
    if (filled.empty())
        return false;
    // Written without its path line, the entry would take the next track
    // line for its own.
    if (BreaksLine(path)) {
        MVLOG(LOG_ERR, "Not rewriting playlist %ls: the path of song %u holds a line break", m_path.c_str(),
              songId);
        return false;
    }
    for (size_t index : filled) {
        const PlaylistEntry& entry = m_entries[index];
        out.append(text, kept, entry.GetLinesBegin() - kept).append(EntryText(entry));
        kept = entry.GetLinesEnd();
    }
    out.append(text, kept);
    // A path or title of the song too long for a line, or a file grown past
    // what is read of it, would not read back.
    if (!LinesFitReader(out) || out.size() > kMaxFileBytes) {
        MVLOG(LOG_ERR, "Not rewriting playlist %ls: a line for song %u, or the file, would be too long",
              m_path.c_str(), songId);
        return false;
    }
    return true;
}

int Playlist::ReadForRewrite(std::string& text, bool& whole, struct stat& record) {
    return ReadPlaylistFile(m_path, text, whole, record);
}

Playlist::RewriteResult Playlist::RewriteForSongs(const std::vector<ArrivedSong>& songs) {
    // The file as it is now, which may have changed since it was read: the
    // songs are filled in there, and whatever else it holds is kept.
    std::string text;
    bool whole = false;
    struct stat record {};
    if (ReadForRewrite(text, whole, record) != 0) {
        MVLOG(LOG_ERR, "Not rewriting playlist %ls", m_path.c_str());
        return RW_DONE;
    }
    if (!AtRest(record)) {
        MVLOG(LOG_INFO, "Rewriting playlist %ls once it has not changed for %i s", m_path.c_str(),
              static_cast<int>(kRestSeconds));
        return RW_LATER;
    }
    bool filled = false;
    for (const ArrivedSong& song : songs) {
        Playlist now;
        std::string out;
        if (!now.ReadM3u(m_path, text, whole) ||
            !now.RewriteText(text, song.songId, song.path, song.title, song.seconds, out)) {
            MVLOG(LOG_ERR, "Not rewriting playlist %ls with the file of song %u", m_path.c_str(),
                  song.songId);
            continue;
        }
        text = std::move(out);
        filled = true;
    }
    Playlist written;
    if (!filled || !written.ReadM3u(m_path, text, whole))
        return RW_DONE;
    switch (written.Save(text, false, &record)) {
    case SR_SAVED:
        break;
    case SR_CHANGED:
        MVLOG(LOG_INFO, "Rewriting playlist %ls later: it changed while the rewrite was written",
              m_path.c_str());
        return RW_LATER;
    default:
        MVLOG(LOG_ERR, "Could not rewrite playlist %ls", m_path.c_str());
        return RW_DONE;
    }
    // The file is now what this playlist holds unless it had changed: then
    // the next scan finds it changed and reads it again.
    if (written.M3uText() == M3uText()) {
        m_size = written.m_size;
        m_lastModDate = written.m_lastModDate;
    }
    return RW_DONE;
}

Playlist::SaveResult Playlist::Save(const std::string& text, bool newFileOnly, const struct stat* unchanged) {
    std::wstring dir, name;
    if (SplitPath(m_path, dir, name) && !createDirs(dir + L"/")) {
        MVLOG(LOG_ERR, "Could not make directories in path %ls for playlist save", m_path.c_str());
        return SR_FAILED;
    }
    // Written whole beside the file and then renamed onto it, so a failed
    // write (a full disk) leaves the file as it was.
    const platform::WriteReplaceMode how = newFileOnly ? platform::WR_NEW_ONLY : platform::WR_REPLACE_FILE;
    if (platform::WriteFileReplacing(WideToUtf8(m_path), text, how, 0644, unchanged) != 0) {
        if (newFileOnly && errno == EEXIST)
            return SR_NAME_TAKEN;
        if (unchanged && errno == EAGAIN)
            return SR_CHANGED;
        // Refused: a link, a folder, another file that is not regular, or one
        // not open to writing.
        if (errno == ELOOP || errno == EISDIR || errno == EINVAL || errno == EACCES)
            MVLOG(LOG_ERR, "Could not open %ls for writing", m_path.c_str());
        else
            MVLOG(LOG_ERR, "Could not write %ls", m_path.c_str());
        return SR_FAILED;
    }
    struct stat record {};
    if (statFile(m_path, &record))
        TakeStat(record);
    m_canRewrite = true;
    return SR_SAVED;
}

bool Playlist::SaveInDirectory(const std::wstring& directory, bool overwrite) {
    m_path.clear();
    std::wstring base;
    if (!FileBaseForTitle(m_title, base)) {
        MVLOG(LOG_ERR, "Playlist title '%ls' cannot name a file", m_title.c_str());
        return false;
    }
    const std::wstring stem = PathJoin(directory, base);
    for (int n = 1; n <= kMaxNameTries; ++n) {
        m_path = n == 1 ? stem + kExtension : stem + L"-" + std::to_wstring(n) + kExtension;
        if (overwrite)
            return Save(M3uText(), false) == SR_SAVED;
        if (fileExists(m_path))
            continue;
        const SaveResult result = Save(M3uText(), true);
        if (result != SR_NAME_TAKEN)
            return result == SR_SAVED;
    }
    MVLOG(LOG_ERR, "Every name for playlist '%ls' is taken", m_title.c_str());
    m_path.clear();
    return false;
}

bool Playlist::DeletePlaylistFile(const std::wstring& directory, const std::wstring& name) {
    if (!IsSafeFileName(name)) {
        MVLOG(LOG_ERR, "Refusing to delete playlist '%ls'", name.c_str());
        return false;
    }
    return RemoveFile(PathJoin(directory, name));
}

bool Playlist::FileBaseForTitle(const std::wstring& title, std::wstring& base) {
    std::wstring name = title;
    for (wchar_t& c : name) {
        if (c == L'/' || c == L'\\' || c == L'\0' || IsControlChar(c))
            c = L'_';
    }
    name = Utf8ToWide(CutUtf8(WideToUtf8(name), kMaxFileBaseBytes));
    if (!IsSafeFileName(name))
        return false;
    base = name;
    return true;
}

bool Playlist::IsInPlaylistsFolder(const std::wstring& directory, const std::wstring& playlistsFolder) {
    std::wstring rest;
    return FindFolderHolding({playlistsFolder}, directory, rest);
}
