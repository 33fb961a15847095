// The index of the shared music files and playlists, run on the core thread:
// the directory records, one SharedFile per file (by cfID and by PathKey),
// the song ids the server gave them, and the metadata tables behind them.
// Full scans walk the shared folders one directory listing or one file per
// step; every change is queued for the server, and the server's window bounds
// the new files sent and not yet acknowledged.
#pragma once

#include "client/library/ITunesImport.h"
#include "client/library/MetadataTables.h"
#include "client/library/PathKey.h"
#include "client/library/ScannerRecords.h"
#include "client/library/SharedDir.h"
#include "client/library/SongInfo.h"
#include "client/library/SyncDelta.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FileMetaData;
class IScannerHost;
namespace platform {
class DirReader;
}
class MusicFile;
class Playlist;
class SharedFile;

class FileScanner {
  public:
    // Hands a file to the desktop's default application: true when started,
    // else false with an errno value in *error.
    using FileOpener = std::function<bool(const std::wstring& path, int* error)>;
    // SetSongInfo commits at most this often.
    static constexpr int64_t kSongInfoCommitSeconds = 61;
    // A quick scan adds files with poor tags only while fewer are known.
    static constexpr size_t kQuickScanGoodTagsFrom = 5;
    // A full scan that left folders unlisted or files unstored is followed by
    // another this long after it; after each such scan in a row twice as
    // long, up to the longest.
    static constexpr int64_t kRetryScanSeconds = 60;
    static constexpr int64_t kLongestRetryScanSeconds = 3600;
    // Rows that could not be stored are tried again after at most this long.
    static constexpr int64_t kLongestStoreRetrySeconds = 300;

    // `host` (may be null) outlives the scanner.
    explicit FileScanner(IScannerHost* host);
    virtual ~FileScanner();
    FileScanner(const FileScanner&) = delete;
    FileScanner& operator=(const FileScanner&) = delete;

    // Start-up, with the configuration database that also holds the
    // metadata tables. False (logged) when the tables cannot be had.
    virtual bool InitMetadataDb(const std::vector<std::wstring>& shares, sqlite3* db);
    // Takes effect at the next initScan.
    virtual void SetCurShares(const std::vector<std::wstring>& shares);

    // ---- the full scan ----
    // Starts a full scan; while one runs with queueing on, only asks for
    // another after it (force: cancels it and starts afresh).
    virtual void initScan(bool force);
    // One directory listing or one file; with no scan running, starts the
    // scan to be retried once it is due.
    virtual void ScanStep();
    // Folders or files of the running scan wait, or a scan to be retried is
    // due.
    virtual bool HasWorkUnits() const;
    // The new files not yet acknowledged are fewer than the server's window.
    virtual bool BelowOutstandingLimit() const;
    virtual bool IsScanning() const { return m_scanning; }
    virtual int GetNumFiles() const { return static_cast<int>(m_filesById.size()); }
    uint32_t GetNumScans() const { return m_numScans; }
    // Ends a running scan without its removal sweep.
    void CancelScan();
    // Drops the queued changes (queueing stays off until the server asks
    // for a listing) and cancels a running scan.
    virtual void Reset();
    virtual std::wstring GetStatusText() const;

    // Adds, re-reads or leaves alone one file of a directory that has a
    // record (`dirName` in NormalizeDirPath form); a non-zero song id is
    // stored with a file that is added.
    void AddScannedFile(const std::wstring& dirName, const std::wstring& fileName, uint32_t songId);
    // Drops the file's object, row and index entries; queues nothing. False
    // (logged and reported) when the indexes disagreed about it.
    bool RemoveSharedFile(uint32_t cfID);

