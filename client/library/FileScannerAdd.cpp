// Adding one found file to the index (new, changed or unchanged), and taking
// one out again.
#include "client/core/ReportThread.h"
#include "client/library/FileScanner.h"
#include "client/library/IScannerHost.h"
#include "client/library/MusicFile.h"
#include "client/library/Playlist.h"
#include "include/fs/FileTypes.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "platform/fs/FileOps.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

void FileScanner::AddScannedFile(const std::wstring& dirName, const std::wstring& fileName, uint32_t songId) {
    if (!IsNormalizedDirPath(dirName)) {
        MVLOG(LOG_ERR, "Not adding '%ls' of '%ls': the folder is not in its canonical form", fileName.c_str(),
              dirName.c_str());
        return;
    }
    if (SharedDir* dir = FindDirectoryByPath(dirName))
        AddScannedFileIn(*dir, fileName, WideToUtf8(fileName), songId);
}

void FileScanner::AddScannedFileIn(SharedDir& dir, const std::wstring& fileName, const std::string& utf8Name,
                                   uint32_t songId) {
    dir.m_inUse = true;
    struct stat record {};
    if (const int error = StatFile(dir, utf8Name, record); error != 0) {
        MVLOG(LOG_ERR, "Could not stat %ls%ls", dir.m_path.c_str(), fileName.c_str());
        // Only a file that is gone goes; one that cannot be stat'ed now (no
        // permission to search its folder, a dead mount) is kept as it was.
        if (!platform::IsNoSuchPath(error))
            KeepUnstatedFile(dir, fileName, error);
        return;
    }
    // A link may name a folder, and a fifo would block the read.
    if (!S_ISREG(record.st_mode)) {
        MVLOG(LOG_INFO, "Not a regular file, skipping %ls%ls", dir.m_path.c_str(), fileName.c_str());
        return;
    }

    SharedFile* known = nullptr;
    if (auto it = m_filesByPath.find(PathKeyRef{fileName, dir.m_id}); it != m_filesByPath.end()) {
        known = it->second;
        if (known->MarkSeen(m_scanSerial))
            ++m_numSeen;
        if (known->MatchesStat(record))
            return;
    }
    // This scan could not store a row: the music files it finds next, new
    // or changed, are not read and wait for the scan that tries again.
    if (m_scanning && m_storeStoppedScan == m_scanSerial && !IsPlaylistFile(fileName))
        return;

    // A changed playlist keeps its cfID; a changed music file is a new file
    // to the server. Either is read before it replaces the known one.
    const bool changedPlaylist = known && known->GetKind() == SF_PLAYLIST;
    const uint32_t cfID = changedPlaylist ? known->GetClientFileID() : NextCfId();
    if (changedPlaylist)
        MVLOG(LOG_INFO, "Reading changed playlist with cfid %u", cfID);
    else
        MVLOG(LOG_INFO, "Adding file with cfid %u", cfID);
    std::unique_ptr<SharedFile> file = MakeSharedFile(dir, PathKey(fileName, dir.m_id), record, cfID);
    if (!file || !file->Load(dir.m_path, fileName)) {
        TakeUnloadedFile(dir, fileName, record, file.get(), known);
        return;
    }
    if (m_scanning && m_quickScan && !file->HasGoodTags() &&
        m_filesById.size() - (known ? 1 : 0) >= kQuickScanGoodTagsFrom) {
        MVLOG(LOG_INFO, "Ignoring %ls because it has bad tags during a quick scan", fileName.c_str());
        if (known)
            WithdrawFiles({known->GetClientFileID()});
        return;
    }
    if (!AddNewFile(std::move(file), known))
        return;
    if (songId != 0) {
        SongInfo info;
        info.songID = songId;
        SetSongInfo(cfID, info);
    }
}

