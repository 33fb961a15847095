// The server connection's life: start, tick, connect, idle and login
// watchdogs, disconnects with back-off, transfers and low-priority results.
#include "client/server/NodeConn.h"

#include "client/core/RandomSource.h"
#include "client/library/FileScanner.h"
#include "client/library/LowPriScanner.h"
#include "client/library/MusicFile.h"
#include "client/server/LoginDigests.h"
#include "client/server/MessageTypes.h"
#include "client/stream/FileTransfer.h"
#include "client/upgrade/UpgradeRequest.h"
#include "include/config/ServiceSettings.h"
#include "include/crash/Assert.h"
#include "include/log/Logger.h"
#include "include/text/Utf8.h"
#include "platform/net/LocalAddress.h"
#include "platform/time/Clock.h"

#include <algorithm>

namespace {

// This is how long, in milliseconds, CheckUpgrade waits for the thread of a finished upgrade to
// end.
constexpr uint32_t kUpgradeWaitMs = 10000;
// In login-check modes, each retry after the second failure waits this fixed number of seconds.
constexpr int64_t kLoginCheckRetrySecs = 2;
// Normal-mode back-off is Next() % min(5 × failures, 50) + 10 seconds. After 2 failures this gives
// 10–19 seconds; from 10 failures on, it gives 10–59 seconds.
constexpr uint32_t kBackoffBaseSecs = 10;
constexpr uint32_t kBackoffStepSecs = 5;
constexpr uint32_t kBackoffMaxSpreadSecs = 50;

// Deadlines and intervals only: a step of the wall clock must neither hold
// back a reconnect nor fire a watchdog.
int64_t Now() {
    return platform::MonotonicSeconds();
}

std::unique_ptr<FileTransfer> MakeFileTransfer(IKovikUI* ui) {
    return std::make_unique<FileTransfer>(ui);
}

} // namespace

// The session serial is the wall-clock second at construction and tags queued scans. Any null
// dependency is replaced with its default, so later calls never need a null check.
NodeConn::NodeConn(IServerLinkOwner& owner, std::unique_ptr<LowPriScanner> lowPriScanner,
                   TransferFactory transferFactory, HelloSystemInfoReader systemInfoReader)
    : m_owner(owner), m_sessionSerial(static_cast<uint32_t>(platform::WallSeconds())),
      m_transferFactory(std::move(transferFactory)), m_systemInfoReader(std::move(systemInfoReader)),
      m_newFileBody(kNewFileBodyBytes), m_body(kInBufBytes), m_lowPriScanner(std::move(lowPriScanner)) {
    if (!m_lowPriScanner)
        m_lowPriScanner = std::make_unique<LowPriScanner>();
    if (!m_transferFactory)
        m_transferFactory = MakeFileTransfer;
    if (!m_systemInfoReader)
        m_systemInfoReader = ReadHelloSystemInfo;
}

// An unfinished upgrade is cancelled so that its worker is not left holding this object's order.
NodeConn::~NodeConn() {
    if (m_upgrade)
        CancelUpgrade(*m_upgrade);
}

// This must run before Start and Tick: it starts the scan worker, sizes the buffers and points the
// connection at the redirector. A TLS setup failure is only logged.
void NodeConn::InitServerConnection(const platform::SslContext* sslContext, const std::string& sessionSalt) {
    m_lowPriScanner->StartLowPriScanner();
    m_sessionSalt = sessionSalt;
    m_conn.SetBufSizes(kInBufBytes, kOutBufBytes);
    m_state = NC_NOT_CONNECTED;
    ResetToRedirector();
    if (sslContext && !m_conn.EnableSsl(*sslContext))
        MVLOG(LOG_CRIT, "Could not set up TLS for the server connection");
}

// Every fresh session begins at the redirector host and port taken from the service settings. The
// port is narrowed to 16 bits.
void NodeConn::ResetToRedirector() {
    ServiceSettings settings = GetServiceSettings();
    m_host = settings.redirectorHost;
    m_port = static_cast<uint16_t>(settings.redirectorPort);
}