    // ---- the metadata tables ----
    // Every stored row becomes a MusicFile (with a new cfID). False (logged)
    // when the rows could not all be read, or the host is stopping: what was
    // loaded is dropped again, the rows stay for the next try.
    [[nodiscard]] bool LoadAllMetadata();
    // Until it succeeds: LoadAllMetadata, then changes are queued. False
    // while the stored rows are not loaded.
    [[nodiscard]] bool LoadStoredFilesOnce();
    virtual void BeginTransaction() { m_tables.BeginTransaction(); }
    virtual void EndTransaction() { m_tables.EndTransaction(); }
    virtual bool IsInTransaction() const { return m_tables.IsInTransaction(); }
    // Commits the writes that have waited their interval (song infos their
    // own) although no further write came; the core calls it every pass.
    void CommitWaitingWrites();
    // Frees every file, directory, work unit and delta, and lets go of the
    // prepared statements (at shutdown).
    virtual void Cleanup();
    MetadataTables& GetTables() { return m_tables; }
    sqlite3* GetDb() const { return m_tables.GetDb(); }
    // A peer download with this content and these tags arrived before; none
    // when the lookup failed.
    std::optional<bool> LookUpDownload(const FileMetaData& metadata);
    // Remembers a finished peer download.
    void SaveDownload(const std::wstring& path);

    // ---- directories (paths in NormalizeDirPath form) ----
    SharedDir* GetOrAddDirectory(const std::wstring& path);
    SharedDir* FindDirectoryByPath(const std::wstring& path);
    const SharedDir* FindDirectory(uint32_t dirId) const;

    // ---- files and lookups ----
    // A stored row, at start: known, neither queued nor new.
    void AddFileFromDb(uint32_t dirId, const std::wstring& fileName, int64_t offset, uint32_t size,
                       uint32_t lastModDate, uint32_t songId, int32_t playCount);
    virtual SharedFile* FindFileByCfId(uint32_t cfID);
    // 0 when the path names no known file.
    virtual uint32_t GetCfIdForPath(const std::wstring& path);
    // The song id of the music file with this cfID (0 when it has none);
    // false when there is no such music file or its row does not load.
    virtual bool GetSongIdForCfId(uint32_t cfID, uint32_t& songId);
    // The music file with this cfID; false when there is none or its row does
    // not load (a checksum failure among others). *failed (when given) tells
    // a database that did not answer from a file that is not there.
    virtual bool GetFileInfoByCfId(uint32_t cfID, SongFileInfo& info, bool* failed = nullptr);
    // The first file carrying this song id; false when none does or its row
    // does not load; *failed as above.
    virtual bool GetSongFileBySongId(uint32_t songId, SongFileInfo& info, bool* failed = nullptr);
    // The file to stream for (song id, cfID): that file when it carries the
    // song, else any file that does.
    bool GetSongFile(uint32_t songId, uint32_t cfID, std::wstring& path, uint32_t& encType);
    // A song id of some known file, 0 when none has one.
    uint32_t GetRandomSongId();
    // The server identified a file: its song id, names and ids go into its
    // row.
    virtual void SetSongInfo(uint32_t cfID, const SongInfo& info);

    // A song id 0 waits for a running full scan; otherwise the file is
    // scanned at once.
    virtual void ScanSingleFile(const std::wstring& path, uint32_t songId);
    // Stores imported play counts; the increases of files with a song id go
    // to `increases`.
    virtual void UpdatePlayCounts(const ITunesPlayCounts& counts, std::vector<PlayCountDelta>& increases);
    virtual void ResolveImportedPlaylists(const ImportedPlaylists& imported,
                                          std::list<ResolvedPlaylist>& out);

    // ---- playlists waiting for a song id to have a file ----
    virtual void AddWaitingPlaylist(Playlist* playlist, uint32_t songId);
    virtual void RemoveWaitingPlaylist(Playlist* playlist, uint32_t songId);
    // Tries again the playlist rewrites put off while their files were not
    // at rest, each once its wait is over; the core calls it every pass.
    void RewriteRestedPlaylists();

    // ---- the change queue (the caller owns what PopDelta returns) ----
    virtual size_t GetSyncQueueSize() const { return m_serverSyncQueue.size(); }
    // The oldest delta; null when the queue is empty.
    virtual std::unique_ptr<SyncDelta> PopDelta();
    // Drops every queued delta and turns queueing off.
    void ClearSyncQueue();
    // Queues every known file as new, in place of whatever was queued; false
    // (logged) when the stored rows do not load: nothing is queued.
    [[nodiscard]] virtual bool QueueFullListing();
    // The server has taken a new file.
    virtual void FinishNewFile(uint32_t cfID);
    virtual void SetMaxOutstanding(uint32_t window) { m_maxOutstanding = window; }
    // Compares the flagged new files with the outstanding count; a mismatch
    // is logged, reported and corrected.
    virtual void CheckNumOutstanding();
    int32_t GetNumOutstanding() const { return m_numOutstanding; }
    // High word: the scanner's construction time; low word: deltas taken.
    virtual uint64_t GetChangeStamp() const;

