// Feeds the MPEG-4 analysis with a file's bytes: the top-level box walk on
// its own (the data start it gives must be the payload of an "mdat" box
// header); the cut of item lists too large to read whole, with limits small
// enough for the inputs (each edit is a list of whole small items and a free
// box to where the list ended, and the file's view with the edits reads as
// the bytes with them applied); then the whole analysis through the demuxer
// and TagLib on a temporary .m4a file, whose data region must be the one the
// walk found; and the search for the box of tags around a few positions
// (a "udta", "meta" or "ilst" box that holds the position, whose hiding
// rewrites its type alone); and the count of the samples its tables declare
// (a file that fits has an index within the bound, one refused a table that
// declares more than the media data hold; a file the analysis reads fits).
#include "client/media/FileMetaData.h"
#include "client/media/FileView.h"
#include "client/media/Mp4Boxes.h"
#include "client/media/Mp4ItemLists.h"
#include "client/media/Mp4SampleCount.h"
#include "client/media/Mp4TagBox.h"
#include "include/text/Utf8.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/UniqueFd.h"
#include "tests/fuzz/support/FuzzSupport.h"
#include "tests/support/media/M4aFixture.h"
#include "tests/support/media/MemoryReader.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr TagLimits kSmallLimits{64, 20};

// One file per process, in the folder scripts/fuzz gives as TMPDIR.
const std::string& ScratchFile() {
    static const std::string path = fuzzsupport::ScratchPath("fuzz-mp4", ".m4a");
    return path;
}

std::string FixtureBytes(const testsupport::M4aSpec& spec) {
    const std::string& path = ScratchFile();
    return testsupport::WriteM4a(path, spec) ? fuzzsupport::TakeFileBytes(path) : std::string();
}

bool IsMdatHeaderBefore(const uint8_t* data, size_t size, uint64_t payloadStart) {
    if (payloadStart > size)
        return false;
    if (payloadStart >= 8 && memcmp(data + payloadStart - 4, "mdat", 4) == 0 &&
        !(data[payloadStart - 8] == 0 && data[payloadStart - 7] == 0 && data[payloadStart - 6] == 0 &&
          data[payloadStart - 5] == 1))
        return true;
    // A 16-byte header: size 1, the type, then a 64-bit size.
    return payloadStart >= 16 && memcmp(data + payloadStart - 12, "mdat", 4) == 0 &&
           data[payloadStart - 16] == 0 && data[payloadStart - 15] == 0 && data[payloadStart - 14] == 0 &&
           data[payloadStart - 13] == 1;
}

// One edit of the list cut: an oversized list of the input, replaced by a
// list of whole items within the limits and the header of a free box that
// ends where the list ended.
void CheckListEdit(const uint8_t* data, size_t size, const ViewEdit& edit) {
    const ByteReader original = testsupport::MemoryReader(data, size);
    const ByteReader replaced = testsupport::MemoryReader(edit.bytes.data(), edit.bytes.size());
    const uint64_t end = edit.bytes.size();
    Mp4Box list, cut, free;
    FUZZ_CHECK(edit.length == end && edit.offset <= size && end <= size - edit.offset);
    FUZZ_CHECK(ReadBoxHeader(original, edit.offset, size, list) && list.IsA("ilst"));
    FUZZ_CHECK(list.size > kSmallLimits.wholeTagBytes && list.size <= size - edit.offset);
    FUZZ_CHECK(ReadBoxHeader(replaced, 0, end, cut) && cut.IsA("ilst") &&
               cut.size <= kSmallLimits.wholeTagBytes);
    FUZZ_CHECK(ReadBoxHeader(replaced, cut.size, end, free) && free.IsA("free"));
    FUZZ_CHECK(free.PayloadStart() == end && cut.size + free.size == list.size);
    Mp4Box item;
    uint64_t position = cut.PayloadStart();
    while (position < cut.size) {
        FUZZ_CHECK(ReadBoxHeader(replaced, position, cut.size, item) && !item.runsToEnd);
        FUZZ_CHECK(item.size >= item.headerBytes && item.size - item.headerBytes <= kSmallLimits.itemBytes);
        position += item.size;
    }
    FUZZ_CHECK(position == cut.size);
}

