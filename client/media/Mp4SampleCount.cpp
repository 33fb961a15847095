#include "client/media/Mp4SampleCount.h"

#include "client/media/Mp4Boxes.h"
#include "client/media/TagLimits.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Lists nested deeper are not read by the demuxer.
constexpr int kMaxDepth = 12;
constexpr uint64_t kMaxBoxes = 1 << 20;
constexpr uint64_t kMaxReadBytes = kNonAudioReadBytes;
// Version and flags, before a full box's fields.
constexpr uint64_t kFullBoxBytes = 4;
// Table entries are read a block at a time.
constexpr size_t kBlockBytes = 4096;
// Audio that the demuxer reads in chunks (a track whose first time-to-sample
// entry lasts 1) is indexed in pieces of at least this many samples.
constexpr uint64_t kMinPieceSamples = 160;
// Where the boxes inside a sample description start, as the demuxer reads
// it by its kind: after the common fields; after those of sound of version
// 0, 1 or 2; after those of video.
constexpr uint64_t kSampleEntryChildren[] = {16, 36, 52, 72, 86};
constexpr uint64_t kMaxSampleEntries = 1024;
// The fields of a track fragment header before its default sample size,
// by the flags that give them: base data offset, description index,
// default duration.
constexpr uint32_t kFragmentFields[][2] = {{0x1, 8}, {0x2, 4}, {0x8, 4}};
constexpr uint32_t kDefaultSampleSize = 0x10;
// The demuxer holds about 460 bytes for each sample of a table of sample
// encryption, as much as this many index entries.
constexpr uint64_t kEncryptedSampleEntries = 20;
// A fragment run whose samples each give their size.
constexpr uint32_t kRunSampleSizes = 0x200;
constexpr uint32_t kFlagBits = 0xFFFFFF;
// The media time of an empty edit.
constexpr uint64_t kEmptyEditTime32 = 0xFFFFFFFF;
constexpr uint64_t kEmptyEditTime64 = UINT64_MAX;

