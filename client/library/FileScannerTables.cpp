// The scanner's side of the metadata tables: start-up, the load of every
// stored row, downloads, the server's identifications written to rows, and
// the files whose rows a lost transaction took.
#include "client/library/FileScanner.h"
#include "client/library/MusicFile.h"
#include "include/db/StatementHelpers.h"
#include "include/log/Logger.h"
#include "include/text/Utf8.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cstring>

namespace {

// Every column is selected; LoadColumns locates the needed ones by name.
constexpr char kSelectAllText[] = "select * from FileMetadata_v9";

// Columns of the load, found by name so their order does not matter.
struct LoadColumns {
    // Each index stays -1 when the result has no column of that name.
    int offset = -1;
    int fileName = -1;
    int dirName = -1;
    int size = -1;
    int lastModDate = -1;
    int songID = -1;
    int playCount = -1;

    // Compares each result column name with the seven names. A later column with the same name
    // replaces the index found earlier.
    explicit LoadColumns(sqlite3_stmt* statement) {
        const int count = sqlite3_column_count(statement);
        for (int column = 0; column < count; ++column) {
            const char* name = sqlite3_column_name(statement, column);
            if (!name)
                continue;
            for (auto [text, index] : {std::pair{"offset", &offset},
                                       {"fileName", &fileName},
                                       {"dirName", &dirName},
                                       {"size", &size},
                                       {"lastModDate", &lastModDate},
                                       {"songID", &songID},
                                       {"playCount", &playCount}}) {
                if (std::strcmp(name, text) == 0)
                    *index = column;
            }
        }
    }
};

// Reads the value as 64-bit and keeps the low 32 bits, so values in the full unsigned range come
// back intact instead of turning negative as with sqlite3_column_int.
uint32_t ColumnU32(sqlite3_stmt* statement, int column) {
    return static_cast<uint32_t>(sqlite3_column_int64(statement, column));
}

} // namespace

// Shares are set before the tables are initialised; the result is that of Init alone.
bool FileScanner::InitMetadataDb(const std::vector<std::wstring>& shares, sqlite3* db) {
    SetCurShares(shares);
    return m_tables.Init(db);
}

// Creates directory records and calls AddFileFromDb for each row. Only SQLITE_DONE counts as
// success. An error, or ShouldStop ending the loop while step is still SQLITE_ROW, removes
// everything this load added and reports failure.
bool FileScanner::LoadAllMetadata() {
    platform::SqliteStatement select;
    const int res = PrepareWithRetry(m_tables.GetDb(), select, kSelectAllText);
    if (res != SQLITE_OK || !select.IsPrepared()) {
        MVLOG(LOG_CRIT, "Could not read the stored files, res %i", res);
        return false;
    }
    // What this load adds, to be dropped again when it does not finish.
    const uint32_t cfIdsBefore = m_cfIdCounter;
    const uint32_t dirIdsBefore = m_dirIdCounter;
    const LoadColumns columns(select.Get());
    sqlite3_stmt* row = select.Get();
    int step = StepFirstRowWithRetry(select);
    // When ShouldStop ends the loop, step stays SQLITE_ROW, so the failure path runs without the
    // error log.
    for (; step == SQLITE_ROW && !ShouldStop(); step = select.Step()) {
        const std::wstring dirName = Utf8ToWide(ColumnString(row, columns.dirName));
        if (dirName.empty()) {
            MVLOG(LOG_ERR, "Skipping stored row %lli without a directory",
                  static_cast<long long>(sqlite3_column_int64(row, columns.offset)));
            continue;
        }
        const SharedDir* dir = GetOrAddDirectory(NormalizeDirPath(dirName));
        AddFileFromDb(dir->m_id, Utf8ToWide(ColumnString(row, columns.fileName)),
                      sqlite3_column_int64(row, columns.offset), ColumnU32(row, columns.size),
                      ColumnU32(row, columns.lastModDate), ColumnU32(row, columns.songID),
                      sqlite3_column_int(row, columns.playCount));
    }
    // Only the end of the rows is the whole table.
    if (step == SQLITE_DONE) {
        MVLOG(LOG_INFO, "Loaded %i stored files", GetNumFiles());
        return true;
    }
    if (step != SQLITE_ROW)
        MVLOG(LOG_ERR, "Reading the stored files stopped with %i after %i of them: %s", step,
              static_cast<int>(m_cfIdCounter - cfIdsBefore), sqlite3_errstr(step));
    // Entries created by this load hold ids above the saved counter. With 100 before and 130
    // after, cfIDs 101 to 130 are removed; ids with no entry, such as those of replaced rows, are
    // skipped.
    for (uint32_t cfID = cfIdsBefore + 1; cfID <= m_cfIdCounter; ++cfID) {
        auto file = m_filesById.find(cfID);
        if (file == m_filesById.end())
            continue;
        auto* music = static_cast<MusicFile*>(file->second.get());
        // The song map and the path map are cleared before the m_filesById erase, because that
        // erase destroys the file.
        RemoveFromSongMap(music, music->GetSongId());
        m_filesByPath.erase(music->GetKey());
        m_filesById.erase(file);
    }
    // Only directories created by this load are removed; those that existed before keep their
    // records and ids.
    for (uint32_t dirId = dirIdsBefore + 1; dirId <= m_dirIdCounter; ++dirId) {
        if (auto dir = m_dirsById.find(dirId); dir != m_dirsById.end()) {
            m_dirsByPath.erase(dir->second->m_path);
            m_dirsById.erase(dir);
        }
    }
    // Resetting the counters lets a later load hand out the same ids again.
    m_cfIdCounter = cfIdsBefore;
    m_dirIdCounter = dirIdsBefore;
    return false;
}

