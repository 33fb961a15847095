/*
 * Counts failed file reads per thread; a watch records the count when built and reports the latest
 * error only if the count has grown since.
 */
#include "include/fs/FailedReads.h"

#include <cerrno>

namespace {

thread_local uint64_t t_failedReads = 0;
thread_local int t_lastError = 0;

} // namespace

void NoteFailedFileRead(int error) noexcept {
    ++t_failedReads;
    // Never 0, which would read as no failure.
    t_lastError = error != 0 ? error : EIO;
}

FailedReadWatch::FailedReadWatch() noexcept : m_failedBefore(t_failedReads) {}

int FailedReadWatch::Error() const noexcept {
    return t_failedReads == m_failedBefore ? 0 : t_lastError;
}
