// Points g_logger at a fresh memory-only logger for one scope, so a test can
// read what the code under test logged. The previous logger comes back
// afterwards, once the reports sent in the background (which log to it) have
// ended. Header-only: only programs that link the foundation use it.
#pragma once

#include "include/log/Logger.h"

#include <cstdint>
#include <string>

// Weak: present (client/core/ReportThread) exactly in the programs that can
// send reports in the background, which are the ones that need the wait.
bool WaitForBackgroundReports(uint32_t timeoutMs) __attribute__((weak));

namespace testsupport {

// How many times `piece` occurs in `text`, overlaps counted.
inline size_t CountOccurrences(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

class CapturedLog {
  public:
    // `logPath` is where FlushToFile writes the memory text ("" for none).
    explicit CapturedLog(const std::wstring& logPath = std::wstring(), int bufSize = 1 << 20) {
        m_logger.Init(false, bufSize, logPath, 0);
        m_saved = g_logger;
        g_logger = &m_logger;
    }
    ~CapturedLog() {
        // A report thread still running writes its last lines here; the wait
        // for such threads after each test comes too late for a test's log.
        if (WaitForBackgroundReports)
            (void)WaitForBackgroundReports(kReportWaitMs);
        g_logger = m_saved;
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::string Text() { return m_logger.GetMemoryText(); }
    bool Contains(const std::string& piece) { return Text().find(piece) != std::string::npos; }
    // How often `piece` was logged.
    int Count(const std::string& piece) { return static_cast<int>(CountOccurrences(Text(), piece)); }
    Logger& GetLogger() { return m_logger; }

  private:
    // A report waits at most 20 s for its uploader.
    static constexpr uint32_t kReportWaitMs = 30000;

    Logger m_logger;
    Logger* m_saved = nullptr;
};

} // namespace testsupport