void NodeConn::Start(int connMode, const std::wstring& userName, const std::wstring& password) {
    MV_ASSERT(connMode == NCM_NORMAL || connMode == NCM_LOGIN || connMode == NCM_ONETIME_LOGIN);
    // An empty name or password leaves every field untouched, so a previous session's mode and
    // state stay in place.
    if (userName.empty() || password.empty()) {
        // A stored account without a credential cannot sign in; nothing is
        // sent rather than an empty name or digest.
        MVLOG(LOG_ERR, "Not starting the server connection in mode %i: user name or password missing",
              connMode);
        return;
    }
    m_failuresSinceSuccess = 0;
    m_listingFailed = false;
    m_loginCheckMode = connMode != NCM_NORMAL;
    // The failure count was just reset, so the delay is 0 and the next Tick's ConnectIfDue
    // connects at once.
    ScheduleReconnect();
    m_username = WideToUtf8(userName);
    const std::string given = WideToUtf8(password);
    // In NCM_LOGIN mode the digest is stored in place of the plain text. The other modes keep the
    // given text, and one-time login also keeps a copy in m_oneTimePassword.
    if (connMode == NCM_LOGIN) {
        m_password = PasswordDigest(given);
    } else {
        m_password = given;
        if (connMode == NCM_ONETIME_LOGIN)
            m_oneTimePassword = given;
    }
    m_connMode = connMode;
    // CheckIdle measures the login timeout from this moment.
    m_loginStartTime = Now();
}

void NodeConn::RequestClose() {
    // Clearing the mode stops ConnectIfDue from reconnecting. The socket itself is closed on the
    // next Tick.
    m_connMode = NCM_NOT_SET;
    m_closeConn = true;
}

void NodeConn::Shutdown() {
    // Transfers are closed and dropped without sending their statuses.
    CloseConn();
    for (std::unique_ptr<FileTransfer>& transfer : m_transfers)
        transfer->Close();
    m_transfers.clear();
    m_lowPriScanner->Stop();
    // The worker stops at its next step; shutdown does not wait for it.
    if (m_upgrade)
        CancelUpgrade(*m_upgrade);
}

void NodeConn::CloseConn() {
    // Close is called only when there is a socket, or when the connection is in a state other than
    // closed or not connected.
    if (m_conn.GetSocket() != -1 || (m_conn.GetState() != TC_CLOSED && m_conn.GetState() != TC_NOT_CONNECTED))
        m_conn.Close();
}

// The order matters. Pending closes and failures are handled before ConnectIfDue, so a connection
// closed in this pass counts its failure and gets its back-off deadline first.
void NodeConn::Tick(FileScanner& scanner) {
    StepTransfers(scanner);
    CheckIdle();
    if (m_closeConn) {
        MVLOG(LOG_INFO, "m_closeConn flag was set");
        m_closeConn = false;
        m_conn.Close();
        // A mode set again after RequestClose means a new Start came before the close was handled.
        if (m_connMode != NCM_NOT_SET)
            MVLOG(LOG_ERR, "race condition detected! handling close request in conn mode %i", m_connMode);
    }
    if (m_conn.GetState() == TC_FAILED) {
        MVLOG(LOG_INFO, "Connection to %s:%i failed", m_conn.GetHost().c_str(), m_conn.GetPort());
        // Closing a failed connection lets the closed-state block below count the failure and
        // reset the session.
        m_conn.Close();
    }
    if (m_conn.GetState() == TC_CLOSED) {
        // Frames that arrived with the peer's close are still handled.
        if (m_conn.inBuf.HasData())
            processServerBuffer(scanner);
        // Unless one of them was a redirect that already connects anew.
        if (m_conn.GetState() == TC_CLOSED) {
            OnDisconnected();
            CountFailure();
        }
    }
    SendLowPriResults(scanner);
    CheckUpgrade();
    ConnectIfDue();
    if (m_conn.GetState() == TC_CONNECTED) {
        // On the first Tick of a connection, the local address and system info are gathered, the
        // security string is requested with the library's file count, and the session moves to
        // waiting for the security string.
        if (m_state == NC_NOT_CONNECTED) {
            setGlobalAddresses();
            m_systemInfo = m_systemInfoReader();
            RequestSecurityString(scanner.GetNumFiles());
            m_state = NC_WAITING_FOR_SECSTR;
        } else if (m_state == NC_CONNECTED && m_connMode == NCM_NORMAL) {
            // For example, with any unfinished transfer the shorter kStatusSecsWithTransfers
            // interval applies.
            const int64_t interval = GetNumTransfers() > 0 ? kStatusSecsWithTransfers : kStatusSecs;
            // A status that does not fit now goes out on a later pass.
            if (Now() > m_lastStatusTime + interval && SendStatus())
                m_lastStatusTime = Now();
        }
        // Frames are processed before the change queue is sent.
        processServerBuffer(scanner);
        SendChangeQueue(scanner);
    }
}

// Each unfinished transfer gets a tick. A finished transfer is removed only after its status is
// sent during a connected session; otherwise it is tried again on the next pass.
void NodeConn::StepTransfers(FileScanner& scanner) {
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        FileTransfer& transfer = **it;
        if (!transfer.IsFinished())
            transfer.TransferTick(scanner);
        // A finished transfer's status waits for a session that can take it.
        if (transfer.IsFinished() && m_state == NC_CONNECTED &&
            SendTransferStatus(transfer.GetId(), transfer.GetResult())) {
            transfer.Close();
            it = m_transfers.erase(it);
        } else {
            ++it;
        }
    }
}

