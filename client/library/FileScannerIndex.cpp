// The scanner's index: directory records, files by cfID and by key, the song
// ids the server gave them, the playlists waiting for a song id and their
// rewrites put off.
#include "client/library/FileScanner.h"
#include "client/library/MusicFile.h"
#include "client/library/Playlist.h"
#include "include/crash/Assert.h"
#include "include/fs/FileTypes.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "platform/time/Clock.h"

#include <algorithm>

// Returns the path unchanged when IsNormalizedDirPath accepts it, otherwise with a '/' appended;
// the path-keyed directory lookups assert that form, so callers pass paths through here first.
std::wstring NormalizeDirPath(const std::wstring& path) {
    return IsNormalizedDirPath(path) ? path : path + L'/';
}

// Returns the existing record for the path or creates one. New ids come from pre-incrementing
// m_dirIdCounter, which is what lets LoadAllMetadata find the directories a failed load created by
// their id range.
SharedDir* FileScanner::GetOrAddDirectory(const std::wstring& path) {
    MV_ASSERT(IsNormalizedDirPath(path));
    if (SharedDir* dir = FindDirectoryByPath(path))
        return dir;
    auto dir = std::make_unique<SharedDir>(++m_dirIdCounter, path);
    SharedDir* added = dir.get();
    // m_dirsById owns the record and m_dirsByPath only points into it, so a removal must erase
    // both maps, as LoadAllMetadata and RemoveUnusedFiles do.
    m_dirsByPath[path] = added;
    m_dirsById[added->m_id] = std::move(dir);
    return added;
}

SharedDir* FileScanner::FindDirectoryByPath(const std::wstring& path) {
    MV_ASSERT(IsNormalizedDirPath(path));
    auto it = m_dirsByPath.find(path);
    return it == m_dirsByPath.end() ? nullptr : it->second;
}

const SharedDir* FileScanner::FindDirectory(uint32_t dirId) const {
    auto it = m_dirsById.find(dirId);
    return it == m_dirsById.end() ? nullptr : it->second.get();
}

// Indexes one stored row during the load, while queueing is disabled (asserted), so no SYNC_NEW
// goes out for it. A row with offset 0 or an empty name is only logged. When the key is already
// indexed, the row with the larger offset keeps the index entry and the other row is deleted from
// the tables.
void FileScanner::AddFileFromDb(uint32_t dirId, const std::wstring& fileName, int64_t offset, uint32_t size,
                                uint32_t lastModDate, uint32_t songId, int32_t playCount) {
    MV_ASSERT(m_queueDisabled);
    const PathKey key(fileName, dirId);
    if (offset == 0 || fileName.empty()) {
        MVLOG(LOG_ERR, "Skipping stored row %lli for %u/'%ls': no key or no name",
              static_cast<long long>(offset), dirId, fileName.c_str());
        return;
    }
    uint32_t cfID = 0;
    if (auto known = m_filesByPath.find(key); known != m_filesByPath.end()) {
        // One file, one row: the newer row stays. A row inserted while an
        // older one of the file was still there (its delete went with a
        // rolled-back transaction) has the larger id, and holds what was
        // stored since, the song id and play count among it.
        auto* older = static_cast<MusicFile*>(known->second);
        // Offset serves as the row id. With rows 12 and 40 for one key, 40 stays: if 12 was
        // indexed first it is replaced, and if 40 was first, 12 is deleted and returns here.
        const bool newer = offset > older->GetOffset();
        MVLOG(LOG_ERR, "Deleting stored row %lli: %u/'%ls' has a row already, %lli, and the newer stays",
              static_cast<long long>(newer ? older->GetOffset() : offset), dirId, fileName.c_str(),
              static_cast<long long>(newer ? offset : older->GetOffset()));
        if (!newer) {
            (void)MusicFile(key, offset, size, lastModDate, 0, playCount).DeleteFromDb(m_tables);
            return;
        }
        (void)older->DeleteFromDb(m_tables);
        // The song map must drop the older file, and its cfID must be read, before erasing it from
        // m_filesById destroys it; otherwise the song list would keep a dangling pointer.
        RemoveFromSongMap(older, older->GetSongId());
        // The newer row takes the older one's place and cfID.
        cfID = older->GetClientFileID();
        m_filesByPath.erase(known);
        m_filesById.erase(cfID);
    }
    auto file =
        std::make_unique<MusicFile>(key, offset, size, lastModDate, cfID != 0 ? cfID : NextCfId(), playCount);
    file->SetSongId(songId);
    MusicFile* added = file.get();
    // Passing 0 seconds means any playlist waiting for this song id is filled with a duration of
    // 0.
    IndexSongId(added, 0);
    m_filesByPath[key] = added;
    m_filesById[added->GetClientFileID()] = std::move(file);
}

SharedFile* FileScanner::FindFileByCfId(uint32_t cfID) {
    auto it = m_filesById.find(cfID);
    return it == m_filesById.end() ? nullptr : it->second.get();
}

