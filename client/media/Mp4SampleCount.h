// How many samples an MPEG-4 file's tables declare, against what the file
// holds, checked before the demuxer sees the file. The demuxer builds an
// index entry of 24 bytes (32 for a track fragment's) for each sample a
// table declares, as it opens the file and as it reads fragments, whatever
// the file holds: a count of 80 million in a file of a few kilobytes costs
// it 2 GB. So the file's boxes are walked as the demuxer reads them (lists
// of boxes clamped to the box that holds them, under whatever box it finds
// them, a "meta" box from its handler on, the boxes inside sample
// descriptions), reading only headers and the tables' first fields, and
// counted:
// - each sample-size table ("stsz", "stz2"), time-to-sample table ("stts",
//   its counts added up), track fragment run ("trun") and table of sample
//   encryption ("senc", whose samples the demuxer holds a record of each)
//   may declare no more samples than the media data ("mdat" at the top
//   level) hold, a byte each at least, or their one size each where they
//   give one (a fragment's default, or its track's);
// - what an open would index in all may not pass kMaxIndexEntries: each
//   track's samples (for audio the demuxer reads in chunks, the chunks' pieces
//   of 160 samples or more), once for each edit that is not empty (an edit
//   list repeats what it covers), each fragment run's samples, and each
//   encryption table's samples, 20 entries each for what the demuxer holds
//   of them.
#pragma once

#include "client/media/ByteReader.h"

#include <cstdint>

// The index entries a song's open may build: a day of AAC at 48 kHz (about
// 4.05 million frames of 1024 samples) with half as much again to spare; at
// 24 bytes each, 144 MB, well within what the program may use.
inline constexpr uint64_t kMaxIndexEntries = 6000000;

enum Mp4IndexVerdict {
    MP4_INDEX_FITS,
    // A table declares more samples than the media data hold.
    MP4_INDEX_PAST_MEDIA,
    // The index would pass kMaxIndexEntries.
    MP4_INDEX_PAST_CAP,
    // The tables could not all be counted: a read failed, the walk passed its
    // bounds (kNonAudioReadBytes read, 1,048,576 box headers), or a compressed
    // movie box hides them.
    MP4_INDEX_UNCHECKED,
};

struct Mp4IndexCheck {
    Mp4IndexVerdict verdict = MP4_INDEX_FITS;
    // Payload bytes of the top-level media data boxes.
    uint64_t mediaBytes = 0;
    // Index entries counted so far: all of them when the file fits.
    uint64_t entries = 0;
    // The box that declares too much (PAST_MEDIA) or where the walk stopped
    // (UNCHECKED), with the samples it declares and the bytes they take at
    // least (PAST_MEDIA).
    uint64_t boxOffset = 0;
    char boxType[4] = {};
    uint64_t samples = 0;
    uint64_t sampleBytes = 0;
};

// Checks the file of `fileSize` bytes that `read` reads, whose boxes start
// at `start` (behind the ID3v2 tags the demuxer passes over).
[[nodiscard]] Mp4IndexCheck CheckMp4Index(const ByteReader& read, uint64_t fileSize, uint64_t start);
