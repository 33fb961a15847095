// M4A files made by the tests themselves: a tone encoded by libavcodec's own
// AAC (or ALAC) encoder and muxed by libavformat, with the movie box first
// or last, then tagged by TagLib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

enum class M4aCodec { AAC, ALAC };

// A "covr" picture: its format number (13 JPEG, 14 PNG, ...) and the size of
// a picture made by FixturePicture.
struct M4aCover {
    int format = 13;
    size_t bytes = 0;
};

struct M4aTags {
    std::string title, artist, album;
    unsigned track = 0;
    // Items by their key as stored ("aART", "xid ", ...), each one text.
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<M4aCover> covers;
};

struct M4aSpec {
    int seconds = 2;
    bool moovFirst = false;
    M4aCodec codec = M4aCodec::AAC;
    // Written when set.
    const M4aTags* tags = nullptr;
    // The tags' box comes before the audio track in the movie box, so the
    // demuxer lists the cover picture as stream 0 and the audio as stream 1.
    bool tagsBeforeAudio = false;
};

// Writes the file; false (with a line on standard error) when FFmpeg or
// TagLib failed.
[[nodiscard]] bool WriteM4a(const std::string& path, const M4aSpec& spec);

// Writes the file of `spec` (its tags set) with one more "covr" item before
// the others, a JPEG of `coverBytes` that is a hole in the file, never
// written (zeros): only the item's size says it is there. The audio's chunk
// offsets follow when the movie box comes first.
[[nodiscard]] bool WriteM4aWithHollowCover(const std::string& path, const M4aSpec& spec, uint32_t coverBytes);

// Where tags that are a hole in the file lie, out of reach of a walk that
// follows only the movie box's user data through well-formed boxes. The
// movie box comes first, but where it is to run past the end.
enum class M4aHiddenTags {
    // A cover in the movie box's user data, which claims 8 bytes more than
    // the movie box holds.
    USER_DATA_PAST_MOVIE,
    // A cover in the movie box's user data; the movie box (last) claims 8
    // bytes more than the file holds.
    MOVIE_PAST_END,
    // A cover in a top-level "udta" box right after the movie box.
    TOP_LEVEL_USER_DATA,
    // A cover in moov > trak > mdia > meta.
    MEDIA_META,
    // A cover in the movie box's user data, behind 4,100 empty "free" boxes.
    FREE_BOXES_FIRST,
    // As USER_DATA_PAST_MOVIE, with text items of kM4aHiddenTextBytes in
    // place of the cover.
    TEXTS_PAST_MOVIE,
};
inline constexpr uint32_t kM4aHiddenTextBytes = 6 << 20;

// Writes the file of `spec` (its tags set; where the movie box goes is the
// layout's) with tags laid out as `layout` says, holding `hollowBytes` (the
// cover picture, or the texts in all) that are a hole in the file. Chunk
// offsets follow what is inserted before the media data.
[[nodiscard]] bool WriteM4aWithHiddenTags(const std::string& path, M4aSpec spec, M4aHiddenTags layout,
                                          uint32_t hollowBytes);

// Writes the file of `spec` (the movie box last) with a second sample-size
// table in its audio track, of `samples` (even) 4-bit sizes that are a hole
// in the file: a table the demuxer takes in place of the first, holding each
// size in 4 bytes.
[[nodiscard]] bool WriteM4aWithHollowSampleTable(const std::string& path, const M4aSpec& spec,
                                                 uint32_t samples);

// How a file declares more samples than it holds.
enum class M4aDeclared {
    // The audio track's tables, in place of its own: one chunk of `samples`
    // of 1024 bytes each, each lasting 1024; no edit list.
    ONE_SIZE_EACH,
    // A fragment after the movie box (which gains the track's fragment
    // defaults), whose run declares `samples` with no fields of their own.
    FRAGMENT_RUN,
    // The audio's description gains a scheme of encryption whose samples
    // carry no vector of their own, and its track a table of the encryption
    // of `samples`.
    ENCRYPTION,
};

// Writes the file of `spec` (the movie box last) declaring `samples` as
// `how` says.
[[nodiscard]] bool WriteM4aDeclaringSamples(const std::string& path, const M4aSpec& spec, M4aDeclared how,
                                            uint32_t samples);

} // namespace testsupport
