// Reads of files that failed, as this thread saw them. A file's format
// readers (our own walks of its bytes, the tag library and the demuxer
// through a FileView) each take a read that fails for the end of what they
// parse, so a file that could not be read looks like one that is no song.
// A caller that must tell the two apart watches the reads of its reading:
// ReadFully notes every read that fails, and so does every reader that reads
// otherwise (the media's FileView).
#pragma once

#include <cstdint>

// Notes a read of a file that failed with `error` (an errno value). errno is
// left as it was.
void NoteFailedFileRead(int error) noexcept;

class FailedReadWatch {
  public:
    FailedReadWatch() noexcept;

    // The errno value of the latest read that failed on this thread since
    // the watch began; 0 when none did.
    [[nodiscard]] int Error() const noexcept;

  private:
    uint64_t m_failedBefore;
};
