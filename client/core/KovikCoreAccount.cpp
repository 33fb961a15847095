// The account state machine: stored account, one-time login file, the
// server's answers and account statuses, and the change of account.
#include "client/core/KovikCore.h"

#include "client/core/IKovikUI.h"
#include "client/core/OneTimeLogin.h"
#include "client/library/FileScanner.h"
#include "client/library/MusicSearch.h"
#include "include/crash/CrashReport.h"
#include "include/fs/FileCmds.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "include/text/AppStrings.h"
#include "platform/time/Clock.h"

// Runs the account state machine on the core thread. StepAccountState waits in NONE until the
// stored settings are read, then signs in from a one-time login file, takes the stored account, or
// asks the user. Login moves to WAITING_FOR_SERVER and starts the server link. OnAccountAnswer
// acts only in that state: it keeps the credential on success and, for one-time sign-ins, posts
// the start, schedules a retry or stops the core. A server account status and ChangeAccount both
// reset the scanner and go back to WAITING_FOR_USER.
std::wstring KovikCore::GetOneTimeFilePath() const {
    return m_oneTimeFilePathOverride.empty() ? ::GetOneTimeFilePath() : m_oneTimeFilePathOverride;
}

void KovikCore::StepAccountState() {
    if (m_accountState == NONE) {
        // A session needs the stored account, and its scans the stored
        // shares: with none they would sweep every song.
        if (!StoredSettingsKnown())
            return;
        std::wstring user, secret;
        const std::wstring oneTimePath = GetOneTimeFilePath();
        const bool haveFile = ReadOneTimeFile(oneTimePath, user, secret);
        // A file naming the stored user and token is not signed in again; the stored account is
        // taken and the file removed below.
        if (haveFile && !(m_hasAccount && user == m_username && secret == m_token)) {
            m_oneTimeUser = user;
            m_oneTimeSecret = secret;
            Login(m_oneTimeUser, m_oneTimeSecret, true);
            return;
        }
        if (m_hasAccount) {
            m_accountState = HAS_ACCOUNT;
            PostStartRequest();
            SetReportId(m_username);
            if (!oneTimePath.empty() && fileExists(oneTimePath))
                (void)RemoveFile(oneTimePath);
            m_statsDone = true;
        } else {
            m_accountState = WAITING_FOR_USER;
            if (m_ui)
                m_ui->StartLogin();
        }
        return;
    }
    // A retry set for monotonic second 1000 runs on the first pass after 1060, with the saved
    // one-time user and secret.
    if (m_accountState == WAITING_FOR_RETRY && platform::MonotonicSeconds() > m_retryTime)
        Login(m_oneTimeUser, m_oneTimeSecret, true);
}

void KovikCore::Login(const std::wstring& user, const std::wstring& secret, bool oneTime) {
    if (m_nodeConn->GetState() != NC_NOT_CONNECTED) {
        // A session still winding down; the new start replaces it.
        MVLOG(LOG_ERR, "Sign-in started while the server connection is in state %i", m_nodeConn->GetState());
        m_nodeConn->RequestClose();
    }
    {
        // The UI thread reads the username through GetUsername, so the write is locked.
        MutexLock lock(m_accountLock);
        m_username = user;
    }
    SetReportId(user);
    m_accountState = WAITING_FOR_SERVER;
    m_nodeConn->Start(oneTime ? NCM_ONETIME_LOGIN : NCM_LOGIN, user, secret);
}

void KovikCore::OnAccountAnswer(int result, const std::wstring& credential, int connMode) {
    if (m_accountState != WAITING_FOR_SERVER) {
        MVLOG(LOG_ERR, "Ignoring a sign-in answer %i in account state %i", result, m_accountState);
        return;
    }
    if (result == kLoginOk || result == kLoginOneTimeOk) {
        // The one-time secret is stored as the token only for one-time sign-ins; a user sign-in
        // stores an empty token.
        const std::wstring secret = connMode == NCM_ONETIME_LOGIN ? m_oneTimeSecret : std::wstring();
        ++m_oneTimeAttempts;
        SetAccountStrings(m_username, credential, secret);
        (void)SaveAccount(m_username, credential, secret);
    }
    if (connMode == NCM_LOGIN) {
        m_accountState = WAITING_FOR_USER;
        if (m_ui)
            m_ui->LoginResult(result);
        return;
    }
    if (connMode != NCM_ONETIME_LOGIN) {
        MVLOG(LOG_ERR, "Sign-in answer %i for connection mode %i", result, connMode);
        return;
    }
    // With failures only, answer 120 still schedules a retry and answer 121 is fatal.
    ++m_oneTimeAttempts;
    if (result == kLoginOneTimeOk) {
        const std::wstring oneTimePath = GetOneTimeFilePath();
        if (!oneTimePath.empty() && fileExists(oneTimePath))
            (void)deleteFile(oneTimePath, true);
        // The music search starts only while its action counter shows it was never done.
        if (IsActionDue(m_configDb.Get(), kActionMusicSearch))
            StartMusicSearch();
        (void)SaveShares();
        PostStartRequest();
    } else if (result == kLoginRejected) {
        FatalError(GetAppString(AS_INSTALL_PROBLEM));
    } else if (m_oneTimeAttempts <= kMaxOneTimeAttempts) {
        m_accountState = WAITING_FOR_RETRY;
        m_retryTime = platform::MonotonicSeconds() + kOneTimeRetrySecs;
    } else {
        FatalError(GetAppString(AS_REGISTER_FAILED));
    }
}

void KovikCore::OnAccountStatus(int code) {
    m_accountState = WAITING_FOR_USER;
    // The scanner is reset here so scans stop while the user must sign in again.
    m_scanner->Reset();
    if (m_ui)
        m_ui->AccountProblem(code);
}

void KovikCore::ChangeAccount() {
    m_nodeConn->RequestClose();
    m_scanner->Reset();
    // The stored row goes; the strings in memory stay.
    (void)SaveAccount(std::wstring(), std::wstring(), std::wstring());
    m_accountState = WAITING_FOR_USER;
    if (m_ui)
        m_ui->StartLogin();
}