uint64_t Sum(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t Product(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// What one track's tables would have the demuxer index.
struct Track {
    uint64_t samples = 0;
    uint64_t chunks = 0;
    uint64_t largestChunk = 0;
    bool inChunks = false;
    uint64_t edits = 0;

    uint64_t Entries() const {
        uint64_t entries = samples;
        if (inChunks) {
            const uint64_t pieces =
                (std::max<uint64_t>(largestChunk, 1) + kMinPieceSamples - 1) / kMinPieceSamples;
            entries = std::max(entries, Product(chunks, pieces));
        }
        return Product(entries, std::max<uint64_t>(edits, 1));
    }
};

class IndexWalk {
  public:
    IndexWalk(const ByteReader& file, uint64_t fileSize)
        : m_file(file), m_fileSize(fileSize),
          m_read([this](uint64_t position, unsigned char* out, size_t count) {
              return Read(position, out, count);
          }) {}
    IndexWalk(const IndexWalk&) = delete;
    IndexWalk& operator=(const IndexWalk&) = delete;

    Mp4IndexCheck Run(uint64_t start) {
        Mp4Box box;
        for (uint64_t at = start; NextBox(at, m_fileSize, box); at = box.End()) {
            if (box.IsA("mdat"))
                m_check.mediaBytes += box.size - box.headerBytes;
        }
        // The tables outside any track.
        m_tracks.emplace_back();
        List(start, m_fileSize, 0);
        EndTrack();
        return m_check;
    }

  private:
    bool Stopped() const { return m_check.verdict != MP4_INDEX_FITS; }

    void Unchecked(uint64_t offset, const char* type) {
        if (Stopped())
            return;
        m_check.verdict = MP4_INDEX_UNCHECKED;
        m_check.boxOffset = offset;
        if (type)
            memcpy(m_check.boxType, type, sizeof m_check.boxType);
    }

    // A read past the end of the file is an answer (the demuxer reads
    // nothing there); one inside it that fails, or past the walk's bound,
    // stops the walk unchecked.
    bool Read(uint64_t position, unsigned char* out, size_t count) {
        if (Stopped() || position > m_fileSize || m_fileSize - position < count)
            return false;
        m_bytesRead += count;
        if (m_bytesRead > kMaxReadBytes || !m_file(position, out, count)) {
            Unchecked(position, nullptr);
            return false;
        }
        return true;
    }

    // The big-endian number of `bytes` bytes at `position`: 0 past the end.
    uint64_t Number(uint64_t position, size_t bytes) {
        unsigned char data[8] = {};
        return Read(position, data, bytes) ? BigEndianNumber(data, bytes) : 0;
    }

    bool NextBox(uint64_t position, uint64_t end, Mp4Box& box) {
        if (position >= end || Stopped())
            return false;
        if (++m_boxes > kMaxBoxes) {
            Unchecked(position, nullptr);
            return false;
        }
        return ReadListBox(m_read, position, end, box);
    }

    void List(uint64_t begin, uint64_t end, int depth) {
        Mp4Box box;
        for (uint64_t at = begin; NextBox(at, end, box); at = box.End())
            Visit(box, depth);
    }

    // Calls `visit` with each of the first `count` entries of `entryBytes`
    // from `start`, as far as the file goes (the demuxer reads a table's
    // entries past its box).
    template <typename Visitor>
    void ForEachEntry(uint64_t start, uint64_t count, size_t entryBytes, Visitor visit) {
        if (start > m_fileSize)
            return;
        count = std::min<uint64_t>(count, (m_fileSize - start) / entryBytes);
        const uint64_t perBlock = kBlockBytes / entryBytes;
        unsigned char block[kBlockBytes];
        for (uint64_t done = 0; done < count;) {
            const uint64_t entries = std::min(perBlock, count - done);
            if (!Read(start + done * entryBytes, block, entries * entryBytes))
                return;
            for (uint64_t i = 0; i < entries; ++i)
                visit(block + i * entryBytes);
            done += entries;
        }
    }

    void Visit(const Mp4Box& box, int depth) {
        const bool deeper = depth + 1 < kMaxDepth;
        if (box.IsA("cmov")) {
            Unchecked(box.offset, box.type);
        } else if (box.IsA("trak")) {
            m_tracks.emplace_back();
            if (deeper)
                List(box.PayloadStart(), box.End(), depth + 1);
            EndTrack();
        } else if (IsBoxList(box) || HoldsMovie(box)) {
            if (box.IsA("traf"))
                m_fragmentSampleBytes = 0;
            if (deeper)
                List(box.PayloadStart(), box.End(), depth + 1);
        } else if (box.IsA("meta")) {
            if (deeper)
                MetaList(box, depth + 1);
        } else if (box.IsA("stsd")) {
            if (deeper)
                SampleEntries(box, depth + 1);
        } else if (box.IsA("stsz") || box.IsA("stz2")) {
            SampleSizes(box);
        } else if (box.IsA("stts")) {
            TimeToSample(box);
        } else if (box.IsA("stsc")) {
            SampleToChunk(box);
        } else if (box.IsA("stco") || box.IsA("co64")) {
            Chunks(box, box.IsA("stco") ? 4 : 8);
        } else if (box.IsA("elst")) {
            Edits(box);
        } else if (box.IsA("trex")) {
            TrackDefaults(box);
        } else if (box.IsA("tfhd")) {
            FragmentHeader(box);
        } else if (box.IsA("trun")) {
            FragmentRun(box);
        } else if (box.IsA("senc")) {
            EncryptedSamples(box);
        }
    }

    // A "free" or "hoov" box that starts with a movie header is read as the
    // movie box.
    bool HoldsMovie(const Mp4Box& box) {
        if (!box.IsA("free") && !box.IsA("hoov"))
            return false;
        unsigned char type[4];
        return Read(box.offset + Mp4Box::kHeaderBytes + 4, type, sizeof type) &&
               (memcmp(type, "mvhd", sizeof type) == 0 || memcmp(type, "cmov", sizeof type) == 0);
    }

    // The demuxer reads a "meta" box's payload a word at a time until one is
    // "hdlr", then the list from that box's header on.
    void MetaList(const Mp4Box& box, int depth) {
        unsigned char block[kBlockBytes];
        for (uint64_t at = box.PayloadStart(); box.End() - at > Mp4Box::kHeaderBytes;) {
            const uint64_t words =
                std::min<uint64_t>((box.End() - at - Mp4Box::kHeaderBytes + 3) / 4, kBlockBytes / 4);
            if (!Read(at, block, words * 4))
                return;
            for (uint64_t i = 0; i < words; ++i) {
                if (memcmp(block + 4 * i, "hdlr", 4) == 0) {
                    List(at + 4 * i - 4, box.End(), depth);
                    return;
                }
            }
            at += words * 4;
        }
    }

    // Each sample description is read to its size as written, whatever box
    // holds it, and the boxes after its fields as a list.
    void SampleEntries(const Mp4Box& box, int depth) {
        const uint64_t payload = box.PayloadStart() + kFullBoxBytes;
        const uint64_t entries = std::min(Number(payload, 4), kMaxSampleEntries);
        uint64_t at = payload + 4;
        for (uint64_t i = 0; i < entries && at < m_fileSize && !Stopped(); ++i) {
            const uint64_t size = Number(at, 4);
            if (size < Mp4Box::kHeaderBytes)
                return;
            const uint64_t end = at + std::min(size, m_fileSize - at);
            for (const uint64_t children : kSampleEntryChildren) {
                if (end - at > children + Mp4Box::kHeaderBytes)
                    List(at + children, end, depth);
            }
            at = end;
        }
    }

    // Whether the media data hold `samples` of `sampleBytes` each (0: of
    // their own sizes, a byte at least); else the walk stops there.
    bool Holds(const Mp4Box& box, uint64_t samples, uint64_t sampleBytes) {
        const uint64_t bytes = Product(samples, std::max<uint64_t>(sampleBytes, 1));
        if (bytes <= m_check.mediaBytes)
            return true;
        if (!Stopped()) {
            m_check.verdict = MP4_INDEX_PAST_MEDIA;
            m_check.boxOffset = box.offset;
            memcpy(m_check.boxType, box.type, sizeof m_check.boxType);
            m_check.samples = samples;
            m_check.sampleBytes = bytes;
        }
        return false;
    }

    // "stsz": version and flags, the size of every sample (0: each given),
    // the count; "stz2": version and flags, 3 bytes and the size's bits, the
    // count.
    void SampleSizes(const Mp4Box& box) {
        const uint64_t fields = box.PayloadStart() + kFullBoxBytes;
        const uint64_t sampleBytes = box.IsA("stsz") ? Number(fields, 4) : 0;
        const uint64_t samples = Number(fields + 4, 4);
        if (Holds(box, samples, sampleBytes))
            m_tracks.back().samples = Sum(m_tracks.back().samples, samples);
    }

    // Entries of a count of samples and their duration.
    void TimeToSample(const Mp4Box& box) {
        const uint64_t fields = box.PayloadStart() + kFullBoxBytes;
        uint64_t samples = 0;
        bool first = true;
        Track& track = m_tracks.back();
        ForEachEntry(fields + 4, Number(fields, 4), 8, [&](const unsigned char* entry) {
            samples = Sum(samples, BigEndianNumber(entry, 4));
            if (first && BigEndianNumber(entry + 4, 4) == 1)
                track.inChunks = true;
            first = false;
        });
        (void)Holds(box, samples, 0);
    }

    // Entries of a first chunk, its samples and its description.
    void SampleToChunk(const Mp4Box& box) {
        const uint64_t fields = box.PayloadStart() + kFullBoxBytes;
        Track& track = m_tracks.back();
        ForEachEntry(fields + 4, Number(fields, 4), 12, [&](const unsigned char* entry) {
            track.largestChunk = std::max(track.largestChunk, BigEndianNumber(entry + 4, 4));
        });
    }

    void Chunks(const Mp4Box& box, uint64_t offsetBytes) {
        const uint64_t fields = box.PayloadStart() + kFullBoxBytes;
        const uint64_t declared = Number(fields, 4);
        const uint64_t start = fields + 4;
        const uint64_t present = start < m_fileSize ? (m_fileSize - start) / offsetBytes : 0;
        m_tracks.back().chunks = Sum(m_tracks.back().chunks, std::min(declared, present));
    }

    // Entries of a duration, a media time (-1: an empty edit) and a rate,
    // 32-bit in version 0, the first two 64-bit in version 1; the demuxer
    // reads them while its box has bytes left.
    void Edits(const Mp4Box& box) {
        const uint64_t payload = box.PayloadStart();
        const bool wide = Number(payload, 1) == 1;
        const uint64_t entryBytes = wide ? 20 : 12;
        const uint64_t fieldBytes = wide ? 8 : 4;
        const uint64_t left = box.End() - payload;
        const uint64_t fitting = left > 8 ? (left - 8 + entryBytes - 1) / entryBytes : 0;
        Track& track = m_tracks.back();
        ForEachEntry(payload + 8, std::min(Number(payload + 4, 4), fitting), entryBytes,
                     [&](const unsigned char* entry) {
                         const uint64_t time = BigEndianNumber(entry + fieldBytes, fieldBytes);
                         if (time != (wide ? kEmptyEditTime64 : kEmptyEditTime32))
                             ++track.edits;
                     });
    }

    // A track's fragment defaults: its id, description index, duration and
    // sample size.
    void TrackDefaults(const Mp4Box& box) {
        const uint64_t fields = box.PayloadStart() + kFullBoxBytes;
        m_trackSampleBytes[Number(fields, 4)] = Number(fields + 12, 4);
    }

    // The track's id, then fields the flags give; a sample size that it does
    // not give is the track's.
    void FragmentHeader(const Mp4Box& box) {
        const uint64_t payload = box.PayloadStart();
        const uint64_t flags = Number(payload, 4) & kFlagBits;
        const uint64_t track = Number(payload + kFullBoxBytes, 4);
        uint64_t at = payload + kFullBoxBytes + 4;
        for (const auto& [flag, bytes] : kFragmentFields) {
            if (flags & flag)
                at += bytes;
        }
        const auto defaults = m_trackSampleBytes.find(track);
        if (flags & kDefaultSampleSize)
            m_fragmentSampleBytes = Number(at, 4);
        else
            m_fragmentSampleBytes = defaults != m_trackSampleBytes.end() ? defaults->second : 0;
    }

    // Version and flags, the count, then fields the flags give. Samples
    // that give no size of their own are of the fragment's default size.
    void FragmentRun(const Mp4Box& box) {
        const uint64_t payload = box.PayloadStart();
        const uint64_t flags = Number(payload, 4) & kFlagBits;
        const uint64_t samples = Number(payload + kFullBoxBytes, 4);
        if (Holds(box, samples, (flags & kRunSampleSizes) ? 0 : m_fragmentSampleBytes))
            Count(samples);
    }

    // Version and flags, the count of samples, each of which the demuxer
    // holds a record of its encryption for, whether the box gives one or not.
    void EncryptedSamples(const Mp4Box& box) {
        const uint64_t samples = Number(box.PayloadStart() + kFullBoxBytes, 4);
        if (Holds(box, samples, 0))
            Count(Product(samples, kEncryptedSampleEntries));
    }

    void EndTrack() {
        const Track track = m_tracks.back();
        m_tracks.pop_back();
        Count(track.Entries());
    }

    void Count(uint64_t entries) {
        m_check.entries = Sum(m_check.entries, entries);
        if (m_check.entries > kMaxIndexEntries && !Stopped())
            m_check.verdict = MP4_INDEX_PAST_CAP;
    }

    const ByteReader& m_file;
    const uint64_t m_fileSize;
    const ByteReader m_read;
    Mp4IndexCheck m_check;
    uint64_t m_bytesRead = 0;
    uint64_t m_boxes = 0;
    std::vector<Track> m_tracks;
    // Default sample sizes by track id, and the size of the samples of the
    // fragment being walked that give none of their own.
    std::map<uint64_t, uint64_t> m_trackSampleBytes;
    uint64_t m_fragmentSampleBytes = 0;
};

} // namespace

Mp4IndexCheck CheckMp4Index(const ByteReader& read, uint64_t fileSize, uint64_t start) {
    return IndexWalk(read, fileSize).Run(start);
}
