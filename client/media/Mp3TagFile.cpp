/*
 * Reads an MP3 file's tags through a FileView in two passes when needed. The first reading refuses
 * oversized reads; Cut turns a refused ID3v2 body read into a trimmed view edit and opens TagLib
 * again over it. The budget check then looks at the stream of the last reading only.
 */
#include "client/media/Mp3TagFile.h"

#include "client/media/Id3v2Trim.h"
#include "client/media/ViewTagStream.h"
#include "include/log/Logger.h"

#include <id3v2framefactory.h>
#include <mpegfile.h>

namespace {

constexpr uint64_t kTagHeaderBytes = 10;

} // namespace

Mp3TagFile::Mp3TagFile(const std::string& utf8Path, int fd, bool readProperties)
    : m_name(utf8Path), m_view(fd) {
    Open(readProperties);
    // Must follow Open: it uses the refused read that the first reading recorded.
    Cut(readProperties);
    uint64_t stop = 0;
    if (m_stream->FirstReadPastBudget(stop))
        MVLOG(LOG_ERR, "Tag library stopped at byte %llu of %s, past the %llu bytes it may read",
              static_cast<unsigned long long>(stop), m_name.c_str(),
              static_cast<unsigned long long>(kNonAudioReadBytes));
}

void Mp3TagFile::Cut(bool readProperties) {
    // TagLib reads a tag's body in one read right behind its header.
    uint64_t bodyAt = 0;
    uint64_t bodyBytes = 0;
    if (!m_stream->FirstRefusedRead(bodyAt, bodyBytes) || bodyAt < kTagHeaderBytes)
        return;
    const uint64_t tagAt = bodyAt - kTagHeaderBytes;
    const ByteReader file = m_view.FileReader();
    // Only a refused read that sits right behind a real ID3v2 header of that body size is cut; any
    // other is left alone.
    if (!IsId3v2HeaderAt(file, tagAt, bodyBytes))
        return;
    // Shifts positions so the trimmer sees the tag at 0: a refused body read at 4096 gives tagAt
    // 4086.
    const ByteReader tag = [&file, tagAt](uint64_t position, unsigned char* out, size_t count) {
        return file(tagAt + position, out, count);
    };
    const uint64_t tagBytes = kTagHeaderBytes + bodyBytes;
    std::string trimmed;
    // On either failure the view is unchanged and the first reading stands.
    if (!TrimId3v2Tag(tag, tagBytes, kTagLimits, trimmed) ||
        !m_view.Apply({tagAt, tagBytes, std::move(trimmed)}))
        return;
    m_cutTagEnd = tagAt + tagBytes;
    Open(readProperties);
}

Mp3TagFile::~Mp3TagFile() = default;

void Mp3TagFile::Open(bool readProperties) {
    // The old file goes first, because it still reads through the old stream that the next line
    // destroys.
    m_file.reset();
    m_stream = std::make_unique<ViewTagStream>(m_name, m_view, kTagLimits.wholeTagBytes, kNonAudioReadBytes);
    m_file = std::make_unique<TagLib::MPEG::File>(m_stream.get(), TagLib::ID3v2::FrameFactory::instance(),
                                                  readProperties, TagLib::AudioProperties::Fast);
}
