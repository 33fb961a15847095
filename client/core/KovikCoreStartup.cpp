// Start-up of the core on the UI thread: folder, log, database, networking,
// tables, account, shares, share monitor and scanner.
#include "client/core/KovikCore.h"

#include "client/core/IKovikUI.h"
#include "client/core/RandomSource.h"
#include "client/library/FileScanner.h"
#include "client/library/ShareMon.h"
#include "client/media/FFmpegInit.h"
#include "client/stream/FileStreamer.h"
#include "include/config/ServiceSettings.h"
#include "include/crash/Assert.h"
#include "include/db/StatementHelpers.h"
#include "include/digest/Md5.h"
#include "include/fs/FileCmds.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "include/net/Sockets.h"
#include "include/text/AppStrings.h"
#include "include/text/Utf8.h"
#include "platform/lib/openssl/SslContext.h"
#include "platform/time/Clock.h"

#include <openssl/err.h>

namespace {

constexpr int kLogBufferBytes = 262144;
constexpr uint32_t kLogFileLimit = 5242880;
// File name of the configuration database inside the config dir; it also names the file in
// database error messages.
constexpr wchar_t kConfigDbName[] = L"mv.dat";

} // namespace

// Runs the set-up steps in order and stops at the first hard failure. m_started is set only at the
// end, so after any failure RunCoreLoop shows m_startFailure or the generic set-up message.
bool KovikCore::StartCore(IKovikUI* ui) {
    m_ui = ui;
    g_ui = ui;

    std::wstring dir;
    if (!ChooseConfigDir(dir))
        return false;

    MV_ASSERT(g_logger != nullptr);
    if (g_logger)
        g_logger->Init(false, kLogBufferBytes, GetLogFilePath(dir), kLogFileLimit);
    MVLOG(LOG_INFO, "chose %ls as config dir, len %i", dir.c_str(), static_cast<int>(dir.size()));

    // A salt that is already set is kept.
    if (m_sessionSalt.empty() && !MakeRandomHexId(m_sessionSalt)) {
        MVLOG(LOG_CRIT, "Could not make the session salt");
        return false;
    }

    InitFFmpeg();
    // On failure, OpenConfigDb has already stored m_startFailure through DatabaseFailed.
    if (!OpenConfigDb(dir))
        return false;
    if (!InitNetworking()) {
        MVLOG(LOG_CRIT, "unable to init networking");
        return false;
    }
    SeedRandomSource(static_cast<uint32_t>(platform::WallSeconds()));

    // The table-creation results are not checked. A table that could not be made shows up as a
    // failed read in LoadStoredAccount or LoadShares, which StoredSettingsKnown retries.
    sqlite3* db = m_configDb.Get();
    (void)CreateSharesTable(db);
    (void)CreateActionsTable(db);
    (void)CreateAccountsTable(db);

    // The TLS context is passed only when the service settings ask for TLS; otherwise null is
    // passed.
    m_nodeConn->InitServerConnection(GetServiceSettings().useTls ? m_sslContext.get() : nullptr,
                                     m_sessionSalt);

    (void)LoadStoredAccount();

    (void)LoadShares();
    // If LoadShares failed, the monitor starts with an empty list until StoredSettingsKnown reads
    // the shares and sets them again.
    m_shareMon->Start();
    m_shareMon->SetShares(GetShares());

    m_accountState = NONE;
    MVLOG(LOG_VERB, "%i dirs shared", ShareCount());

    // The metadata tables use the same connection; a failure here is reported as a problem with
    // the database file.
    if (!m_scanner->InitMetadataDb(GetShares(), db)) {
        MVLOG(LOG_CRIT, "Could not set up the metadata tables");
        DatabaseFailed(PathJoin(dir, kConfigDbName), DescribeSqliteFailure(db));
        return false;
    }
    // The streamer starts now only if the node connection has connected before; otherwise LoopPass
    // starts it later.
    if (m_nodeConn->HasConnectedOnce())
        m_fileStreamer->Start(*m_scanner, *m_nodeConn, m_sessionSalt);
    m_started = true;
    return true;
}

// An override dir wins over the app data dir. An empty path or a directory that cannot be created
// fails the start.
bool KovikCore::ChooseConfigDir(std::wstring& path) {
    path = m_configDirOverride.empty() ? GetAppDataDir() : m_configDirOverride;
    if (path.empty())
        return false;
    if (!isDirectory(path) && !createDirs(path + L"/")) {
        MVLOG(LOG_CRIT, "Could not create the config dir %ls", path.c_str());
        return false;
    }
    return true;
}

// Opens or creates the file read-write, sets the encoding and synchronous mode, then asks for WAL.
// A failed WAL switch is only logged, and the database stays open in its current journal mode.
bool KovikCore::OpenConfigDb(const std::wstring& dir) {
    const std::wstring file = PathJoin(dir, kConfigDbName);
    int systemErrno = 0;
    const int res =
        m_configDb.Open(WideToUtf8(file), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &systemErrno);
    if (res != SQLITE_OK) {
        MVLOG(LOG_CRIT, "Could not open %ls", file.c_str());
        DatabaseFailed(file, DescribeSqliteFailure(res, systemErrno));
        return false;
    }
    // The encoding only takes effect in a new file; existing files keep theirs.
    // The first statement that reads the file meets a busy, unreadable or
    // damaged one.
    if (!ExecQuery(m_configDb.Get(), "PRAGMA encoding = \"UTF-16\"") ||
        !ExecQuery(m_configDb.Get(), "PRAGMA synchronous=NORMAL")) {
        MVLOG(LOG_CRIT, "Could not set up %ls", file.c_str());
        DatabaseFailed(file, DescribeSqliteFailure(m_configDb.Get()));
        m_configDb.Close();
        return false;
    }
    // journal_mode answers with a row.
    platform::SqliteStatement walMode;
    if (PrepareWithRetry(m_configDb.Get(), walMode, "PRAGMA journal_mode=WAL") != SQLITE_OK ||
        StepFirstRowWithRetry(walMode) != SQLITE_ROW)
        MVLOG(LOG_ERR, "Could not switch %ls to write-ahead logging", file.c_str());
    return true;
}

// Logs the failure and stores a message naming the file and the error, which RunCoreLoop shows
// instead of the generic set-up message.
void KovikCore::DatabaseFailed(const std::wstring& file, const std::string& error) {
    MVLOG(LOG_CRIT, "The database %ls cannot be used: %s", file.c_str(), error.c_str());
    m_startFailure = FormatAppString(AS_DATABASE_PROBLEM, {file, Utf8ToWide(error)});
}

// Starts sockets, then builds the TLS client context with the configured CA file; either failure
// ends the start.
bool KovikCore::InitNetworking() {
    // Sockets need no library start here; ignoring SIGPIPE is the set-up.
    const int result = startNetworking();
    MVLOG(LOG_VERB, "inited winsock, result: %i", result);
    if (result != 0) {
        MVLOG(LOG_CRIT, "unable to init WinSock2. res: %i", result);
        return false;
    }
    ServiceSettings settings = GetServiceSettings();
    platform::TlsClientSettings tls;
    tls.caFile = settings.caFile;
    unsigned long error = 0;
    m_sslContext = platform::SslContext::CreateClient(tls, &error);
    if (!m_sslContext) {
        char text[256] = {};
        // Turns the OpenSSL error code into text for the log; the buffer starts zeroed.
        ERR_error_string_n(error, text, sizeof text);
        MVLOG(LOG_CRIT, "Could not create the TLS client context: %s", text);
        return false;
    }
    return true;
}