// The view of the file with the edits reads as its bytes with them applied,
// in pieces of every size.
void CheckView(const std::string& path, const uint8_t* data, size_t size,
               const std::vector<ViewEdit>& edits) {
    std::string expected(reinterpret_cast<const char*>(data), size);
    const platform::UniqueFd fd(platform::OpenCloexec(path, O_RDONLY));
    FileView view(fd.Get());
    for (const ViewEdit& edit : edits) {
        expected.replace(edit.offset, edit.length, edit.bytes);
        FUZZ_CHECK(view.Apply(edit));
    }
    FUZZ_CHECK(view.Size() == expected.size());
    std::string read(expected.size(), '\0');
    size_t piece = 1;
    for (size_t at = 0; at < read.size(); at += piece, piece = piece % 97 + 1) {
        const size_t count = std::min(piece, read.size() - at);
        FUZZ_CHECK(view.ReadAt(at, &read[at], count) == static_cast<int64_t>(count));
    }
    FUZZ_CHECK(read == expected);
    char past = 0;
    FUZZ_CHECK(view.ReadAt(expected.size(), &past, 1) == 0);
}

// The box of tags around `position`, where there is one: it holds the
// position inside the file, is of a tag kind as its header says, and its
// hiding is its type read as "free".
void CheckTagBox(const uint8_t* data, size_t size, uint64_t position) {
    const ByteReader read = testsupport::MemoryReader(data, size);
    Mp4Box box, header;
    if (!FindTagBoxAt(read, size, position, box))
        return;
    FUZZ_CHECK(box.offset <= position && position < box.End() && box.End() <= size);
    FUZZ_CHECK(box.IsA("udta") || box.IsA("meta") || box.IsA("ilst"));
    FUZZ_CHECK(ReadBoxHeader(read, box.offset, size, header) && memcmp(header.type, box.type, 4) == 0);
    FUZZ_CHECK(header.headerBytes == box.headerBytes && box.size <= header.size);
    const ViewEdit edit = HiddenBoxEdit(box);
    FUZZ_CHECK(edit.offset == box.offset + 4 && edit.length == 4 && edit.bytes == "free");
}

} // namespace

