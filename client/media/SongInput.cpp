#include "client/media/SongInput.h"

#include "client/media/FileMetaData.h"
#include "client/media/Id3v2Trim.h"
#include "client/media/Mp3TagFile.h"
#include "client/media/Mp4ItemLists.h"
#include "client/media/Mp4SampleCount.h"
#include "client/media/Mp4TagBox.h"
#include "client/media/TagLimits.h"
#include "include/log/Logger.h"

#include <exception>
#include <vector>

namespace {

std::unique_ptr<FileView> SongView(int fd, uint32_t encType, const std::vector<ViewEdit>& hidden) {
    auto view = encType == AAC ? Mp4FileView(fd) : std::make_unique<FileView>(fd);
    for (const ViewEdit& edit : hidden) {
        // Each was applied to a view like this one before.
        (void)view->Apply(edit);
    }
    return view;
}

// Whether the demuxer may open the MPEG-4 file whose view is `view`, its
// boxes starting at `start`: not when its tables declare more samples than
// it holds, or more than an index may hold, nor when they cannot be
// counted; each refusal is logged.
bool IndexFits(FileView& view, uint64_t start, const std::string& name) {
    const Mp4IndexCheck check = CheckMp4Index(view.ViewReader(), view.Size(), start);
    const auto offset = static_cast<unsigned long long>(check.boxOffset);
    switch (check.verdict) {
    case MP4_INDEX_FITS:
        return true;
    case MP4_INDEX_PAST_MEDIA:
        MVLOG(LOG_ERR,
              "Sample table \"%.4s\" at byte %llu of %s declares %llu samples, %llu bytes at least, past its "
              "%llu bytes of media data; not opened",
              check.boxType, offset, name.c_str(), static_cast<unsigned long long>(check.samples),
              static_cast<unsigned long long>(check.sampleBytes),
              static_cast<unsigned long long>(check.mediaBytes));
        return false;
    case MP4_INDEX_PAST_CAP:
        MVLOG(LOG_ERR,
              "Sample tables of %s declare %llu index entries or more, past the %llu a song may have; not "
              "opened",
              name.c_str(), static_cast<unsigned long long>(check.entries),
              static_cast<unsigned long long>(kMaxIndexEntries));
        return false;
    case MP4_INDEX_UNCHECKED:
        break;
    }
    MVLOG(LOG_ERR, "Sample tables of %s could not be counted, stopped at byte %llu; not opened", name.c_str(),
          offset);
    return false;
}

} // namespace

int OpenSongInput(platform::FormatInput& input, int fd, uint32_t encType, const std::string& name,
                  const char* forcedFormat, int64_t probeBytes) {
    uint64_t start = 0;
    if (encType == MP3) {
        try {
            start = Mp3TagFile(name, fd, false).CutTagEnd();
        } catch (const std::exception&) {
            // The tag library failed on the file: the demuxer reads it from its start.
        }
    }
    // Tags the demuxer would read from where it starts, more than a whole
    // tag may be, are skipped too: FFmpeg reads a run of them, not only the
    // one the tag library takes.
    const FileView file(fd);
    const uint64_t runEnd = Id3v2RunEnd(file.FileReader(), start);
    const uint64_t skipBytes = runEnd - start > kTagLimits.wholeTagBytes ? runEnd : start;
    // The demuxer reads an MPEG-4 file's boxes from behind those tags.
    if (encType == AAC && !IndexFits(*SongView(fd, encType, {}), runEnd, name))
        return AVERROR_INVALIDDATA;
    // An MPEG-4 open that stops in a box of tags (a read past the bound, or
    // a picture too large to hold) is tried again with that box hidden: the
    // audio needs none of it.
    std::vector<ViewEdit> hidden;
    for (;;) {
        input.BoundHeaderReads(static_cast<int64_t>(kNonAudioReadBytes));
        const int result = input.Open(SongView(fd, encType, hidden), name.c_str(), forcedFormat, probeBytes,
                                      static_cast<int64_t>(skipBytes));
        const int64_t stop = input.HeaderStopPosition();
        if (stop < 0)
            return result;
        const bool refused = input.HeaderReadRefused();
        auto view = SongView(fd, encType, hidden);
        Mp4Box box;
        if (encType != AAC || static_cast<int>(hidden.size()) == kMaxHiddenTagBoxes ||
            !FindTagBoxAt(view->ViewReader(), view->Size(), static_cast<uint64_t>(stop), box) ||
            !view->Apply(HiddenBoxEdit(box))) {
            if (!refused)
                return result;
            MVLOG(LOG_ERR,
                  "Demuxer stopped at byte %lli of %s, past the %llu bytes it may read outside the audio",
                  static_cast<long long>(stop), name.c_str(),
                  static_cast<unsigned long long>(kNonAudioReadBytes));
            input.Close();
            return result < 0 ? result : AVERROR_INVALIDDATA;
        }
        MVLOG(LOG_ERR,
              "Demuxer stopped at byte %lli of %s in the tag box at %llu; opening it without that box",
              static_cast<long long>(stop), name.c_str(), static_cast<unsigned long long>(box.offset));
        hidden.push_back(HiddenBoxEdit(box));
    }
}