// Only unfinished transfers are counted, so transfers still waiting to send their status do not
// keep the shorter status interval in force.
int NodeConn::GetNumTransfers() const {
    return static_cast<int>(
        std::count_if(m_transfers.begin(), m_transfers.end(),
                      [](const std::unique_ptr<FileTransfer>& t) { return !t->IsFinished(); }));
}

void NodeConn::AddTransfer(std::unique_ptr<FileTransfer> transfer) {
    if (transfer)
        m_transfers.push_back(std::move(transfer));
}

void NodeConn::CheckIdle() {
    if (m_connMode == NCM_LOGIN || m_connMode == NCM_ONETIME_LOGIN) {
        // The mode is saved before RequestClose clears it, so the owner learns which check timed
        // out. In login modes the read-idle watchdog below is never reached.
        if (Now() > m_loginStartTime + kLoginTimeoutSecs) {
            const int mode = m_connMode;
            RequestClose();
            m_owner.OnAccountAnswer(kAccountCheckTimedOut, std::wstring(), mode);
        }
        return;
    }
    // A connection with no reads for kIdleTimeoutSecs counts as a failure, so it is backed off
    // like a refused connect.
    if (m_conn.GetSocket() != -1 && m_conn.GetState() != TC_NOT_CONNECTED &&
        m_conn.IsReadIdleFor(kIdleTimeoutSecs)) {
        MVLOG(LOG_ERR, "No server conn activity in %i seconds, closing conn",
              static_cast<int>(kIdleTimeoutSecs));
        CountFailure();
        m_conn.Close();
    }
}

void NodeConn::ClearSecurityStrings() {
    m_serverSalt.clear();
    m_secondSecurityString.clear();
    m_sentAccountCheck = false;
    // The owner's web login secret is cleared along with this session's salts.
    m_owner.SetWebLoginSecret(std::string());
}

void NodeConn::OnDisconnected() {
    MVLOG(LOG_INFO, "disconnected from %s:%i", m_conn.GetHost().c_str(), m_conn.GetPort());
    m_state = NC_NOT_CONNECTED;
    ClearSecurityStrings();
    ClearCanSendChanges();
    m_listingRequested = false;
    // After any disconnect, the next session starts again at the redirector rather than at a host
    // it was redirected to.
    ResetToRedirector();
    m_conn.Reset();
}

void NodeConn::CountFailure() {
    MVLOG(LOG_VERB, "Conn to %s:%i has failed %i times", m_host.c_str(), m_port,
          static_cast<int>(m_failuresSinceSuccess));
    // m_failures only grows and appears in the status line. m_failuresSinceSuccess drives the
    // back-off.
    ++m_failures;
    ++m_failuresSinceSuccess;
    ScheduleReconnect();
}

void NodeConn::ScheduleReconnect() {
    int64_t delay = 0;
    // The first failure after a success retries at once; back-off starts with the second failure.
    if (m_failuresSinceSuccess >= 2) {
        if (m_loginCheckMode) {
            delay = kLoginCheckRetrySecs;
        } else {
            const uint32_t spread =
                std::min(kBackoffStepSecs * m_failuresSinceSuccess, kBackoffMaxSpreadSecs);
            delay = GetRandomSource().Next() % spread + kBackoffBaseSecs;
        }
    }
    MVLOG(LOG_INFO, "reconnecting in %li secs", static_cast<long>(delay));
    m_nextConnectTime = Now() + delay;
}

void NodeConn::ConnectIfDue() {
    // A connection starts only when none is open or pending, a mode is set, and the back-off
    // deadline has passed.
    if (m_conn.GetState() != TC_NOT_CONNECTED || m_connMode == NCM_NOT_SET || Now() < m_nextConnectTime)
        return;
    MVLOG(LOG_VERB, "starting server connection");
    m_state = NC_NOT_CONNECTED;
    ClearCanSendChanges();
    m_conn.Connect(m_host, m_port);
}

void NodeConn::setGlobalAddresses() {
    m_localIp.clear();
    m_hostName.clear();
    std::string ip;
    int error = platform::LocalIPv4Text(m_conn.GetSocket(), &ip);
    // On failure, both the IP and the host name stay empty; a failed reverse lookup empties only
    // the name.
    if (error != 0) {
        MVLOG(LOG_CRIT, "getsockname for fd %i failed, err: %i", m_conn.GetSocket(), error);
        return;
    }
    m_localIp = ip;
    std::string name;
    if (platform::ReverseLookupIPv4(m_localIp, &name) == 0) {
        m_hostName = name;
        MVLOG(LOG_INFO, "In setGlobalAddresses, our IP: %s, our hostName: %s", m_localIp.c_str(),
              m_hostName.c_str());
    }
}

