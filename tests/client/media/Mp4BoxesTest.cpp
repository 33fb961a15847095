/*
 * Builds MP4 files byte by byte and checks two functions. FindTopLevelBox must locate the payload
 * of the top-level "mdat" box only by walking valid box headers. CheckMp4Index must count the
 * samples the tables declare against the media data and the index bound. Helpers write big-endian
 * box headers with either honest or chosen sizes, full boxes with a zero version-and-flags word,
 * sample tables, edit lists and movie fragments. SparseFile stands for files of gigabytes as a map
 * of byte pieces over zeros, read through a ByteReader.
 */
#include "client/media/Mp4Boxes.h"
#include "client/media/Mp4SampleCount.h"

#include "tests/support/media/MemoryReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes the most significant byte first, as MP4 fields are: U32(0x12345678) gives the bytes 12 34
// 56 78. The casts keep only the low 8 bits of each shift.
std::string U32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A box with a 32-bit size (or `size32` as given) and `payload` bytes.
std::string Box(const char* type, size_t payload, int64_t size32 = -1) {
    // With the default -1 the size is the honest 8 + payload. A chosen `size32` lets a case
    // declare a size that does not match the bytes written, such as 0, 4 or 1000.
    return U32(size32 < 0 ? static_cast<uint32_t>(8 + payload) : static_cast<uint32_t>(size32)) + type +
           std::string(payload, 'p');
}

// A box with size 1 and the 64-bit size given.
std::string LargeBox(const char* type, uint64_t size, size_t payload) {
    // The header is 16 bytes: a 32-bit size of 1, the type, then the 64-bit size in two big-endian
    // halves. `payload` is separate from `size`, so LargeBox("free", 24, 8) is consistent while
    // LargeBox("free", 12, 0) declares less than its own header.
    return U32(1) + type + U32(static_cast<uint32_t>(size >> 32)) + U32(static_cast<uint32_t>(size)) +
           std::string(payload, 'p');
}

// A box of `fields` (with version and flags 0 before them for a full box).
std::string Box(const char* type, const std::string& fields) {
    // The size always covers the header plus `fields`, so these boxes are well formed and only
    // their contents can overstate anything.
    return U32(static_cast<uint32_t>(8 + fields.size())) + type + fields;
}

std::string FullBox(const char* type, const std::string& fields) {
    // The extra zero word is the version byte and three flag bytes of a full box, placed before
    // its fields.
    return Box(type, U32(0) + fields);
}

std::string Pairs(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    // An entry count followed by that many pairs, the layout shared by the stts table.
    std::string bytes = U32(static_cast<uint32_t>(entries.size()));
    for (const auto& [first, second] : entries)
        bytes += U32(first) + U32(second);
    return bytes;
}

std::string Stts(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    return FullBox("stts", Pairs(entries));
}

// Sample-to-chunk entries of a first chunk and its samples (description 1).
std::string Stsc(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    std::string bytes = U32(static_cast<uint32_t>(entries.size()));
    // Each entry is a first chunk, the samples per chunk and sample description 1, twelve bytes
    // after the count.
    for (const auto& [first, samples] : entries)
        bytes += U32(first) + U32(samples) + U32(1);
    return FullBox("stsc", bytes);
}

// A sample-size table of one size for all (0: each its own, in a table of
// zeros that follows).
std::string Stsz(uint32_t sampleBytes, uint32_t samples) {
    // A single size declares `samples` entries of that size with no table. Size 0 adds 4 bytes per
    // sample, so Stsz(0, 1001) carries a 4004-byte table of zeros.
    return FullBox("stsz",
                   U32(sampleBytes) + U32(samples) + std::string(sampleBytes ? 0 : 4 * samples, '\0'));
}

std::string Stco(uint32_t chunks) {
    // The chunk offsets are all zero; the check counts samples, and these offsets only give the
    // chunk count.
    return FullBox("stco", U32(chunks) + std::string(4 * chunks, '\0'));
}