// Returns 0 when the path cannot be split, its directory was never indexed, or the name is not in
// that directory.
uint32_t FileScanner::GetCfIdForPath(const std::wstring& path) {
    std::wstring dirName, fileName;
    if (!SplitPath(path, dirName, fileName))
        return 0;
    const SharedDir* dir = FindDirectoryByPath(NormalizeDirPath(dirName));
    if (!dir)
        return 0;
    auto it = m_filesByPath.find(PathKeyRef{fileName, dir->m_id});
    return it == m_filesByPath.end() ? 0 : it->second->GetClientFileID();
}

// Adds the file to its song id's list unless it is already there, asserting that no other listed
// file has its cfID. It then gives every playlist waiting for that id the file's path, its title
// from NameWithoutExtension and the given seconds. Song id 0 is never indexed.
void FileScanner::IndexSongId(MusicFile* file, uint32_t seconds) {
    const uint32_t songId = file->GetSongId();
    if (songId == 0)
        return;
    std::list<MusicFile*>& files = m_songMap[songId];
    int counter = 0;
    for (MusicFile* other : files) {
        if (other == file)
            ++counter;
        else
            MV_ASSERT(other->GetClientFileID() != file->GetClientFileID());
    }
    MV_ASSERT(counter <= 1);
    if (counter == 0)
        files.push_back(file);

    auto waiting = m_waitingPlaylists.find(songId);
    if (waiting == m_waitingPlaylists.end())
        return;
    // Taken out first: a playlist that is filled may register or withdraw.
    std::list<Playlist*> playlists = std::move(waiting->second);
    m_waitingPlaylists.erase(waiting);
    std::wstring path;
    file->GetFullPath(path, *this);
    const std::wstring title = NameWithoutExtension(file->GetFileName());
    for (Playlist* playlist : playlists) {
        bool rewriteLater = false;
        // A positive count of filled entries means the playlist changed and is queued as SYNC_NEW;
        // QueueDelta drops it while queueing is disabled.
        if (playlist->FillEntriesForSong(songId, path, title, static_cast<int32_t>(seconds), &rewriteLater) >
            0)
            QueueDelta(playlist, SYNC_NEW);
        if (!rewriteLater)
            continue;
        // operator[] creates the rewrite record, keyed by the playlist's cfID, the first time it
        // is needed.
        PutOffRewrite& rewrite = m_putOffRewrites[playlist->GetClientFileID()];
        // One file a song: the latest.
        std::erase_if(rewrite.songs, [songId](const ArrivedSong& song) { return song.songId == songId; });
        rewrite.songs.push_back(ArrivedSong{songId, path, title, static_cast<int32_t>(seconds)});
        // Each arrival moves the due time to now + kRestSeconds, so a run of arrivals keeps
        // pushing the rewrite back until none comes for that long.
        rewrite.dueAt = platform::MonotonicSeconds() + Playlist::kRestSeconds;
    }
}

// Handles only records whose due time has passed. A playlist answering RW_LATER keeps its song
// list and waits another kRestSeconds. Any other answer, or a cfID that no longer names a
// playlist, drops the record.
void FileScanner::RewriteRestedPlaylists() {
    const int64_t now = platform::MonotonicSeconds();
    for (auto it = m_putOffRewrites.begin(); it != m_putOffRewrites.end();) {
        PutOffRewrite& rewrite = it->second;
        if (now < rewrite.dueAt) {
            ++it;
            continue;
        }
        // A playlist that went takes its rewrite along.
        SharedFile* file = FindFileByCfId(it->first);
        if (file && file->GetKind() == SF_PLAYLIST &&
            static_cast<Playlist*>(file)->RewriteForSongs(rewrite.songs) == Playlist::RW_LATER) {
            rewrite.dueAt = now + Playlist::kRestSeconds;
            ++it;
        } else {
            it = m_putOffRewrites.erase(it);
        }
    }
}

// Song id 0 and unknown ids are ignored. Every occurrence of the pointer is removed, and an
// emptied list is erased, so each key left in m_songMap has at least one file; GetRandomSongId
// depends on that.
void FileScanner::RemoveFromSongMap(MusicFile* file, uint32_t songId) {
    auto it = m_songMap.find(songId);
    if (songId == 0 || it == m_songMap.end())
        return;
    it->second.remove(file);
    if (it->second.empty())
        m_songMap.erase(it);
}

// Registering the same playlist twice for one song id leaves a single entry.
void FileScanner::AddWaitingPlaylist(Playlist* playlist, uint32_t songId) {
    std::list<Playlist*>& playlists = m_waitingPlaylists[songId];
    if (std::find(playlists.begin(), playlists.end(), playlist) == playlists.end())
        playlists.push_back(playlist);
}

// An emptied list is erased, so a missing key means nothing is waiting for that id.
void FileScanner::RemoveWaitingPlaylist(Playlist* playlist, uint32_t songId) {
    auto it = m_waitingPlaylists.find(songId);
    if (it == m_waitingPlaylists.end())
        return;
    it->second.remove(playlist);
    if (it->second.empty())
        m_waitingPlaylists.erase(it);
}
