// Requests to the core from other threads, carried out on the core thread,
// and the getters and share helpers the UI calls.
#include "client/core/KovikCore.h"

#include "client/core/IKovikUI.h"
#include "client/core/LoginUrl.h"
#include "client/library/FileScanner.h"
#include "client/library/MusicSearch.h"
#include "client/library/ShareMon.h"
#include "include/fs/FileCmds.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "include/text/AppStrings.h"
#include "include/text/StringUtil.h"

namespace {

// How long JoinPlayCountImport waits for the import thread to end, in milliseconds.
constexpr uint32_t kImportJoinMs = 5000;

} // namespace

// Any thread may post. The request is only queued under requestLock; it runs later on the core
// thread in ProcessUiRequests, in posting order.
void KovikCore::PostRequest(std::unique_ptr<CoreRequest> request) {
    MutexLock lock(m_requestLock);
    m_requests.push_back(std::move(request));
}

void KovikCore::PostStartRequest() {
    PostRequest(std::make_unique<CoreRequest>(CR_START));
}

void KovikCore::PostChangeAccountRequest() {
    PostRequest(std::make_unique<CoreRequest>(CR_CHANGE_ACCOUNT));
}

// The folder list is copied into the request, so the caller's vector may change after posting.
void KovikCore::PostSetSharesRequest(const std::vector<std::wstring>& folders) {
    PostRequest(
        std::make_unique<CoreRequest>(CR_SET_SHARES, std::make_unique<std::vector<std::wstring>>(folders)));
}

void KovikCore::PostPlayCountsRequest(std::unique_ptr<ITunesPlayCounts> playCounts) {
    PostRequest(std::make_unique<CoreRequest>(CR_PLAY_COUNTS, std::move(playCounts)));
}

// Takes the vector by value and moves it into the request, so no second copy is made.
void KovikCore::PostFoundFoldersRequest(std::vector<std::wstring> folders) {
    PostRequest(std::make_unique<CoreRequest>(
        CR_FOUND_FOLDERS, std::make_unique<std::vector<std::wstring>>(std::move(folders))));
}

void KovikCore::PostITunesPlaylistsRequest(std::unique_ptr<ImportedPlaylists> playlists) {
    PostRequest(std::make_unique<CoreRequest>(CR_ITUNES_PLAYLISTS, std::move(playlists)));
}

// Drains the queue in posting order on the core thread. Null requests are skipped; unknown types
// are logged and dropped.
void KovikCore::ProcessUiRequests() {
    // Held for the whole drain: posters wait while requests run. Handlers
    // take sharesLock inside it, never the other way round.
    MutexLock lock(m_requestLock);
    while (!m_requests.empty()) {
        std::unique_ptr<CoreRequest> request = std::move(m_requests.front());
        m_requests.pop_front();
        if (!request)
            continue;
        switch (request->type) {
        // The credentials are copied under accountLock and used after it is released. The scanner
        // gets the current shares before initScan, then the node connection starts in normal mode.
        case CR_START: {
            std::wstring username, password;
            {
                MutexLock accountLock(m_accountLock);
                username = m_username;
                password = m_password;
            }
            m_scanner->SetCurShares(GetShares());
            m_scanner->initScan(true);
            m_nodeConn->Start(NCM_NORMAL, username, password);
            break;
        }
        case CR_CHANGE_ACCOUNT:
            ChangeAccount();
            break;
        case CR_SET_SHARES:
            if (request->folders)
                SetShares(*request->folders);
            break;
        case CR_PLAY_COUNTS:
            // The import thread is joined and its handle closed before its counts are applied,
            // since RequestPlaycountReport starts no new import while a handle is held.
            JoinPlayCountImport();
            if (request->playCounts)
                AddPlayCounts(*request->playCounts);
            break;
        case CR_FOUND_FOLDERS:
            if (request->folders)
                AddFoundFolders(*request->folders);
            break;
        case CR_ITUNES_PLAYLISTS:
            if (request->playlists)
                m_scanner->ResolveImportedPlaylists(*request->playlists, m_pendingPlaylists);
            break;
        default:
            MVLOG(LOG_ERR, "Unknown core request type %i", request->type);
            break;
        }
    }
}

// Replaces the shares with the user's choice. If the stored set was read, the choice is saved,
// watched, rescanned and announced. If not, it is only held in memory and kept in
// m_sharesChosenUnread for StoredSettingsKnown to merge.
void KovikCore::SetShares(const std::vector<std::wstring>& folders) {
    // Once set, later results from the music search no longer change the shares.
    m_sharesChosen = true;
    {
        MutexLock lock(m_sharesLock);
        m_shares = folders;
    }
    if (!m_sharesLoaded) {
        // The dialog could not show the stored folders: saving the choice over
        // them, or scanning without them, would lose them and sweep their
        // songs. It is added to them once they read.
        m_sharesChosenUnread = folders;
        MVLOG(LOG_ERR, "The stored shares were not read yet; the %i chosen are added to them once they are",
              static_cast<int>(folders.size()));
        return;
    }
    if (m_shareMon)
        m_shareMon->SetShares(folders);
    (void)SaveShares();
    m_scanner->SetCurShares(GetShares());
    m_scanner->initScan(true);
    NotifySharesChanged();
}