// Edits of these media times (-1: empty).
std::string Edits(const std::vector<int32_t>& times) {
    std::string bytes = U32(static_cast<uint32_t>(times.size()));
    // Each edit is a duration of 1000, the media time, and a media rate of 0x10000, which is 1.0
    // in 16.16 fixed point.
    for (const int32_t time : times)
        bytes += U32(1000) + U32(static_cast<uint32_t>(time)) + U32(0x10000);
    return Box("edts", FullBox("elst", bytes));
}

std::string Track(const std::string& tables, const std::string& edits = "") {
    // Edits go before "mdia" inside "trak", and the tables sit in "stbl" under "mdia" and "minf".
    return Box("trak", edits + Box("mdia", Box("minf", Box("stbl", tables))));
}

// A fragment of one track's run: its header's flags and fields, the run's
// flags and samples (no fields of their own follow).
std::string Fragment(uint32_t headerFlags, const std::string& headerFields, uint32_t runFlags,
                     uint32_t samples) {
    // The track fragment header carries its flags, track ID 1 and then `headerFields`. The run
    // carries its flags and sample count with nothing after them.
    return Box("moof", Box("traf", Box("tfhd", U32(headerFlags) + U32(1) + headerFields) +
                                       Box("trun", U32(runFlags) + U32(samples))));
}

// A file of `size` bytes, zeros but for the pieces at their offsets.
struct SparseFile {
    std::map<uint64_t, std::string> pieces;
    uint64_t size = 0;

    ByteReader Reader() const {
        return [this](uint64_t position, unsigned char* out, size_t count) {
            // Written as `size - position < count` rather than `position + count > size`, so a
            // huge count cannot wrap the sum. A read that reaches past `size` fails, just like a
            // short file read.
            if (position > size || size - position < count)
                return false;
            // Bytes no piece covers read as zero. Example: a 10-byte piece at 100 read from
            // position 95 with count 10 gives `from` 100 and `to` 105, so 5 piece bytes land at
            // out + 5.
            memset(out, 0, count);
            for (const auto& [at, bytes] : pieces) {
                const uint64_t from = std::max(at, position);
                const uint64_t to = std::min(at + bytes.size(), position + count);
                if (from < to)
                    memcpy(out + (from - position), bytes.data() + (from - at), to - from);
            }
            return true;
        };
    }
};

// The movie box after media data of `mediaBytes` that are zeros.
SparseFile MovieAfterMedia(uint64_t mediaBytes, const std::string& movieChildren,
                           const std::string& after = "") {
    SparseFile file;
    // "ftyp" with a 4-byte payload takes 12 bytes, and the 64-bit "mdat" header takes 16, so
    // `head` is 28 bytes. The mdat size 16 + mediaBytes covers its header, and "moov" starts at 28
    // + mediaBytes.
    const std::string head = Box("ftyp", "M4A ") + U32(1) + "mdat" +
                             U32(static_cast<uint32_t>((16 + mediaBytes) >> 32)) +
                             U32(static_cast<uint32_t>(16 + mediaBytes));
    file.pieces[0] = head;
    file.pieces[head.size() + mediaBytes] = Box("moov", movieChildren) + after;
    // The movie piece has the highest key, so `rbegin` is the movie box plus `after`, and the file
    // ends where those bytes end.
    file.size = head.size() + mediaBytes + file.pieces.rbegin()->second.size();
    return file;
}

// Runs the search over the bytes in memory, with the string's length as the file size.
bool FindMdat(const std::string& bytes, uint64_t& payloadStart, Mp4BoxExtent extent = MP4_BOX_WHOLE) {
    return FindTopLevelBox(testsupport::MemoryReader(bytes.data(), bytes.size()), bytes.size(), "mdat",
                           payloadStart, extent);
}

} // namespace

