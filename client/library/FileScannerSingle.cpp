// Requests from the rest of the program: scan one file now, find a file by
// cfID or song id, and apply imported play counts.
#include "client/core/RandomSource.h"
#include "client/library/FileScanner.h"
#include "client/library/MusicFile.h"
#include "include/fs/FileTypes.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"

namespace {

// Null input or any kind other than SF_MUSIC_FILE gives nullptr, so callers can wrap
// FindFileByCfId directly.
MusicFile* AsMusicFile(SharedFile* file) {
    return file && file->GetKind() == SF_MUSIC_FILE ? static_cast<MusicFile*>(file) : nullptr;
}

} // namespace

// A request with song id 0 while a full scan runs becomes initScan(false). With queueing on, that
// only asks for another full scan afterwards; with queueing off, it cancels the scan and starts
// over.
void FileScanner::ScanSingleFile(const std::wstring& path, uint32_t songId) {
    if (songId == 0 && m_scanning) {
        initScan(false);
        return;
    }
    std::wstring dirName, fileName;
    if (!SplitPath(path, dirName, fileName) || fileName.empty()) {
        MVLOG(LOG_ERR, "Cannot scan '%ls': no folder and file name", path.c_str());
        return;
    }
    // Files whose rows a failed commit took are withdrawn both before the load and again after the
    // add, since the add writes rows of its own.
    DropFilesOfLostRows();
    // Stored rows first: a file added before them would take the key of its
    // own row, and the load would then delete that row.
    if (!LoadStoredFilesOnce()) {
        MVLOG(LOG_ERR, "Not scanning '%ls' before the stored files are loaded", path.c_str());
        RetryScanLater();
        return;
    }
    SharedDir* dir = GetOrAddDirectory(NormalizeDirPath(dirName));
    AddScannedFileIn(*dir, fileName, WideToUtf8(fileName), songId);
    DropFilesOfLostRows();
}

// songId is reset to 0 first, so it reads 0 on every false return. The row is loaded only to read
// the id, and the metadata is released again. A CRC failure is not passed on.
bool FileScanner::GetSongIdForCfId(uint32_t cfID, uint32_t& songId) {
    songId = 0;
    MusicFile* file = AsMusicFile(FindFileByCfId(cfID));
    bool crcFailed = false;
    if (!file || !file->LoadFromDb(m_tables, &crcFailed))
        return false;
    songId = file->GetSongId();
    file->ReleaseMetadata();
    return true;
}

bool FileScanner::FillFileInfo(MusicFile& file, SongFileInfo& info, bool* failed) {
    bool crcFailed = false;
    const MusicFile::RowLoad loaded = file.LoadRow(m_tables, &crcFailed);
    // *failed is true only for RL_FAILED; other results that are not RL_LOADED return false with
    // *failed false.
    if (failed)
        *failed = loaded == MusicFile::RL_FAILED;
    if (loaded != MusicFile::RL_LOADED)
        return false;
    file.GetFullPath(info.path, *this);
    info.name = NameWithoutExtension(file.GetFileName());
    info.encType = file.GetMetadata()->GetEncType();
    info.printSecs = file.GetMetadata()->GetPrintSecs();
    file.ReleaseMetadata();
    return true;
}

bool FileScanner::GetFileInfoByCfId(uint32_t cfID, SongFileInfo& info, bool* failed) {
    if (failed)
        *failed = false;
    MusicFile* file = AsMusicFile(FindFileByCfId(cfID));
    return file && FillFileInfo(*file, info, failed);
}

// Takes the front of the song's list, which is the earliest indexed file still present because
// IndexSongId appends.
bool FileScanner::GetSongFileBySongId(uint32_t songId, SongFileInfo& info, bool* failed) {
    if (failed)
        *failed = false;
    auto it = m_songMap.find(songId);
    return it != m_songMap.end() && !it->second.empty() && FillFileInfo(*it->second.front(), info, failed);
}

// The cfID is used only when that file still carries the asked song id and its row loads.
// Otherwise any file of songId is used: for example, cfID 7 now holding song 12, asked for song 9,
// falls back to m_songMap[9].front().
bool FileScanner::GetSongFile(uint32_t songId, uint32_t cfID, std::wstring& path, uint32_t& encType) {
    MVLOG(LOG_INFO, "Looking for %u/%u", songId, cfID);
    if (MusicFile* file = AsMusicFile(FindFileByCfId(cfID))) {
        bool crcFailed = false;
        const bool loaded = file->GetSongId() == songId && file->LoadFromDb(m_tables, &crcFailed);
        if (loaded) {
            file->GetFullPath(path, *this);
            encType = file->GetMetadata()->GetEncType();
            file->ReleaseMetadata();
            return true;
        }
        MVLOG(LOG_ERR, "Found cfID, but had other problem, %p/%i/%i", static_cast<void*>(file),
              static_cast<int>(file->GetSongId()), loaded ? 1 : 0);
    }
    MVLOG(LOG_ERR, "Could not find file based on cfID %u", cfID);
    SongFileInfo info;
    if (!GetSongFileBySongId(songId, info))
        return false;
    path = info.path;
    encType = info.encType;
    return true;
}

// Advances Next() % size steps from the first key, so the cost is linear in the number of song
// ids. Returns 0 when none is indexed.
uint32_t FileScanner::GetRandomSongId() {
    if (m_songMap.empty())
        return 0;
    auto it = m_songMap.begin();
    std::advance(it, GetRandomSource().Next() % m_songMap.size());
    return it->first;
}

// Skips paths that cannot be split, unknown directories, names not indexed, non-music files and
// unchanged counts. Each other change is stored. An increase is reported only for files with a
// song id.
void FileScanner::UpdatePlayCounts(const ITunesPlayCounts& counts, std::vector<PlayCountDelta>& increases) {
    int changes = 0;
    for (const auto& [path, count] : counts) {
        std::wstring dirName, fileName;
        if (!SplitPath(path, dirName, fileName))
            continue;
        const SharedDir* dir = FindDirectoryByPath(NormalizeDirPath(dirName));
        if (!dir)
            continue;
        auto known = m_filesByPath.find(PathKeyRef{fileName, dir->m_id});
        MusicFile* file = known == m_filesByPath.end() ? nullptr : AsMusicFile(known->second);
        if (!file || file->GetPlayCount() == count)
            continue;
        const int32_t old = file->GetPlayCount();
        if (file->GetSongId() != 0 && count > old && count >= 1) {
            // An old count of -1 is taken as nothing counted before. Old -1 and new 5 reports 5;
            // old 3 and new 5 reports 2. A drop from 5 to 3 is stored but not reported.
            const int64_t increase = old == -1 ? count : static_cast<int64_t>(count) - old;
            increases.push_back({file->GetSongId(), static_cast<uint32_t>(increase)});
        }
        ++changes;
        file->SetPlayCount(count);
        if (!file->SavePlayCount(m_tables))
            MVLOG(LOG_ERR, "Could not store the play count of '%ls'", path.c_str());
    }
    MVLOG(LOG_INFO, "updated playcounts, recorded %i changes", changes);
    // Commits only when a count changed.
    if (changes > 0)
        CommitAndBegin();
    DropFilesOfLostRows();
}