// Adds the folders the music search found, unless the user already chose shares, then raises the
// music-search counter so it is no longer zero.
void KovikCore::AddFoundFolders(const std::vector<std::wstring>& folders) {
    if (!m_sharesChosen) {
        for (const std::wstring& folder : folders)
            AddMusicDir(folder);
        (void)SaveShares();
        m_scanner->SetCurShares(GetShares());
        m_scanner->initScan(false);
        // The monitor watches what is shared, found folders included.
        if (m_shareMon)
            m_shareMon->SetShares(GetShares());
    }
    NotifySharesChanged();
    // Cleared after NotifySharesChanged, which sends only while the search is marked running.
    m_searchRunning = false;
    (void)IncrementAction(m_configDb.Get(), kActionMusicSearch);
}

// Waits up to kImportJoinMs for the import thread, then closes its handle; with no thread the wait
// is skipped.
void KovikCore::JoinPlayCountImport() {
    // The import posts its result as its last act, so it ends at once.
    if (m_playCountThread && !WaitThread(m_playCountThread, kImportJoinMs))
        MVLOG(LOG_ERR, "The play-count import did not end after posting its result");
    CloseThreadHandle(&m_playCountThread);
}

void KovikCore::StartPlaylistImport() {
    StartITunesPlaylistImport(m_port);
}

// Applies imported counts through the scanner and adds each song's increase to the pending map.
// Increases of 2 and then 3 for one song before a send leave 5 pending.
void KovikCore::AddPlayCounts(const ITunesPlayCounts& counts) {
    std::vector<PlayCountDelta> increases;
    m_scanner->UpdatePlayCounts(counts, increases);
    for (const PlayCountDelta& delta : increases)
        m_pendingPlayCounts[delta.songId] += delta.increase;
}

// Tells the server only while a music search is running and the connection is up.
void KovikCore::NotifySharesChanged() {
    if (m_searchRunning && m_nodeConn->GetState() == NC_CONNECTED)
        (void)m_nodeConn->SendSharesChanged();
}

// Seeds the shares with the download folder and the candidates found on all drives, marks the
// search as running, then starts the search.
void KovikCore::StartMusicSearch() {
    std::wstring myMusic;
    if (GetDownloadDir(myMusic))
        AddMusicDir(myMusic);
    // There is no music folder shared by all users here.
    std::vector<std::wstring> candidates;
    m_musicSearch->SearchAllDrives(this, candidates);
    for (const std::wstring& folder : candidates)
        AddMusicDir(folder);
    m_searchRunning = true;
    m_musicSearch->Start(this);
}

// Adds a folder unless it equals an existing share (ignoring case) or lies inside one. When it is
// added, any share inside it is removed first. With the share /music/rock, adding /music removes
// it and appends /music; adding /music/jazz after that is rejected.
void KovikCore::AddMusicDir(const std::wstring& path) {
    MVLOG(LOG_INFO, "About to add %ls as music directory", path.c_str());
    if (path.empty())
        return;
    bool unique = true;
    {
        MutexLock lock(m_sharesLock);
        // Shares never nest: a folder inside a share is scanned with it, and
        // a share inside the new folder gives way to it.
        for (const std::wstring& share : m_shares)
            unique = unique && !EqualsNoCase(share, path) && !IsFolderOrInside(share, path);
        if (unique) {
            std::erase_if(m_shares,
                          [&path](const std::wstring& share) { return IsFolderOrInside(path, share); });
            m_shares.push_back(path);
        }
    }
    MVLOG(LOG_INFO, "For '%ls', unique: %i", path.c_str(), unique ? 1 : 0);
}

std::wstring KovikCore::GetUsername() {
    MutexLock lock(m_accountLock);
    return m_username;
}

std::vector<std::wstring> KovikCore::GetShares() {
    MutexLock lock(m_sharesLock);
    return m_shares;
}

int KovikCore::ShareCount() {
    MutexLock lock(m_sharesLock);
    return static_cast<int>(m_shares.size());
}

// The download folder is the user's music folder. An empty lookup returns false and leaves path
// unchanged.
bool KovikCore::GetDownloadDir(std::wstring& path) {
    std::wstring dir = GetSpecialFolderPath(CSIDL_MYMUSIC);
    if (dir.empty())
        return false;
    path = dir;
    return true;
}

// Uses the playlists subfolder of the download folder, creating it when it is absent. path is set
// only on success.
bool KovikCore::GetPlaylistDir(std::wstring& path) {
    std::wstring download;
    if (!GetDownloadDir(download))
        return false;
    std::wstring dir = PathJoin(download, GetAppString(AS_PLAYLISTS_FOLDER));
    if (!isDirectory(dir) && !createDirs(dir + L"/")) {
        MVLOG(LOG_ERR, "Could not create the playlists folder %ls", dir.c_str());
        return false;
    }
    path = dir;
    return true;
}

// The secret and credentials are copied under accountLock, and the URL is built after the lock is
// released.
std::wstring KovikCore::BuildLoginUrl() {
    std::string secret;
    std::wstring username, password;
    {
        MutexLock lock(m_accountLock);
        secret = m_webLoginSecret;
        username = m_username;
        password = m_password;
    }
    return MakeLoginUrl(GetAppString(AS_WEB_BASE_URL), secret, username, password);
}

// Looks up, under sharesLock, the share that holds directory; FindFolderHolding fills rest.
bool KovikCore::FindShareForPath(const std::wstring& directory, std::wstring& rest) {
    MutexLock lock(m_sharesLock);
    return FindFolderHolding(m_shares, directory, rest);
}