TEST(Mp4BoxesTest, MediaDataPayloadStartIsFoundOnlyThroughWellFormedBoxes) {
    struct Case {
        const char* what;
        std::string bytes;
        int64_t payloadStart; // -1: not found
    };
    // Payload starts are header bytes counted out. For "movie first" that is ftyp 24 + moov 38 +
    // the mdat header 8 = 70. A size of 0 runs a box to the end, which finds a last mdat but hides
    // any box after it.
    const Case cases[] = {
        {"movie last", Box("ftyp", 16) + Box("free", 0) + Box("mdat", 50) + Box("moov", 30), 24 + 8 + 8},
        {"movie first", Box("ftyp", 16) + Box("moov", 30) + Box("mdat", 50), 24 + 38 + 8},
        {"64-bit size before", LargeBox("free", 24, 8) + Box("mdat", 4), 24 + 8},
        {"64-bit mdat", Box("ftyp", 8) + LargeBox("mdat", 20, 4), 16 + 16},
        {"mdat to the end", Box("ftyp", 8) + Box("mdat", 40, 0), 16 + 8},
        {"box to the end hides the rest", Box("free", 0, 0) + Box("mdat", 4), -1},
        {"size below the header", Box("free", 0, 4) + Box("mdat", 4), -1},
        {"64-bit size below its header", LargeBox("free", 12, 0) + Box("mdat", 4), -1},
        {"size past the end", Box("free", 4, 1000) + Box("mdat", 4), -1},
        {"mdat past the end", Box("mdat", 4, 1000), -1},
        {"64-bit size past every end", LargeBox("free", UINT64_MAX, 4) + Box("mdat", 4), -1},
        {"cut 64-bit header", U32(1) + "mdat" + U32(0), -1},
        {"cut header", std::string("\0\0\0", 3), -1},
        {"no mdat", Box("ftyp", 8) + Box("moov", 8), -1},
    };
    for (const Case& c : cases) {
        uint64_t payloadStart = 0;
        const bool found = FindMdat(c.bytes, payloadStart);
        // A miss is reported as -1, so a wrong start and a miss fail the same comparison.
        EXPECT_EQ(c.payloadStart, found ? static_cast<int64_t>(payloadStart) : -1) << c.what;
    }
}

TEST(Mp4BoxesTest, APartlyReceivedFileMayCutOnlyItsMediaData) {
    struct Case {
        const char* what;
        std::string bytes;
        int64_t payloadStart; // -1: not found
    };
    // MP4_BOX_MAY_BE_CUT lets only the mdat's declared size run past the end. A movie box cut
    // short before the mdat, or an mdat whose 64-bit header is itself cut, is still not found.
    const Case cases[] = {
        {"mdat cut", Box("ftyp", 8) + Box("mdat", 4, 1000), 16 + 8},
        {"64-bit mdat cut", Box("ftyp", 8) + LargeBox("mdat", 5000, 4), 16 + 16},
        {"cut 64-bit mdat header", Box("ftyp", 8) + U32(1) + "mdat" + U32(0), -1},
        {"movie cut before the mdat", Box("ftyp", 8) + Box("moov", 4, 1000), -1},
    };
    for (const Case& c : cases) {
        uint64_t payloadStart = 0;
        const bool found = FindMdat(c.bytes, payloadStart, MP4_BOX_MAY_BE_CUT);
        EXPECT_EQ(c.payloadStart, found ? static_cast<int64_t>(payloadStart) : -1) << c.what;
    }
}