    // ---- for the file records and orders ----
    // The shared folder that holds `directory`, and the path below it.
    bool FindShareForPath(const std::wstring& directory, std::wstring& rest) const;
    // Replaces the opener (xdg-open) used to play files; empty restores it.
    void SetFileOpener(FileOpener opener) { m_opener = std::move(opener); }
    bool OpenWithDefaultApp(const std::wstring& path, int* error);

  protected:
    bool ShouldStop() const;
    uint32_t NextCfId() { return ++m_cfIdCounter; }
    // Adds the file to the song map under its song id (none for 0) and
    // completes the playlists that waited for it.
    void IndexSongId(MusicFile* file, uint32_t seconds);
    // Takes the file out of the song map's list for `songId`; nothing when it
    // is not there.
    void RemoveFromSongMap(MusicFile* file, uint32_t songId);
    // One more delta taken (the change stamp's low word).
    void CountDeltaTaken() { ++m_deltasTaken; }

    // The file-system calls of a scan, each 0 or an errno value; tests put
    // failures in their place. Opens `path` (UTF-8) in `reader`.
    virtual int OpenFolder(platform::DirReader& reader, const std::string& path);
    // The file's stat record: looked up by name in the directory listed last
    // when it is that one, else by its path.
    virtual int StatFile(const SharedDir& dir, const std::string& utf8Name, struct stat& record);

  private:
    // ---- the walk ----
    // Lists a directory: its folders are queued, its music files and
    // playlists kept for the steps that follow.
    void ScanDirectory(const SharedDir& dir);
    void QueueDirectory(const SharedDir& parent, const std::wstring& name);
    void ForgetListing();
    // A folder that could not be listed, wholly or at all, for `error`: the
    // files known below it count as seen, and its directory records stay.
    void KeepFilesBelow(const SharedDir& dir, int error);
    // A full scan tries again what failed for `error` when known files were
    // kept because of it, or the failure is a shortage that passes.
    void RetryScanIfKept(bool kept, int error, const std::wstring& dirPath, const std::wstring& fileName);
    // `utf8Name` is `fileName` as the system names it.
    void AddScannedFileIn(SharedDir& dir, const std::wstring& fileName, const std::string& utf8Name,
                          uint32_t songId);
    // The file made from a stat record and read; null (logged) when it is
    // not to be shared.
    std::unique_ptr<SharedFile> MakeSharedFile(const SharedDir& dir, const PathKey& key,
                                               const struct stat& record, uint32_t cfID);
    // Enters a read file in the indexes and its row, and queues it, in the
    // place of `replaced` (the file known under its key) when given; false
    // (logged) when its row cannot be stored, and `replaced` stays then.
    bool AddNewFile(std::unique_ptr<SharedFile> file, SharedFile* replaced = nullptr);
    // Inserts the row of a file to be added; while rows are being lost,
    // commits it before the file is announced. False (logged) when it is not
    // stored.
    bool StoreNewRow(SharedFile& file);
    // A listed file that cannot be stat'ed (for `error`, not for being gone)
    // stays as it is known, and is looked at again by a later scan when it
    // is known.
    void KeepUnstatedFile(const SharedDir& dir, const std::wstring& fileName, int error);
    // A found file that was not made (not to be shared) or not loaded
    // (`read`): the file `known` under its key stays while it cannot be read
    // or is an empty playlist found so once, and is withdrawn otherwise.
    void TakeUnloadedFile(const SharedDir& dir, const std::wstring& fileName, const struct stat& record,
                          const SharedFile* read, SharedFile* known);
    // Queues the removal of each file, or takes back its new-file delta when
    // that was never sent, and drops the file.
    void WithdrawFiles(const std::vector<uint32_t>& cfIDs);
    void RemoveUnusedFiles();
    // The sweep of the scan that ends, unless something it could not see
    // keeps the files.
    void SweepUnseenFiles();
    void EndOfScan();
    void finishScan();
    // Something could not be listed or stored: a full scan after this one, or
    // after a while when none runs.
    void RetryScanLater();
    bool RetryScanDue() const;
    // A row could not be stored: a full scan tries again, after at most
    // kLongestStoreRetrySeconds.
    void RetryStoreLater();
    // Drops the files whose rows went with a lost transaction (the server is
    // told they went); a later scan adds them again.
    void DropFilesOfLostRows();
    void DropFilesOfLostTransactions(const std::vector<uint32_t>& lost);