void FileScanner::TakeUnloadedFile(const SharedDir& dir, const std::wstring& fileName,
                                   const struct stat& record, const SharedFile* read, SharedFile* known) {
    const int error = read ? read->GetReadError() : 0;
    if (error != 0 && !platform::IsNoSuchPath(error)) {
        // Not read (no permission, no descriptor, a failing disk): what was
        // known stays, row and cfID, and its old size and time leave the file
        // changed to the scan that tries again. A new file that never read
        // waits for the next scan, unless it was a shortage.
        if (!known)
            MVLOG(LOG_ERR, "Not adding %ls%ls until it reads, errcode: %i", dir.m_path.c_str(),
                  fileName.c_str(), error);
        else if (known->GetKind() == SF_PLAYLIST)
            MVLOG(LOG_ERR, "Keeping the entries of playlist %ls%ls until it reads, errcode: %i",
                  dir.m_path.c_str(), fileName.c_str(), error);
        else
            MVLOG(LOG_ERR, "Keeping %ls%ls as it was until it reads, errcode: %i", dir.m_path.c_str(),
                  fileName.c_str(), error);
        RetryScanIfKept(known != nullptr, error, dir.m_path, fileName);
        return;
    }
    if (!known)
        return;
    // An empty playlist may be one that a writer truncated and has not
    // written yet: its entries are kept once, and a later scan that finds it
    // still empty withdraws it.
    if (read && error == 0 && record.st_size == 0 && known->GetKind() == SF_PLAYLIST) {
        auto& playlist = static_cast<Playlist&>(*known);
        if (!playlist.KeptWhileEmpty()) {
            playlist.KeepWhileEmptyOnce();
            MVLOG(LOG_ERR, "Keeping the entries of playlist %ls%ls while it is empty, once",
                  dir.m_path.c_str(), fileName.c_str());
            RetryScanLater();
            return;
        }
    }
    // Gone, not to be shared, or read whole and no longer a song or an M3U
    // list: a definite answer.
    MVLOG(LOG_INFO, "Withdrawing %ls%ls: %s", dir.m_path.c_str(), fileName.c_str(),
          error != 0 ? "it is gone"
          : read     ? "it no longer reads as its kind"
                     : "it is not to be shared");
    WithdrawFiles({known->GetClientFileID()});
}

void FileScanner::KeepUnstatedFile(const SharedDir& dir, const std::wstring& fileName, int error) {
    MVLOG(LOG_ERR, "Keeping %ls%ls as it was until it can be stat'ed: %s", dir.m_path.c_str(),
          fileName.c_str(), std::strerror(error));
    auto known = m_filesByPath.find(PathKeyRef{fileName, dir.m_id});
    if (known != m_filesByPath.end() && known->second->MarkSeen(m_scanSerial))
        ++m_numSeen;
    RetryScanIfKept(known != m_filesByPath.end(), error, dir.m_path, fileName);
}

std::unique_ptr<SharedFile> FileScanner::MakeSharedFile(const SharedDir& dir, const PathKey& key,
                                                        const struct stat& record, uint32_t cfID) {
    const std::wstring& name = key.GetFileName();
    const auto size = static_cast<uint32_t>(record.st_size);
    const auto lastModDate = static_cast<uint32_t>(record.st_mtime);
    if (IsPlaylistFile(name)) {
        std::wstring playlistDir;
        if (m_host && m_host->GetPlaylistDir(playlistDir) &&
            !Playlist::IsInPlaylistsFolder(dir.m_path, playlistDir)) {
            MVLOG(LOG_ERR, "Ignoring playlist %ls in %ls becuase it's not in MV directory %ls", name.c_str(),
                  dir.m_path.c_str(), playlistDir.c_str());
            return nullptr;
        }
        return std::make_unique<Playlist>(key, size, lastModDate, cfID);
    }
    if (!isMusicFile(name)) {
        MVLOG(LOG_ERR, "Not sharing %ls%ls: neither music nor a playlist", dir.m_path.c_str(), name.c_str());
        return nullptr;
    }
    return std::make_unique<MusicFile>(key, 0, size, lastModDate, cfID, -1);
}

bool FileScanner::AddNewFile(std::unique_ptr<SharedFile> file, SharedFile* replaced) {
    SharedFile* added = file.get();
    const uint32_t replacedId = replaced ? replaced->GetClientFileID() : 0;
    if (!StoreNewRow(*added))
        return false;
    // Looked up again: a commit of the row may have dropped files whose rows
    // it lost. A music file replaced is withdrawn first; a playlist is sent
    // again under its cfID.
    if (SharedFile* old = replacedId != 0 ? FindFileByCfId(replacedId) : nullptr) {
        if (old->GetKind() == SF_PLAYLIST)
            (void)RemoveSharedFile(replacedId);
        else
            WithdrawFiles({replacedId});
    }
    if (added->GetKind() != SF_PLAYLIST) {
        added->SetNewFile(true);
        ++m_numOutstanding;
    }
    m_filesByPath[added->GetKey()] = added;
    m_filesById[added->GetClientFileID()] = std::move(file);
    if (added->MarkSeen(m_scanSerial))
        ++m_numSeen;
    if (added->GetKind() == SF_PLAYLIST) {
        auto* playlist = static_cast<Playlist*>(added);
        (void)playlist->MatchEntriesToFiles(*this);
        playlist->RegisterWaitingEntries(*this);
    }
    QueueDelta(added, SYNC_NEW);
    return true;
}

