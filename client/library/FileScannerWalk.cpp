// The full scan: its start, one step at a time through the shared folders,
// the sweep of files it did not find, its end or cancellation, and the scan
// that tries again what a scan could not list or store.
#include "client/library/FileScanner.h"
#include "client/library/IScannerHost.h"
#include "client/library/SharedFile.h"
#include "include/fs/FileTypes.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "include/text/Utf8.h"
#include "platform/fs/DirReader.h"
#include "platform/fs/FileOps.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Directory paths this long or longer are not entered.
constexpr size_t kMaxDirPath = PATH_MAX;
// A shared name is longer than its 4-character extension.
constexpr size_t kMinSharedNameLength = 5;

// No descriptor or memory left, in the process or the system: a shortage
// that passes by itself.
bool IsShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

} // namespace

void FileScanner::initScan(bool force) {
    MVLOG(LOG_VERB, "initScan called, scanning: %i, qd: %i, sr: %i, hc: %i", m_scanning ? 1 : 0,
          m_queueDisabled ? 1 : 0, m_rescanRequested ? 1 : 0, force ? 1 : 0);
    if (m_scanning) {
        if (!m_queueDisabled && !force) {
            m_rescanRequested = true;
            return;
        }
        CancelScan();
    }
    // The scan starting now is the one that was asked for, and the one to be
    // retried.
    m_rescanRequested = false;
    m_retryScanAt = 0;
    // Without every stored row, known files would be taken for new ones.
    if (!LoadStoredFilesOnce()) {
        MVLOG(LOG_ERR, "Not scanning: the stored files could not be loaded");
        RetryScanLater();
        return;
    }
    m_listingCutShort = false;
    m_quickScan = !m_quickScanDone && m_host && m_host->GetFileScanCount() == 0;
    if (m_quickScan)
        MVLOG(LOG_INFO, "first scan -- trying to be quick about it");
    m_scanning = true;
    m_scanStartTime = platform::MonotonicSeconds();
    for (const std::wstring& share : m_curShares) {
        if (share.empty())
            continue; // would be "/", the whole machine
        const std::wstring path = NormalizeDirPath(share);
        MVLOG(LOG_VERB, "adding share %ls to base scan", path.c_str());
        m_workUnits.push_back(path);
    }
    for (auto& [id, dir] : m_dirsById)
        dir->m_inUse = false;
    // Every indexed file is now unseen.
    ++m_scanSerial;
    m_numSeen = 0;
    BeginTransaction();
    if (m_workUnits.empty()) {
        MVLOG(LOG_INFO, "no work units in InitScan, finishing");
        SweepUnseenFiles();
        finishScan();
        ++m_numScans;
    }
}

bool FileScanner::HasWorkUnits() const {
    return !m_workUnits.empty() || m_listed.count > 0 || RetryScanDue();
}

bool FileScanner::RetryScanDue() const {
    return !m_scanning && m_retryScanAt != 0 && platform::MonotonicSeconds() >= m_retryScanAt;
}

void FileScanner::RetryScanLater() {
    if (m_scanning) {
        m_retryAfterScan = true;
        return;
    }
    if (m_retryScanAt != 0)
        return;
    m_retryScanAt = platform::MonotonicSeconds() + m_retryScanDelay;
    MVLOG(LOG_INFO, "A full scan is to try again in %lli s", static_cast<long long>(m_retryScanDelay));
}

void FileScanner::ScanStep() {
    if (!m_scanning && RetryScanDue()) {
        MVLOG(LOG_INFO, "Starting the full scan that tries again");
        initScan(false);
        return;
    }
    if (!m_scanning || !HasWorkUnits())
        return;
    DropFilesOfLostRows();
    if (m_listed.count > 0) {
        const ListedName& next = m_listed.names[--m_listed.count];
        if (auto it = m_dirsById.find(m_listed.dirId); it != m_dirsById.end())
            AddScannedFileIn(*it->second, next.wide, next.utf8, 0);
    } else {
        const std::wstring path = std::move(m_workUnits.front());
        m_workUnits.pop_front();
        ScanDirectory(*GetOrAddDirectory(path));
    }
    // The program is ending, maybe in the middle of a listing: no sweep.
    if (ShouldStop())
        return;
    DropFilesOfLostRows();
    if (m_workUnits.empty() && m_listed.count == 0)
        EndOfScan();
}