// What the demuxer would index is counted from the tables before it sees the
// file: a table or fragment run that declares more samples than the media
// data hold (a byte each, or their one size each) is refused at that box,
// wherever the demuxer would find it; an index past its bound is refused;
// tables that cannot be counted are refused unchecked. A day of AAC fits.
TEST(Mp4SampleCountTest, DeclaredSamplesAreCountedAgainstTheMediaDataAndTheIndexBound) {
    // 48000 × 86400 / 1024 = 4050000 frames of 1024 samples in a day. Each frame gets 372 bytes of
    // media data, so the sample tables stay within it.
    constexpr uint32_t kDay = 4050000;
    constexpr uint32_t kLarge = 80000000;
    // A handler box of type "mdir", so the meta-box case reaches the table that follows the
    // handler.
    const std::string handler = FullBox("hdlr", U32(0) + "mdir" + std::string(12, '\0'));
    struct Case {
        const char* what;
        SparseFile file;
        Mp4IndexVerdict verdict;
        const char* boxType; // of the box that declares too much
        uint64_t entries;    // when the file fits
    };
    // In the boundary cases, 2000 × 1024 = 2048000 bytes exactly fills the media and fits, while
    // 1001 one-byte samples or 600 + 401 stts samples exceed 1000 bytes. The fragmented day is
    // 86400 × 47 = 4060800 entries, and 2 chunks of 500 give exactly the 1000 sizes declared.
    const Case cases[] = {
        {"a day of AAC at 48 kHz",
         MovieAfterMedia(uint64_t{kDay} * 372,
                         Track(Stts({{kDay - 1, 1024}, {1, 500}}) + Stsc({{1, 43}, {94186, 8}}) +
                                   Stco(94187) + Stsz(0, kDay),
                               Edits({-1, 0}))),
         MP4_INDEX_FITS, "", kDay},
        {"a day in fragments of a second",
         MovieAfterMedia(uint64_t{kDay} * 372, Box("mvex", ""),
                         [] {
                             std::string fragments;
                             for (int i = 0; i < 86400; ++i)
                                 fragments += Fragment(0, "", 0x201, 47);
                             return fragments;
                         }()),
         MP4_INDEX_FITS, "", 86400 * 47},
        {"one size each, past the media data",
         MovieAfterMedia(80000, Track(Stsc({{1, kLarge}}) + Stco(1) + Stsz(1024, kLarge))),
         MP4_INDEX_PAST_MEDIA, "stsz", 0},
        {"one size each, within the media data", MovieAfterMedia(2048000, Track(Stsz(1024, 2000))),
         MP4_INDEX_FITS, "", 2000},
        {"a byte each, past the media data", MovieAfterMedia(1000, Track(Stsz(0, 1001))),
         MP4_INDEX_PAST_MEDIA, "stsz", 0},
        {"compact sizes", MovieAfterMedia(1000, Track(FullBox("stz2", U32(4) + U32(1001)))),
         MP4_INDEX_PAST_MEDIA, "stz2", 0},
        {"durations added up", MovieAfterMedia(1000, Track(Stts({{600, 1024}, {401, 1024}}))),
         MP4_INDEX_PAST_MEDIA, "stts", 0},
        {"a fragment run", MovieAfterMedia(80000, Box("mvex", ""), Fragment(0, "", 0x1, kLarge)),
         MP4_INDEX_PAST_MEDIA, "trun", 0},
        {"a fragment run of the header's size",
         MovieAfterMedia(80000, Box("mvex", ""), Fragment(0x19, std::string(12, '\0') + U32(1024), 0x1, 100)),
         MP4_INDEX_PAST_MEDIA, "trun", 0},
        {"a fragment run of its track's size",
         MovieAfterMedia(80000,
                         Box("mvex", FullBox("trex", U32(1) + U32(1) + U32(1024) + U32(1024) + U32(0))),
                         Fragment(0, "", 0x1, 100)),
         MP4_INDEX_PAST_MEDIA, "trun", 0},
        {"a fragment run of sizes of its own",
         MovieAfterMedia(80000, Box("mvex", ""), Fragment(0x10, U32(1024), 0x201, 100)), MP4_INDEX_FITS, "",
         100},
        {"encrypted samples", MovieAfterMedia(1000, Track(FullBox("senc", U32(1001)))), MP4_INDEX_PAST_MEDIA,
         "senc", 0},
        {"encrypted samples past the bound",
         MovieAfterMedia(1000000, Track(FullBox("senc", U32(kMaxIndexEntries / 20 + 1)))), MP4_INDEX_PAST_CAP,
         "", 0},
        {"past the bound", MovieAfterMedia(kMaxIndexEntries + 1, Track(Stsz(1, kMaxIndexEntries + 1))),
         MP4_INDEX_PAST_CAP, "", 0},
        {"past the bound in two tracks",
         MovieAfterMedia(kMaxIndexEntries,
                         Track(Stsz(1, kMaxIndexEntries / 2 + 1)) + Track(Stsz(1, kMaxIndexEntries / 2))),
         MP4_INDEX_PAST_CAP, "", 0},
        {"chunks of audio in pieces",
         MovieAfterMedia(1000, Track(Stts({{1000, 1}}) + Stsc({{1, 4000000000u}}) + Stco(2) + Stsz(1, 1000))),
         MP4_INDEX_PAST_CAP, "", 0},
        {"chunks of audio in a few pieces",
         MovieAfterMedia(1000, Track(Stts({{1000, 1}}) + Stsc({{1, 500}}) + Stco(2) + Stsz(1, 1000))),
         MP4_INDEX_FITS, "", 1000},
        {"edits that repeat the samples", MovieAfterMedia(kDay, Track(Stsz(1, kDay), Edits({-1, 0, 0}))),
         MP4_INDEX_PAST_CAP, "", 0},
        {"in the top-level user data", MovieAfterMedia(1000, "", Box("udta", Stsz(0, 1001))),
         MP4_INDEX_PAST_MEDIA, "stsz", 0},
        {"in a meta box, from its handler on",
         MovieAfterMedia(1000, Box("udta", FullBox("meta", handler + Stsz(0, 1001)))), MP4_INDEX_PAST_MEDIA,
         "stsz", 0},
        {"in a sound description",
         MovieAfterMedia(1000,
                         Track(FullBox("stsd", U32(1) + Box("mp4a", std::string(28, '\0') + Stsz(0, 1001))))),
         MP4_INDEX_PAST_MEDIA, "stsz", 0},
        {"in a free box that holds a movie",
         MovieAfterMedia(1000, "", Box("free", FullBox("mvhd", "") + Track(Stsz(0, 1001)))),
         MP4_INDEX_PAST_MEDIA, "stsz", 0},
        {"in a compressed movie box", MovieAfterMedia(1000, Box("cmov", "")), MP4_INDEX_UNCHECKED, "cmov", 0},
    };
    for (const Case& c : cases) {
        // The last argument is where the file's boxes begin, 0 for every case here.
        const Mp4IndexCheck check = CheckMp4Index(c.file.Reader(), c.file.size, 0);
        EXPECT_EQ(c.verdict, check.verdict) << c.what;
        EXPECT_EQ(c.boxType, std::string(check.boxType, strnlen(check.boxType, 4))) << c.what;
        // The entry count is compared only when the file fits; the other verdicts make no claim
        // about it.
        if (c.verdict == MP4_INDEX_FITS) {
            EXPECT_EQ(c.entries, check.entries) << c.what;
        }
        if (c.verdict == MP4_INDEX_PAST_MEDIA) {
            // A refusal against the media data must report declared bytes strictly above what the
            // media hold.
            EXPECT_GT(check.sampleBytes, check.mediaBytes) << c.what;
        }
    }

    // Behind tags the demuxer passes over; a read that fails is no end.
    const SparseFile file = MovieAfterMedia(1000, Track(Stsz(0, 1001)));
    SparseFile tagged;
    for (const auto& [at, bytes] : file.pieces)
        tagged.pieces[at + 100] = bytes;
    tagged.pieces[0] = "ID3";
    tagged.size = file.size + 100;
    EXPECT_EQ(MP4_INDEX_PAST_MEDIA, CheckMp4Index(tagged.Reader(), tagged.size, 100).verdict);
    const ByteReader failing = [&file](uint64_t position, unsigned char* out, size_t count) {
        // Reads from position 24 on fail, including every read of the movie box. The check must
        // return MP4_INDEX_UNCHECKED rather than treat the failure as the end of the file and
        // report a fit.
        return position < 24 && file.Reader()(position, out, count);
    };
    EXPECT_EQ(MP4_INDEX_UNCHECKED, CheckMp4Index(failing, file.size, 0).verdict);
}