void NodeConn::SendLowPriResults(FileScanner& scanner) {
    // Results are taken only while the output buffer has room for a whole new-file message and its
    // header. Anything else waits for a later Tick.
    while (m_conn.outBuf.GetNumFreeBytes() > m_newFileBody.GetSize() + kMesgHeaderBytes &&
           m_lowPriScanner->HasResults()) {
        uint8_t result = LowPriScanner::kScanFailed;
        std::unique_ptr<FileMetaData> metadata;
        uint32_t cfID = 0, serial = 0;
        int kind = 0;
        if (!m_lowPriScanner->GetNextResult(result, metadata, cfID, kind, serial))
            break;
        MVLOG(LOG_INFO, "Got results from lps thread for cfID %i", static_cast<int>(cfID));
        // Results asked for by an earlier session are dropped.
        if (serial != m_sessionSerial || m_state != NC_CONNECTED)
            continue;
        SharedFile* file = scanner.FindFileByCfId(cfID);
        // Only an OK scan of a music file with metadata updates the file. Every other result is
        // answered with null details, so the request is not left unanswered.
        if (file && file->GetKind() == SF_MUSIC_FILE && result == LowPriScanner::kScanOk && metadata) {
            // A record already held keeps its holders' count; only a hold
            // made here is given back.
            const bool heldBefore = file->HasMetadata();
            static_cast<MusicFile*>(file)->SetMetadata(std::move(metadata));
            if (!file->UpdateInDb(scanner.GetTables()))
                MVLOG(LOG_ERR, "Could not store the scanned metadata of cfID %u", cfID);
            (void)SendFileDetails(scanner, cfID, file);
            if (!heldBefore)
                file->ReleaseMetadata();
        } else {
            (void)SendFileDetails(scanner, cfID, nullptr);
        }
    }
}

void NodeConn::CheckUpgrade() {
    if (!m_upgrade)
        return;
    bool succeeded = false;
    // A false return means the upgrade is still running and its order is kept.
    if (!CheckUpgradeTimeout(*m_upgrade, succeeded))
        return;
    if (succeeded) {
        WaitUpgradeThread(*m_upgrade, kUpgradeWaitMs);
        // The upgrader installs by itself; only an installer left for the
        // user is announced.
        if (!m_upgrade->resultText.empty())
            m_owner.UpgradeReady(m_upgrade->resultText);
        m_upgrade.reset();
        return;
    }
    // A cancelled worker may still be inside a download: the order is held,
    // and new orders ignored, until its thread has ended.
    if (HasUpgradeThreadEnded(*m_upgrade))
        m_upgrade.reset();
}

// The server connection and every transfer share the same select sets, so one wait covers them
// all.
void NodeConn::AddToFdSets(int& maxFd, bool& any, SocketSet& readSet, SocketSet& writeSet,
                           SocketSet& exceptSet) {
    m_conn.AddToFdSets(maxFd, any, readSet, writeSet, exceptSet);
    for (std::unique_ptr<FileTransfer>& transfer : m_transfers)
        transfer->GetConn().AddToFdSets(maxFd, any, readSet, writeSet, exceptSet);
}

void NodeConn::HandleSelect(const SocketSet& readSet, const SocketSet& writeSet, const SocketSet& exceptSet) {
    m_conn.HandleSelect(readSet, writeSet, exceptSet);
    for (std::unique_ptr<FileTransfer>& transfer : m_transfers)
        transfer->GetConn().HandleSelect(readSet, writeSet, exceptSet);
}

bool NodeConn::HasWorkWithoutWaiting() {
    if (m_conn.HasPendingInput())
        return true;
    // Only results that can go out now: a server that stops reading must not
    // turn the loop into a busy wait.
    return m_conn.outBuf.GetNumFreeBytes() > m_newFileBody.GetSize() + kMesgHeaderBytes &&
           m_lowPriScanner->HasResults();
}

// Keys are abbreviated, and the redirect flag is written as 1 or 0.
std::wstring NodeConn::GetStatusLine() const {
    return L"state: " + std::to_wstring(m_state) + L" failures: " + std::to_wstring(m_failures) + L" lhn: " +
           Utf8ToWide(m_hostName) + L" lip: " + Utf8ToWide(m_localIp) + L" gr: " +
           (m_gotRedirect ? L"1" : L"0");
}