std::vector<std::string> fuzzsupport::Seeds() {
    testsupport::M4aTags tags;
    tags.title = "Title";
    tags.artist = "Artist";
    tags.track = 3;
    tags.items = {{"aART", "Band"}, {"xid ", "Label:x"}, {"purd", "2020"}};
    tags.covers = {{13, 300}};
    std::vector<std::string> seeds = {FixtureBytes({1, false, testsupport::M4aCodec::AAC, nullptr}),
                                      FixtureBytes({1, true, testsupport::M4aCodec::AAC, &tags}),
                                      FixtureBytes({1, false, testsupport::M4aCodec::ALAC, nullptr})};
    // Sample tables of every kind the count reads: a fragment run, a table
    // of sample encryption, one size for every sample.
    for (const auto how : {testsupport::M4aDeclared::FRAGMENT_RUN, testsupport::M4aDeclared::ENCRYPTION,
                           testsupport::M4aDeclared::ONE_SIZE_EACH}) {
        if (testsupport::WriteM4aDeclaringSamples(ScratchFile(),
                                                  {1, false, testsupport::M4aCodec::AAC, nullptr}, how, 10))
            seeds.push_back(fuzzsupport::TakeFileBytes(ScratchFile()));
    }
    // Covers where the item-list cut does not reach them.
    const std::string& path = ScratchFile();
    for (const auto layout :
         {testsupport::M4aHiddenTags::USER_DATA_PAST_MOVIE, testsupport::M4aHiddenTags::TOP_LEVEL_USER_DATA,
          testsupport::M4aHiddenTags::MEDIA_META}) {
        if (testsupport::WriteM4aWithHiddenTags(path, {1, true, testsupport::M4aCodec::AAC, &tags}, layout,
                                                300))
            seeds.push_back(fuzzsupport::TakeFileBytes(path));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteReader read = testsupport::MemoryReader(data, size);
    uint64_t payloadStart = 0;
    const bool found = FindTopLevelBox(read, size, "mdat", payloadStart);
    if (found)
        FUZZ_CHECK(IsMdatHeaderBefore(data, size, payloadStart));
    // A partly received file: the walk may end in a cut media data box,
    // never anywhere else, and agrees with the whole-file walk when that finds one.
    uint64_t cutPayloadStart = 0;
    if (FindTopLevelBox(read, size, "mdat", cutPayloadStart, MP4_BOX_MAY_BE_CUT)) {
        FUZZ_CHECK(IsMdatHeaderBefore(data, size, cutPayloadStart));
        FUZZ_CHECK(!found || cutPayloadStart == payloadStart);
    } else {
        FUZZ_CHECK(!found);
    }

    const std::string& path = ScratchFile();
    fuzzsupport::WriteFileBytes(path, data, size);
    const std::vector<ViewEdit> edits = TrimMp4ItemLists(read, size, kSmallLimits);
    uint64_t editsEnd = 0;
    for (const ViewEdit& edit : edits) {
        FUZZ_CHECK(edit.offset >= editsEnd);
        CheckListEdit(data, size, edit);
        editsEnd = edit.offset + edit.length;
    }
    CheckView(path, data, size, edits);
    for (const uint64_t position : {size / 4, size / 2, size - size / 4, size - 1})
        CheckTagBox(data, size, position);

    // As the analysis reads the file: through the view with its lists cut.
    const platform::UniqueFd fd(platform::OpenCloexec(path, O_RDONLY));
    const std::unique_ptr<FileView> view = Mp4FileView(fd.Get());
    const Mp4IndexCheck check = CheckMp4Index(view->ViewReader(), view->Size(), 0);
    FUZZ_CHECK(check.mediaBytes <= size);
    if (check.verdict == MP4_INDEX_FITS)
        FUZZ_CHECK(check.entries <= kMaxIndexEntries);
    if (check.verdict == MP4_INDEX_PAST_MEDIA)
        FUZZ_CHECK(check.sampleBytes > check.mediaBytes && check.boxOffset < size);

    FileMetaData metadata;
    metadata.SetPath(Utf8ToWide(path));
    if (metadata.ReadQuickInfo()) {
        // Read from its first byte: no tag before its boxes.
        if (size < 3 || memcmp(data, "ID3", 3) != 0)
            FUZZ_CHECK(check.verdict == MP4_INDEX_FITS);
        FUZZ_CHECK(found && metadata.m_dataOffset == payloadStart);
        FUZZ_CHECK(metadata.m_dataLen > 0 && metadata.m_dataOffset + metadata.m_dataLen == size);
        FUZZ_CHECK(metadata.m_id3v2Len == 0 && metadata.m_id3v1Len == 0);
        FUZZ_CHECK(metadata.digest.size() == 32);
        FUZZ_CHECK(metadata.lengthSecs > 0 && metadata.bitRate > 0);
        FUZZ_CHECK(metadata.artSize == 0 || (metadata.artSize >= FileMetaData::kMinArtBytes &&
                                             metadata.artSize <= FileMetaData::kMaxArtBytes));
        std::vector<unsigned char> picture;
        std::string mimeType;
        if (metadata.GetCoverArt(picture, mimeType))
            FUZZ_CHECK(picture.size() == metadata.artSize);
    }
    std::remove(path.c_str());
    return 0;
}