    void QueueDelta(const SharedFile* file, SyncDeltaType type);
    void QueueDelta(const SyncDelta& delta);
    void CommitAndBegin();
    bool FillFileInfo(MusicFile& file, SongFileInfo& info, bool* failed = nullptr);

    IScannerHost* m_host;
    std::vector<std::wstring> m_curShares;
    // Directories still to list (NormalizeDirPath form).
    std::deque<std::wstring> m_workUnits;
    std::unordered_map<uint32_t, std::unique_ptr<SharedFile>> m_filesById;
    std::unordered_map<uint32_t, std::unique_ptr<SharedDir>> m_dirsById;
    std::unordered_map<uint32_t, std::list<MusicFile*>> m_songMap;
    std::unordered_map<uint32_t, std::list<Playlist*>> m_waitingPlaylists;
    // Rewrites put off, by the playlist's cfID (kept when a changed file is
    // read again): the songs to fill in, one file each, and when to try
    // again (monotonic seconds).
    struct PutOffRewrite {
        std::vector<ArrivedSong> songs;
        int64_t dueAt = 0;
    };
    std::map<uint32_t, PutOffRewrite> m_putOffRewrites;
    uint32_t m_cfIdCounter = 0;
    uint32_t m_dirIdCounter = 0;
    bool m_scanning = false;
    // The number of the running (or last) full scan, and how many indexed
    // files it has found so far: when that is all of them, none is swept.
    uint32_t m_scanSerial = 0;
    size_t m_numSeen = 0;
    bool m_rescanRequested = false;
    // A listing of this scan stopped early: its sweep would remove files
    // that are still there.
    bool m_listingCutShort = false;
    // Something of the running scan is to be tried again; when the retry scan
    // starts (monotonic seconds, 0 for none), and how long after a scan.
    bool m_retryAfterScan = false;
    int64_t m_retryScanAt = 0;
    int64_t m_retryScanDelay = kRetryScanSeconds;
    // Rows went with a lost transaction during (or after) the scan of this
    // number: until the scan after it ends, each new row is committed before
    // its file is announced. The scan of the other number could not store
    // one and leaves music files for later.
    bool m_rowsLost = false;
    uint32_t m_rowsLostScan = 0;
    uint32_t m_storeStoppedScan = 0;
    int64_t m_scanStartTime = 0;
    int64_t m_lastScanDuration = 0;
    uint32_t m_deltasTaken = 0;
    std::deque<SyncDelta> m_serverSyncQueue;
    std::unordered_map<std::wstring, SharedDir*> m_dirsByPath;
    std::map<PathKey, SharedFile*, PathKeyLess> m_filesByPath;
    bool m_queueDisabled = true;
    bool m_metadataLoaded = false;
    uint32_t m_numScans = 0;
    int32_t m_numOutstanding = 0;
    uint32_t m_maxOutstanding = 0;
    bool m_quickScan = true;
    // The quick scan is made once, even when the count of scans cannot be
    // stored.
    bool m_quickScanDone = false;
    uint32_t m_constructionTime;
    MetadataTables m_tables;
    FileOpener m_opener;
    // The path of the file being stat'ed, kept to spare an allocation a file.
    std::string m_statPath;
    // The directory listed last: open while its files are added, one a step
    // and the last listed first, before the next directory is listed. The
    // name slots are reused from one directory to the next.
    struct ListedName {
        std::wstring wide;
        std::string utf8;
    };
    struct ListedDirectory {
        std::unique_ptr<platform::DirReader> reader;
        uint32_t dirId = 0;
        std::vector<ListedName> names;
        // The slots that hold names still to add.
        size_t count = 0;
    };
    ListedDirectory m_listed;
};