void FileScanner::SweepUnseenFiles() {
    if (m_listingCutShort)
        MVLOG(LOG_ERR, "A listing of this scan stopped early; files it did not see are kept");
    else
        RemoveUnusedFiles();
}

void FileScanner::EndOfScan() {
    ForgetListing();
    SweepUnseenFiles();
    if (m_host)
        m_host->CountFileScan();
    finishScan();
    // Each scan in a row that leaves something to try again waits longer.
    m_retryScanDelay =
        m_retryScanAt != 0 ? std::min(2 * m_retryScanDelay, kLongestRetryScanSeconds) : kRetryScanSeconds;
    ++m_numScans;
    // The quick first scan skipped files with poor tags; a full one follows,
    // once, whether the count of scans could be stored or not.
    if (m_quickScan) {
        m_rescanRequested = true;
        m_quickScanDone = true;
    }
    m_quickScan = false;
    if (m_rescanRequested) {
        MVLOG(LOG_INFO, "Finished scan, but new scan has been requested");
        m_rescanRequested = false;
        initScan(false);
    }
}

int FileScanner::OpenFolder(platform::DirReader& reader, const std::string& path) {
    return reader.Open(path.c_str());
}

void FileScanner::ScanDirectory(const SharedDir& dir) {
    ForgetListing();
    auto reader = std::make_unique<platform::DirReader>();
    if (const int error = OpenFolder(*reader, dir.m_utf8Path); error != 0) {
        MVLOG(LOG_ERR, "FindFirstFile with %ls* failed. errcode: %i", dir.m_path.c_str(), error);
        // Only a folder that is gone lets the sweep remove its files.
        if (!platform::IsNoSuchPath(error)) {
            MVLOG(LOG_ERR, "Keeping the files below %ls until it can be listed: %s", dir.m_path.c_str(),
                  std::strerror(error));
            KeepFilesBelow(dir, error);
        }
        return;
    }
    const char* name = nullptr;
    platform::DirEntryKind kind = platform::DEK_OTHER;
    while (!ShouldStop() && reader->Next(name, kind)) {
        // Directories are walked; a link is never entered, and one that
        // names a file is taken as that file.
        if (kind == platform::DEK_OTHER)
            continue;
        if (m_listed.count == m_listed.names.size())
            m_listed.names.emplace_back();
        ListedName& slot = m_listed.names[m_listed.count];
        if (!Utf8ToWideStrict(name, slot.wide)) {
            MVLOG(LOG_ERR, "Skipping a name that is not valid UTF-8 in %ls: %ls", dir.m_path.c_str(),
                  slot.wide.c_str());
            continue;
        }
        if (kind == platform::DEK_DIRECTORY) {
            QueueDirectory(dir, slot.wide);
        } else if (slot.wide.size() >= kMinSharedNameLength &&
                   (isMusicFile(slot.wide) || IsPlaylistFile(slot.wide))) {
            slot.utf8 = name;
            ++m_listed.count;
        }
    }
    if (reader->Error() != 0) {
        MVLOG(LOG_ERR, "Listing %ls stopped, errcode: %i", dir.m_path.c_str(), reader->Error());
        KeepFilesBelow(dir, reader->Error());
    }
    if (ShouldStop())
        m_listingCutShort = true;
    m_listed.reader = std::move(reader);
    m_listed.dirId = dir.m_id;
}

void FileScanner::ForgetListing() {
    m_listed.reader.reset();
    m_listed.count = 0;
}