// Returns true without loading when the load is already done or there is no database. Queueing is
// enabled only after the first successful load.
bool FileScanner::LoadStoredFilesOnce() {
    if (m_metadataLoaded || !GetDb())
        return true;
    if (!LoadAllMetadata())
        return false;
    m_metadataLoaded = true;
    // The load itself is no change to the server; what follows is.
    m_queueDisabled = false;
    return true;
}

void FileScanner::CommitWaitingWrites() {
    m_tables.CommitWaitingRows(kSongInfoCommitSeconds);
    DropFilesOfLostRows();
}

void FileScanner::DropFilesOfLostRows() {
    DropFilesOfLostTransactions(m_tables.TakeLostTransactions());
}

// Any lost transaction sets m_rowsLost and records the scan serial, even if no file matches.
// Matching cfIDs are collected in a separate pass, so m_filesById is not changed while it is
// iterated. They are then withdrawn and a later store is arranged.
void FileScanner::DropFilesOfLostTransactions(const std::vector<uint32_t>& lost) {
    if (lost.empty())
        return;
    m_rowsLost = true;
    m_rowsLostScan = m_scanSerial;
    const auto isLost = [&lost](uint32_t transaction) {
        return std::find(lost.begin(), lost.end(), transaction) != lost.end();
    };
    std::vector<uint32_t> unstored;
    for (const auto& [cfID, file] : m_filesById) {
        if (file->GetKind() == SF_MUSIC_FILE &&
            isLost(static_cast<MusicFile*>(file.get())->GetRowTransaction()))
            unstored.push_back(cfID);
    }
    if (unstored.empty())
        return;
    MVLOG(LOG_ERR, "%i files lost their rows with a failed commit; a later scan adds them again",
          static_cast<int>(unstored.size()));
    for (uint32_t cfID : unstored) {
        auto* file = static_cast<MusicFile*>(FindFileByCfId(cfID));
        // A row that was never stored is not deleted: its id may be another
        // file's by now. An older row of a file whose update was lost goes.
        if (isLost(file->GetInsertTransaction()))
            file->ForgetRow();
    }
    WithdrawFiles(unstored);
    RetryStoreLater();
}

std::optional<bool> FileScanner::LookUpDownload(const FileMetaData& metadata) {
    return m_tables.LookUpDownload(metadata.GetDigest(), metadata.GetTagDigest());
}

void FileScanner::SaveDownload(const std::wstring& path) {
    FileMetaData metadata;
    metadata.SetPath(path);
    // InsertDownload runs only when ReadQuickInfo succeeds; either failure gives the same log.
    if (!metadata.ReadQuickInfo() || !m_tables.InsertDownload(metadata.GetDigest(), metadata.GetTagDigest()))
        MVLOG(LOG_ERR, "SaveDownload failed for '%ls'", path.c_str());
}

// Ignores unknown cfIDs, non-music files and rows that fail to load. When the song id changes, the
// file leaves the old list before SetSongInfo and joins the new one after it, with the loaded
// print seconds. This may fill waiting playlists.
void FileScanner::SetSongInfo(uint32_t cfID, const SongInfo& info) {
    SharedFile* shared = FindFileByCfId(cfID);
    if (!shared || shared->GetKind() != SF_MUSIC_FILE)
        return;
    auto* file = static_cast<MusicFile*>(shared);
    // The indexed id is read before SetSongInfo replaces it, because it is the key under which the
    // file is listed.
    const uint32_t indexedSongId = file->GetSongId();
    bool crcFailed = false;
    if (!file->LoadFromDb(m_tables, &crcFailed))
        return;
    if (indexedSongId != info.songID)
        RemoveFromSongMap(file, indexedSongId);
    file->SetSongInfo(info);
    if (indexedSongId != info.songID)
        IndexSongId(file, file->GetMetadata()->GetPrintSecs());
    {
        // Song infos commit on their own interval, counted from any commit.
        const MetadataTables::IntervalCommitsOff noIntervalCommit(m_tables);
        if (!file->UpdateInDb(m_tables))
            MVLOG(LOG_ERR, "Could not store the song info of cfID %u", cfID);
    }
    // Commits only once kSongInfoCommitSeconds have passed since the last commit, so a burst of
    // song infos shares one transaction.
    if (platform::MonotonicSeconds() - m_tables.LastCommitTime() >= kSongInfoCommitSeconds)
        CommitAndBegin();
    file->ReleaseMetadata();
    // Runs after the possible commit, so files whose rows that commit lost are withdrawn at once.
    DropFilesOfLostRows();
}