bool FileScanner::StoreNewRow(SharedFile& file) {
    if (!file.InsertIntoDb(m_tables)) {
        MVLOG(LOG_ERR, "Could not store the row of '%ls'; it is left for a later scan",
              file.GetFileName().c_str());
        RetryStoreLater();
        return false;
    }
    // Rows went with a lost transaction in this scan or the one before:
    // this one is committed before its file is announced, so that the server
    // hears of no file whose row is lost again.
    m_rowsLost = m_rowsLost && m_scanSerial <= m_rowsLostScan + 1;
    if (!m_rowsLost || file.GetKind() != SF_MUSIC_FILE)
        return true;
    auto& music = static_cast<MusicFile&>(file);
    CommitAndBegin();
    const std::vector<uint32_t> lost = m_tables.TakeLostTransactions();
    DropFilesOfLostTransactions(lost);
    if (std::find(lost.begin(), lost.end(), music.GetInsertTransaction()) == lost.end())
        return true;
    music.ForgetRow();
    m_storeStoppedScan = m_scanSerial;
    MVLOG(LOG_ERR,
          "Could not store the row of '%ls'; the music files this scan finds next wait for a later one",
          file.GetFileName().c_str());
    RetryStoreLater();
    return false;
}

void FileScanner::WithdrawFiles(const std::vector<uint32_t>& cfIDs) {
    // A new file whose SYNC_NEW still waits in the queue was never sent: that
    // delta is taken back, and no removal goes for it.
    std::unordered_set<uint32_t> waiting;
    for (uint32_t cfID : cfIDs) {
        if (const SharedFile* file = FindFileByCfId(cfID); file && file->GetNewFile())
            waiting.insert(cfID);
    }
    std::unordered_set<uint32_t> unsent;
    if (!waiting.empty()) {
        std::erase_if(m_serverSyncQueue, [&](const SyncDelta& delta) {
            if (delta.m_type != SYNC_NEW || waiting.count(delta.cfID) == 0)
                return false;
            unsent.insert(delta.cfID);
            return true;
        });
    }
    for (uint32_t cfID : cfIDs) {
        SharedFile* file = FindFileByCfId(cfID);
        if (!file)
            continue;
        if (unsent.count(cfID) == 0)
            QueueDelta(file, SYNC_DEL);
        (void)RemoveSharedFile(cfID);
    }
}

void FileScanner::RetryStoreLater() {
    // Room on the disk may come back at any time: rows that could not be
    // stored are tried again after at most kLongestStoreRetrySeconds, however
    // long the back-off of other failures has grown. A retry that still
    // cannot store stops storing at its first row.
    const int64_t at = platform::MonotonicSeconds() + std::min(m_retryScanDelay, kLongestStoreRetrySeconds);
    if (m_retryScanAt != 0 && m_retryScanAt <= at)
        return;
    m_retryScanAt = at;
    MVLOG(LOG_INFO, "A full scan is to store what was not stored in %lli s",
          static_cast<long long>(at - platform::MonotonicSeconds()));
}

bool FileScanner::RemoveSharedFile(uint32_t cfID) {
    auto byId = m_filesById.find(cfID);
    if (byId == m_filesById.end()) {
        MVLOG(LOG_ERR, "No file with cfID %u to remove", cfID);
        return false;
    }
    SharedFile* file = byId->second.get();
    if (!file->DeleteFromDb(m_tables))
        MVLOG(LOG_ERR, "Could not delete the row of cfID %u", cfID);
    if (file->GetKind() == SF_PLAYLIST) {
        static_cast<Playlist*>(file)->UnregisterEntries(*this);
    } else {
        auto* music = static_cast<MusicFile*>(file);
        RemoveFromSongMap(music, music->GetSongId());
    }
    bool indexed = true;
    auto byPath = m_filesByPath.find(file->GetKey());
    if (byPath != m_filesByPath.end() && byPath->second == file) {
        m_filesByPath.erase(byPath);
    } else {
        MVLOG(LOG_ERR, "Could not find %i/'%ls'", static_cast<int>(file->GetKey().GetDirId()),
              file->GetFileName().c_str());
        SendReportInBackground(L"RemoveSharedFile not found", REPORT_INFO);
        indexed = false;
    }
    if (file->GetNewFile()) {
        MVLOG(LOG_INFO, "deleted a file with the new file flag set: %ls", file->GetFileName().c_str());
        if (m_numOutstanding > 0)
            --m_numOutstanding;
    }
    if (file->SeenInScan(m_scanSerial) && m_numSeen > 0)
        --m_numSeen;
    m_filesById.erase(byId);
    return indexed;
}