void FileScanner::KeepFilesBelow(const SharedDir& dir, int error) {
    bool held = false;
    for (auto& [id, below] : m_dirsById) {
        if (below->m_path.compare(0, dir.m_path.size(), dir.m_path) != 0)
            continue;
        below->m_inUse = true;
        for (auto it = m_filesByPath.lower_bound(PathKeyRef{std::wstring(), id});
             it != m_filesByPath.end() && it->first.GetDirId() == id; ++it) {
            held = true;
            if (it->second->MarkSeen(m_scanSerial))
                ++m_numSeen;
        }
    }
    RetryScanIfKept(held, error, dir.m_path, std::wstring());
}

void FileScanner::RetryScanIfKept(bool kept, int error, const std::wstring& dirPath,
                                  const std::wstring& fileName) {
    // What holds no known file is not tried again (a folder of another user
    // would bring a full scan every hour for ever), unless the failure
    // passes by itself.
    if (kept || IsShortage(error)) {
        RetryScanLater();
        return;
    }
    MVLOG(LOG_INFO, "Nothing known was kept at %ls%ls; it is left for the next scan", dirPath.c_str(),
          fileName.c_str());
}

int FileScanner::StatFile(const SharedDir& dir, const std::string& utf8Name, struct stat& record) {
    if (m_listed.reader && m_listed.dirId == dir.m_id)
        return m_listed.reader->StatEntry(utf8Name.c_str(), record);
    m_statPath = dir.m_utf8Path;
    m_statPath += utf8Name;
    return stat(m_statPath.c_str(), &record) == 0 ? 0 : errno;
}

void FileScanner::QueueDirectory(const SharedDir& parent, const std::wstring& name) {
    std::wstring path = PathJoin(parent.m_path, name);
    if (Utf8Length(path) >= kMaxDirPath) {
        MVLOG(LOG_CRIT, "%ls\\%ls was more than %i chars, skipping", parent.m_path.c_str(), name.c_str(),
              static_cast<int>(kMaxDirPath));
        return;
    }
    m_workUnits.push_back(NormalizeDirPath(path));
}

void FileScanner::RemoveUnusedFiles() {
    // A scan that found every indexed file leaves none to sweep.
    if (m_numSeen < m_filesByPath.size()) {
        std::vector<uint32_t> unused;
        for (const auto& [key, file] : m_filesByPath) {
            if (file->SeenInScan(m_scanSerial))
                continue;
            MVLOG(LOG_VERB, "removing unused file '%ls'", file->GetFileName().c_str());
            unused.push_back(file->GetClientFileID());
        }
        WithdrawFiles(unused);
    }
    for (auto it = m_dirsById.begin(); it != m_dirsById.end();) {
        if (it->second->m_inUse) {
            ++it;
            continue;
        }
        m_dirsByPath.erase(it->second->m_path);
        it = m_dirsById.erase(it);
    }
}

void FileScanner::finishScan() {
    m_lastScanDuration = platform::MonotonicSeconds() - m_scanStartTime;
    CommitAndBegin();
    DropFilesOfLostRows();
    MVLOG(LOG_INFO, "in finishScan, %i deltas in queue", static_cast<int>(m_serverSyncQueue.size()));
    m_scanning = false;
    if (m_retryAfterScan) {
        m_retryAfterScan = false;
        RetryScanLater();
    }
    if (m_host)
        m_host->RequestPlaycountReport();
}

void FileScanner::CancelScan() {
    MVLOG(LOG_INFO, "In CancelScan, %i wus", static_cast<int>(m_workUnits.size() + m_listed.count));
    if (!m_queueDisabled) {
        MVLOG(LOG_INFO, "In CancelScan, queueing server disconn");
        QueueDelta(nullptr, SYNC_DISCONNECT);
    }
    m_workUnits.clear();
    ForgetListing();
    if (m_scanning)
        finishScan();
}

void FileScanner::CommitAndBegin() {
    EndTransaction();
    BeginTransaction();
}
