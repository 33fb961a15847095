/*
 * Opens the file through TagLib, and while a reading stops past its read budget, it hides the tag
 * box it stopped in and opens again. It logs and gives up after kMaxHiddenTagBoxes boxes, or when
 * no box holds the stop or the edit fails.
 */
#include "client/media/Mp4TagFile.h"

#include "client/media/Mp4ItemLists.h"
#include "client/media/Mp4TagBox.h"
#include "client/media/ViewTagStream.h"
#include "include/log/Logger.h"

#include <mp4file.h>

Mp4TagFile::Mp4TagFile(const std::string& utf8Path, int fd, bool readProperties)
    : m_name(utf8Path), m_view(Mp4FileView(fd)) {
    Open(readProperties);
    uint64_t stop = 0;
    // Each pass checks the stream of the latest Open, which reads without the boxes hidden so far.
    for (int hidden = 0; m_stream->FirstReadPastBudget(stop); ++hidden) {
        Mp4Box box;
        if (hidden == kMaxHiddenTagBoxes || !FindTagBoxAt(m_view->ViewReader(), m_view->Size(), stop, box) ||
            !m_view->Apply(HiddenBoxEdit(box))) {
            MVLOG(LOG_ERR, "Tag library stopped at byte %llu of %s, past the %llu bytes it may read",
                  static_cast<unsigned long long>(stop), m_name.c_str(),
                  static_cast<unsigned long long>(kNonAudioReadBytes));
            return;
        }
        MVLOG(LOG_ERR,
              "Tag library stopped at byte %llu of %s in the tag box at %llu; reading it without that box",
              static_cast<unsigned long long>(stop), m_name.c_str(),
              static_cast<unsigned long long>(box.offset));
        Open(readProperties);
    }
}

Mp4TagFile::~Mp4TagFile() = default;

void Mp4TagFile::Open(bool readProperties) {
    // The old file goes first, because it reads through the stream about to be replaced.
    m_file.reset();
    m_stream = std::make_unique<ViewTagStream>(m_name, *m_view, kTagLimits.wholeTagBytes, kNonAudioReadBytes);
    m_file =
        std::make_unique<TagLib::MP4::File>(m_stream.get(), readProperties, TagLib::AudioProperties::Fast);
}
