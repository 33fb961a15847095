// How much of a tag is read. A tag (an ID3v2 tag, an MPEG-4 item list) of at
// most wholeTagBytes is read whole. A larger one is cut down before any tag
// reader sees it: its items (frames) of more than itemBytes are skipped
// unread, and the others kept in order as long as they fit within
// wholeTagBytes; the readers never hold more than that. Past tags too large
// where no cut finds them, a reader's bytes outside the audio are bounded in
// all (kNonAudioReadBytes).
#pragma once

#include "client/media/FileMetaData.h"

#include <cstdint>

struct TagLimits {
    uint64_t wholeTagBytes;
    uint64_t itemBytes;
};

// A tag of four of the largest cover pictures taken is read whole; an item
// of more than twice that picture size (unsynchronisation can double it)
// holds no picture that would be taken, nor text worth keeping.
inline constexpr TagLimits kTagLimits{4 * FileMetaData::kMaxArtBytes, 2 * FileMetaData::kMaxArtBytes};

// What a library may read of a song outside its audio, whatever the file's
// boxes claim: the tag library in all, the demuxer while it opens the song
// and probes its streams. The tags once cut down, the boxes on the way to
// the audio, its index and the probe's first packets fit a few times over.
inline constexpr uint64_t kNonAudioReadBytes = 4 * kTagLimits.wholeTagBytes;
