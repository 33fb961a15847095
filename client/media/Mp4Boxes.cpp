/*
 * Reads MP4 box headers through a ByteReader. ReadBoxHeader decodes the 32-bit size and the type,
 * then either a 64-bit size after them or a size of 0, meaning the box runs to the end of its
 * range. ReadListBox clamps a box to its enclosing range. FindTopLevelBox steps from offset 0 box
 * by box until the wanted type.
 */
#include "client/media/Mp4Boxes.h"

#include <algorithm>

namespace {

// A 32-bit size of 1 means the real size follows the type as 8 bytes; a size of 0 means the box
// runs to the end of its range.
constexpr uint32_t kSizeIsLarge = 1;
constexpr uint32_t kSizeToEnd = 0;

} // namespace

bool ReadBoxHeader(const ByteReader& read, uint64_t position, uint64_t end, Mp4Box& box) {
    unsigned char header[Mp4Box::kLargeHeaderBytes];
    if (position > end || end - position < Mp4Box::kHeaderBytes ||
        !read(position, header, Mp4Box::kHeaderBytes))
        return false;
    const auto size32 = static_cast<uint32_t>(BigEndianNumber(header, 4));
    box.offset = position;
    box.headerBytes = Mp4Box::kHeaderBytes;
    box.size = size32;
    box.runsToEnd = size32 == kSizeToEnd;
    memcpy(box.type, header + 4, 4);
    if (size32 == kSizeIsLarge) {
        // end - position cannot underflow: the first check already made position <= end.
        if (end - position < Mp4Box::kLargeHeaderBytes ||
            !read(position + Mp4Box::kHeaderBytes, header + Mp4Box::kHeaderBytes,
                  Mp4Box::kLargeHeaderBytes - Mp4Box::kHeaderBytes))
            return false;
        box.headerBytes = Mp4Box::kLargeHeaderBytes;
        box.size = BigEndianNumber(header + Mp4Box::kHeaderBytes, 8);
    } else if (box.runsToEnd) {
        box.size = end - position;
    }
    return true;
}

bool ReadListBox(const ByteReader& read, uint64_t position, uint64_t end, Mp4Box& box) {
    // A size below its own header is refused, and a list box that runs past `end` is cut to it.
    if (!ReadBoxHeader(read, position, end, box) || box.size < box.headerBytes)
        return false;
    box.size = std::min(box.size, end - position);
    return true;
}

bool IsBoxList(const Mp4Box& box) {
    for (const char* type : {"moov", "trak", "mdia", "minf", "stbl", "dinf", "edts", "mvex", "moof", "traf",
                             "tref", "udta", "ilst", "sinf", "schi", "wave"}) {
        if (memcmp(box.type, type, sizeof box.type) == 0)
            return true;
    }
    return false;
}

bool FindTopLevelBox(const ByteReader& read, uint64_t fileSize, const char (&type)[5], Mp4Box& box,
                     Mp4BoxExtent extent) {
    uint64_t position = 0;
    // Stops when too few bytes remain for a header, so short trailing bytes end the search
    // unmatched. Each box is at least its header, so position always advances.
    while (fileSize - position >= Mp4Box::kHeaderBytes) {
        if (!ReadBoxHeader(read, position, fileSize, box))
            return false;
        const bool wanted = box.IsA(type);
        // A box running past the file fails, unless it is the one wanted and the caller allows a
        // cut one: with a file of 1000, a 32-byte ftyp, then a moov of 2000 at 32 is still
        // returned.
        if (box.size < box.headerBytes ||
            (box.size > fileSize - position && !(wanted && extent == MP4_BOX_MAY_BE_CUT)))
            return false;
        if (wanted)
            return true;
        position += box.size;
    }
    return false;
}

bool FindTopLevelBox(const ByteReader& read, uint64_t fileSize, const char (&type)[5], uint64_t& payloadStart,
                     Mp4BoxExtent extent) {
    Mp4Box box;
    if (!FindTopLevelBox(read, fileSize, type, box, extent))
        return false;
    payloadStart = box.PayloadStart();
    return true;
}

bool FindTopLevelBoxInFile(int fd, uint64_t fileSize, const char (&type)[5], uint64_t& payloadStart,
                           Mp4BoxExtent extent) {
    // The reader moves the descriptor's file position.
    return FindTopLevelBox(FileByteReader(fd), fileSize, type, payloadStart, extent);
}
