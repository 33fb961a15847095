/*
 * Descends from the top level toward a stopped read: at each level it takes the first box whose
 * end passes the position, returning it if it is a tag box, going into it if the demuxer reads it
 * as a list, and failing otherwise.
 */
#include "client/media/Mp4TagBox.h"

namespace {

constexpr int kMaxDepth = 6;
constexpr int kMaxHeaders = 65536;
constexpr char kFreeType[] = "free";
constexpr uint64_t kTypeOffset = 4;

bool IsTagBox(const Mp4Box& box) {
    return box.IsA("udta") || box.IsA("meta") || box.IsA("ilst");
}

} // namespace

bool FindTagBoxAt(const ByteReader& read, uint64_t fileSize, uint64_t position, Mp4Box& found) {
    uint64_t begin = 0;
    uint64_t end = fileSize;
    int headersLeft = kMaxHeaders;
    for (int depth = 0; depth < kMaxDepth && position >= begin && position < end; ++depth) {
        Mp4Box box;
        uint64_t at = begin;
        for (;;) {
            if (at >= end || headersLeft-- <= 0 || !ReadListBox(read, at, end, box))
                return false;
            // Boxes are walked in order, so the first one that ends past the position holds it.
            if (position < box.End())
                break;
            at = box.End();
        }
        if (IsTagBox(box)) {
            found = box;
            return true;
        }
        if (!IsBoxList(box))
            return false;
        begin = box.PayloadStart();
        end = box.End();
    }
    return false;
}

ViewEdit HiddenBoxEdit(const Mp4Box& box) {
    return {box.offset + kTypeOffset, sizeof box.type, kFreeType};
}
