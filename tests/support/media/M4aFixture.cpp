/*
 * Builds the M4A test files. EncodeFile encodes a two-channel 440 Hz tone with FFmpeg's AAC or
 * ALAC encoder into the "ipod" muxer, SaveTags adds TagLib tags, and MoveUserDataFirst can reorder
 * the movie box's children. The other writers start from such a file, read it back whole and edit
 * its boxes as a byte string: BoxSize, SplitBoxes, ChildBox and BoxPath find boxes by their
 * big-endian sizes, InsertHollow and Enclosing add box heads whose declared sizes count bytes
 * never written, and WriteWithHoles leaves those bytes as unwritten gaps in the file. When the
 * movie box comes before the media data, the chunk offsets are shifted to match what is inserted.
 */
#include "tests/support/media/M4aFixture.h"

#include "tests/support/TempDir.h"
#include "tests/support/media/FfmpegOwners.h"
#include "tests/support/media/Mp3Fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <mp4coverart.h>
#include <mp4file.h>
#include <mp4tag.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// Also the codec's time base, so a frame's pts counts samples.
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int64_t kBitRate = 128000;
constexpr double kToneHz = 440.0;

// Prints the failed step, plus FFmpeg's text when the error code is negative, and returns false so
// callers can write `return ok || Fail(...)`.
bool Fail(const char* what, int error = 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    if (error < 0)
        av_strerror(error, text, sizeof text);
    std::fprintf(stderr, "M4A fixture: %s failed %s\n", what, text);
    return false;
}

// One frame of the tone, starting at sample `start`.
void FillTone(AVFrame& frame, int64_t start) {
    // Samples are planar, one plane per channel in data[channel], both carrying the same tone at
    // half of full scale; float planes get [-0.5, 0.5], any other format is written as 16-bit with
    // peaks near ±16383.
    for (int channel = 0; channel < kChannels; ++channel) {
        for (int i = 0; i < frame.nb_samples; ++i) {
            const double value =
                0.5 * std::sin(2 * M_PI * kToneHz * static_cast<double>(start + i) / kSampleRate);
            if (frame.format == AV_SAMPLE_FMT_FLTP)
                reinterpret_cast<float*>(frame.data[channel])[i] = static_cast<float>(value);
            else
                reinterpret_cast<int16_t*>(frame.data[channel])[i] = static_cast<int16_t>(value * 32767);
        }
    }
}

// Sends one frame (null: the end) and writes every packet it yields.
bool Encode(AVCodecContext& codec, const AVFrame* frame, AVFormatContext& output, AVStream& stream,
            AVPacket& packet) {
    // A null frame switches the encoder to draining, after which receive ends with EOF.
    int result = avcodec_send_frame(&codec, frame);
    if (result < 0)
        return Fail("avcodec_send_frame", result);
    // Packets come stamped in the codec's 1/44100 time base and are rescaled to the stream's,
    // which avformat_write_header may have changed.
    while ((result = avcodec_receive_packet(&codec, &packet)) >= 0) {
        av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
        packet.stream_index = stream.index;
        result = av_interleaved_write_frame(&output, &packet);
        if (result < 0)
            return Fail("av_interleaved_write_frame", result);
    }
    // EAGAIN (the encoder wants another frame) and EOF (fully drained) end the loop normally; any
    // other negative code fails.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF || Fail("avcodec_receive_packet", result);
}

bool EncodeFile(const std::string& path, const M4aSpec& spec) {
    const bool aac = spec.codec == M4aCodec::AAC;
    const AVCodec* encoder = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_ALAC);
    if (!encoder)
        return Fail("avcodec_find_encoder");
    AVFormatContext* rawOutput = nullptr;
    // The muxer is named explicitly, so the container does not depend on the extension of path.
    int result = avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", path.c_str());
    if (result < 0)
        return Fail("avformat_alloc_output_context2", result);
    OutputPtr output(rawOutput);

    CodecContextPtr codec(avcodec_alloc_context3(encoder));
    codec->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16P;
    codec->sample_rate = kSampleRate;
    av_channel_layout_default(&codec->ch_layout, kChannels);
    codec->bit_rate = kBitRate;
    codec->time_base = AVRational{1, kSampleRate};
    // Set before avcodec_open2, because the encoder decides at open whether its setup goes into
    // extradata for the container's header.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((result = avcodec_open2(codec.get(), encoder, nullptr)) < 0)
        return Fail("avcodec_open2", result);

    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        return Fail("avformat_new_stream");
    // Only a starting value; the muxer may replace it in avformat_write_header, which is why
    // Encode rescales each packet.
    stream->time_base = codec->time_base;
    if ((result = avcodec_parameters_from_context(stream->codecpar, codec.get())) < 0)
        return Fail("avcodec_parameters_from_context", result);
    if ((result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail("avio_open", result);
    AVDictionary* options = nullptr;
    // faststart has the muxer rewrite the file at the trailer with the movie box before the media
    // data; without it the movie box comes last.
    if (spec.moovFirst)
        av_dict_set(&options, "movflags", "faststart", 0);
    result = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (result < 0)
        return Fail("avformat_write_header", result);

    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    // Every frame, the last included, is a full frame_size: with 2 seconds and a frame size of
    // 1024, starts run 0 to 88064 (87 frames), so 89088 samples are encoded for the 88200 asked.
    frame->nb_samples = codec->frame_size;
    frame->format = codec->sample_fmt;
    frame->sample_rate = kSampleRate;
    if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 ||
        (result = av_frame_get_buffer(frame.get(), 0)) < 0)
        return Fail("av_frame_get_buffer", result);
    const int64_t total = static_cast<int64_t>(spec.seconds) * kSampleRate;
    for (int64_t start = 0; start < total; start += codec->frame_size) {
        // The encoder may still reference the previous frame's buffer; this gives a private one
        // before it is overwritten.
        if ((result = av_frame_make_writable(frame.get())) < 0)
            return Fail("av_frame_make_writable", result);
        FillTone(*frame, start);
        frame->pts = start;
        if (!Encode(*codec, frame.get(), *output, *stream, *packet))
            return false;
    }
    // Flushes the encoder's delayed packets before the trailer is written.
    if (!Encode(*codec, nullptr, *output, *stream, *packet))
        return false;
    if ((result = av_write_trailer(output.get())) < 0)
        return Fail("av_write_trailer", result);
    return true;
}

TagLib::String Utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

bool SaveTags(const std::string& path, const M4aTags& tags) {
    // The second argument turns off reading audio properties; only the tags are needed.
    TagLib::MP4::File file(path.c_str(), false);
    TagLib::MP4::Tag* tag = file.tag();
    if (!file.isValid() || !tag)
        return Fail("TagLib open");
    tag->setTitle(Utf8(tags.title));
    tag->setArtist(Utf8(tags.artist));
    tag->setAlbum(Utf8(tags.album));
    tag->setTrack(tags.track);
    // Each item is stored as a one-entry string list under its key exactly as given.
    for (const auto& [key, text] : tags.items)
        tag->setItem(Utf8(key), TagLib::MP4::Item(TagLib::StringList(Utf8(text))));
    if (!tags.covers.empty()) {
        TagLib::MP4::CoverArtList pictures;
        for (const M4aCover& cover : tags.covers) {
            // The format number is cast straight to TagLib's enum, so 13 and 14 pass as JPEG and
            // PNG.
            const std::string bytes = FixturePicture(cover.bytes);
            pictures.append(
                TagLib::MP4::CoverArt(static_cast<TagLib::MP4::CoverArt::Format>(cover.format),
                                      TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size()))));
        }
        // All pictures go into one "covr" item, in the order of tags.covers.
        tag->setItem("covr", TagLib::MP4::Item(pictures));
    }
    return file.save() || Fail("TagLib save");
}

// Reads 4 bytes big-endian at `at`, e.g. 00 00 01 08 gives 264.
uint32_t BoxSize(const std::string& bytes, size_t at) {
    uint32_t size = 0;
    for (size_t i = 0; i < 4; ++i)
        size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
    return size;
}

// The boxes between `begin` and `end` by type and bytes, in order; false for
// sizes this fixture never writes (0, 1, or past the end).
bool SplitBoxes(const std::string& bytes, size_t begin, size_t end,
                std::vector<std::pair<std::string, std::string>>& boxes) {
    for (size_t at = begin; at < end;) {
        const uint32_t size = BoxSize(bytes, at);
        // Size 0 (runs to the end of the file) and size 1 (a 64-bit size follows) are both under 8
        // and refused. A box whose declared end passes `end` is refused too, and comparing against
        // end - at cannot overflow.
        if (size < 8 || size > end - at)
            return false;
        // Keyed by the 4 type bytes after the size; the value is the whole box, header included.
        boxes.emplace_back(bytes.substr(at + 4, 4), bytes.substr(at, size));
        at += size;
    }
    return true;
}

// Moves the movie box's "udta" child in front of its first "trak". Sizes
// stay, so every offset into the media data stays right.
bool MoveUserDataFirst(const std::string& path) {
    std::string bytes = ReadFileText(path);
    std::vector<std::pair<std::string, std::string>> top;
    if (!SplitBoxes(bytes, 0, bytes.size(), top))
        return Fail("top-level boxes");
    // The offset of "moov" is the sum of the sizes of the top-level boxes before it; when there is
    // none, it reaches bytes.size() and the check below fails.
    size_t moovAt = 0;
    for (const auto& [type, box] : top) {
        if (type == "moov")
            break;
        moovAt += box.size();
    }
    std::vector<std::pair<std::string, std::string>> children;
    if (moovAt >= bytes.size() || !SplitBoxes(bytes, moovAt + 8, moovAt + BoxSize(bytes, moovAt), children))
        return Fail("movie box");
    std::string userData, tracksAndRest, head;
    // Boxes before the first "trak" stay in front, every "udta" is pulled out, and from the first
    // "trak" on the rest keep their order; e.g. mvhd, trak, udta becomes mvhd, udta, trak.
    for (const auto& [type, box] : children) {
        if (type == "udta")
            userData += box;
        else if (type == "trak" || !tracksAndRest.empty())
            tracksAndRest += box;
        else
            head += box;
    }
    if (userData.empty())
        return Fail("user data box");
    // The three parts are exactly moov's children, so the replacement has the same length and
    // nothing after it moves.
    bytes.replace(moovAt + 8, head.size() + userData.size() + tracksAndRest.size(),
                  head + userData + tracksAndRest);
    WriteFileText(path, bytes);
    return true;
}

// Writes `value` big-endian over four bytes already present at `at`, the inverse of BoxSize.
void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)));
}

std::string U32(uint32_t value) {
    std::string bytes(4, '\0');
    PutU32(bytes, 0, value);
    return bytes;
}

// The first child of `type` among the boxes between `begin` and `end`, or
// npos.
size_t ChildBox(const std::string& bytes, size_t begin, size_t end, const char* type) {
    // Returns a byte offset into bytes, not an index.
    std::vector<std::pair<std::string, std::string>> boxes;
    if (!SplitBoxes(bytes, begin, end, boxes))
        return std::string::npos;
    for (const auto& [name, box] : boxes) {
        if (name == type)
            return begin;
        begin += box.size();
    }
    return std::string::npos;
}

// Adds `delta` to every chunk offset of every track.
bool ShiftChunkOffsets(std::string& bytes, size_t moov, uint32_t delta) {
    std::vector<std::pair<std::string, std::string>> children;
    if (!SplitBoxes(bytes, moov + 8, moov + BoxSize(bytes, moov), children))
        return false;
    size_t at = moov + 8;
    for (const auto& [type, box] : children) {
        // For a "trak", each pass descends into the named child past the current box's 8-byte
        // header; a missing level turns stco into npos and the track is skipped.
        size_t stco = type == "trak" ? at : std::string::npos;
        for (const char* inner : {"mdia", "minf", "stbl", "stco"}) {
            if (stco != std::string::npos)
                stco = ChildBox(bytes, stco + 8, stco + BoxSize(bytes, stco), inner);
        }
        if (stco != std::string::npos) {
            // The entry count follows stco's 8-byte header and 4 bytes of version and flags; the
            // 32-bit offsets start at +16, and each is raised by delta.
            const uint32_t entries = BoxSize(bytes, stco + 12);
            for (uint32_t i = 0; i < entries; ++i)
                PutU32(bytes, stco + 16 + 4 * i, BoxSize(bytes, stco + 16 + 4 * i) + delta);
        }
        at += box.size();
    }
    return true;
}

// Where the boxes of `path` lie, each the first of its type in the one
// before (a "meta" box's version and flags skipped); fewer when one is not
// there.
std::vector<size_t> BoxPath(const std::string& bytes, std::initializer_list<const char*> path) {
    // boxes[i] is the offset of path[i], so a shorter result shows how deep the walk got.
    std::vector<size_t> boxes;
    size_t begin = 0;
    size_t end = bytes.size();
    for (const char* type : path) {
        const size_t box = ChildBox(bytes, begin, end, type);
        if (box == std::string::npos)
            break;
        boxes.push_back(box);
        // "meta" is a full box, so its children start 12 bytes in.
        begin = box + (std::string(type) == "meta" ? 12 : 8);
        end = box + BoxSize(bytes, box);
    }
    return boxes;
}

// A stretch of the file that is a hole, never written (zeros), at `at` in
// the bytes written around it.
struct Hole {
    // An offset in the string written without holes; the hole lies at that point in the file.
    size_t at = 0;
    uint32_t bytes = 0;
};

// Writes `bytes` with the holes (in order) among them.
bool WriteWithHoles(const std::string& path, const std::string& bytes, const std::vector<Hole>& holes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    size_t written = 0;
    // size is the file offset: bytes written plus all holes so far. E.g. 100 bytes with a 10-byte
    // hole at 40: write 40, seek to 50, write 60, size 110.
    uint64_t size = 0;
    for (const Hole& hole : holes) {
        file.write(bytes.data() + written, static_cast<std::streamsize>(hole.at - written));
        size += hole.at - written + hole.bytes;
        written = hole.at;
        file.seekp(static_cast<std::streamoff>(size));
    }
    file.write(bytes.data() + written, static_cast<std::streamsize>(bytes.size() - written));
    size += bytes.size() - written;
    file.close();
    std::error_code error;
    // A hole at the end is only there once the file is as long as that.
    std::filesystem::resize_file(path, size, error);
    // Succeeds only when the stream writes and the resize both worked.
    return (!file.fail() && !error) || Fail("writing");
}

// Inserts `head` at `insertAt`, with a hole of `hollowBytes` behind it; the
// boxes at `enclosing` grow by both.
void InsertHollow(std::string& bytes, std::vector<Hole>& holes, const std::vector<size_t>& enclosing,
                  size_t insertAt, const std::string& head, uint32_t hollowBytes) {
    // Every enclosing box lies before insertAt, so its offset stays valid through the insert; each
    // grows by the head and the hole together.
    for (size_t box : enclosing)
        PutU32(bytes, box, BoxSize(bytes, box) + static_cast<uint32_t>(head.size()) + hollowBytes);
    bytes.insert(insertAt, head);
    holes.push_back({insertAt + head.size(), hollowBytes});
}

// The header of a box holding `head` and then `hollowBytes`, and `head`.
std::string Enclosing(const char* type, const std::string& head, uint32_t hollowBytes = 0) {
    // type must be four characters for an 8-byte header. E.g. Enclosing("free", "") is 8 bytes
    // declaring 8; hollowBytes raises the declared size past what the string holds.
    return U32(static_cast<uint32_t>(8 + head.size()) + hollowBytes) + type + head;
}

// An item's box and its "data" box up to the item's `valueBytes` of value.
std::string ItemHead(const char* type, uint32_t dataType, uint32_t valueBytes) {
    // The head is 24 bytes: the item header, the "data" header, the data type and a zero locale.
    // With valueBytes 1000, the item declares 1024 and "data" declares 1016, and both end where
    // the 1000-byte hole ends.
    return Enclosing(type, Enclosing("data", U32(dataType) + U32(0), valueBytes), valueBytes);
}

// Data types for "data" boxes; 13 matches the JPEG format number in M4aCover.
constexpr uint32_t kJpeg = 13;
constexpr uint32_t kUtf8 = 1;

// A "meta" box (version and flags, its handler) holding an item list of one
// cover of `coverBytes`, up to the cover's value.
std::string MetaWithCoverHead(uint32_t coverBytes) {
    // meta, ilst and covr each declare coverBytes past their heads, since the one hole after the
    // cover's head closes all three.
    const std::string handler = Enclosing("hdlr", std::string(8, '\0') + "mdirappl" + std::string(9, '\0'));
    return Enclosing("meta",
                     U32(0) + handler + Enclosing("ilst", ItemHead("covr", kJpeg, coverBytes), coverBytes),
                     coverBytes);
}

// Writes the file of `spec` with the movie box last, and gives its bytes and
// the boxes on the way to its audio track's sample table.
bool WriteWithSampleTableLast(const std::string& path, const M4aSpec& spec, std::string& bytes,
                              std::vector<size_t>& boxes) {
    // The movie box must come last, so that edits inside it move no media data and no chunk offset
    // needs shifting.
    if (spec.moovFirst || !WriteM4a(path, spec))
        return false;
    bytes = ReadFileText(path);
    // Follows only the first track, which is the audio here.
    boxes = BoxPath(bytes, {"moov", "trak", "mdia", "minf", "stbl"});
    return boxes.size() == 5 || Fail("sample table");
}

} // namespace

bool WriteM4aWithHollowCover(const std::string& path, const M4aSpec& spec, uint32_t coverBytes) {
    if (!spec.tags || !WriteM4a(path, spec))
        return false;
    std::string bytes = ReadFileText(path);
    const std::vector<size_t> boxes = BoxPath(bytes, {"moov", "udta", "meta", "ilst"});
    if (boxes.size() != 4)
        return Fail("item list");
    const std::string head = ItemHead("covr", kJpeg, coverBytes);
    // With moov first, the media data follows it, so every chunk offset moves by the head plus the
    // hole: a 24-byte head and coverBytes 1000 add 1024.
    if (spec.moovFirst &&
        !ShiftChunkOffsets(bytes, boxes[0], static_cast<uint32_t>(head.size()) + coverBytes))
        return Fail("chunk offsets");
    std::vector<Hole> holes;
    // Inserted right after ilst's header, before its existing items; moov, udta, meta and ilst all
    // grow by the same amount.
    InsertHollow(bytes, holes, boxes, boxes[3] + 8, head, coverBytes);
    return WriteWithHoles(path, bytes, holes);
}

bool WriteM4aWithHiddenTags(const std::string& path, M4aSpec spec, M4aHiddenTags layout,
                            uint32_t hollowBytes) {
    // Each free box is 8 bytes, so 4100 of them put 32800 bytes in front of udta.
    constexpr uint32_t kFreeBoxes = 4100;
    // The movie box first, unless it is to run past the end: then the media
    // data holds nothing but the audio.
    spec.moovFirst = layout != M4aHiddenTags::MOVIE_PAST_END;
    if (!spec.tags || !WriteM4a(path, spec))
        return false;
    std::string bytes = ReadFileText(path);
    std::vector<size_t> boxes = BoxPath(bytes, {"moov", "udta"});
    if (boxes.size() != 2)
        return Fail("user data box");
    uint32_t inserted = 0;
    if (layout == M4aHiddenTags::FREE_BOXES_FIRST) {
        std::string frees;
        for (uint32_t i = 0; i < kFreeBoxes; ++i)
            frees += Enclosing("free", "");
        inserted += static_cast<uint32_t>(frees.size());
        PutU32(bytes, boxes[0], BoxSize(bytes, boxes[0]) + inserted);
        // Inserted at udta's own offset, pushing udta back; only moov grows, and udta is found
        // again below.
        bytes.insert(boxes[1], frees);
    }
    // The heads to insert at `at`, each followed by a hole, and the boxes
    // that grow by them.
    std::vector<std::pair<std::string, uint32_t>> heads;
    size_t at = 0;
    if (layout == M4aHiddenTags::TOP_LEVEL_USER_DATA) {
        boxes = BoxPath(bytes, {"moov"});
        // Inserted at top level right after moov, so no box grows and `boxes` is emptied.
        at = boxes[0] + BoxSize(bytes, boxes[0]);
        boxes.clear();
        heads.emplace_back(Enclosing("udta", MetaWithCoverHead(hollowBytes), hollowBytes), hollowBytes);
    } else if (layout == M4aHiddenTags::MEDIA_META) {
        boxes = BoxPath(bytes, {"moov", "trak", "mdia"});
        if (boxes.size() != 3)
            return Fail("media box");
        // Inserted after mdia's last child, so moov, trak and mdia grow.
        at = boxes[2] + BoxSize(bytes, boxes[2]);
        heads.emplace_back(MetaWithCoverHead(hollowBytes), hollowBytes);
    } else {
        boxes = BoxPath(bytes, {"moov", "udta", "meta", "ilst"});
        if (boxes.size() != 4)
            return Fail("item list");
        at = boxes[3] + 8;
        if (layout == M4aHiddenTags::TEXTS_PAST_MOVIE) {
            // E.g. hollowBytes of 20 << 20 gives 3 comment items of 6 << 20 each.
            for (uint32_t i = 0; i < hollowBytes / kM4aHiddenTextBytes; ++i)
                heads.emplace_back(ItemHead("\251cmt", kUtf8, kM4aHiddenTextBytes), kM4aHiddenTextBytes);
        } else {
            heads.emplace_back(ItemHead("covr", kJpeg, hollowBytes), hollowBytes);
        }
    }
    for (const auto& [head, hollow] : heads)
        inserted += static_cast<uint32_t>(head.size()) + hollow;
    // Looked up again because `boxes` may no longer start with moov.
    const size_t moov = BoxPath(bytes, {"moov"})[0];
    // The shift covers the frees too, since they also lie before the media data.
    if (spec.moovFirst && !ShiftChunkOffsets(bytes, moov, inserted))
        return Fail("chunk offsets");
    std::vector<Hole> holes;
    for (const auto& [head, hollow] : heads) {
        InsertHollow(bytes, holes, boxes, at, head, hollow);
        // Each next head goes right after the previous head in the string, which in the file is
        // after the previous hole, so the holes stay in ascending order; e.g. two 24-byte heads at
        // 500 give holes at 524 and 548.
        at += head.size();
    }
    // The extra 8 bytes have nothing behind them: udta (boxes[1]) then claims past moov's end, or
    // the last box, moov, claims past the end of the file.
    if (layout == M4aHiddenTags::USER_DATA_PAST_MOVIE || layout == M4aHiddenTags::TEXTS_PAST_MOVIE)
        PutU32(bytes, boxes[1], BoxSize(bytes, boxes[1]) + 8);
    else if (layout == M4aHiddenTags::MOVIE_PAST_END)
        PutU32(bytes, moov, BoxSize(bytes, moov) + 8);
    return WriteWithHoles(path, bytes, holes);
}

bool WriteM4aWithHollowSampleTable(const std::string& path, const M4aSpec& spec, uint32_t samples) {
    // An 8-byte header, 4 bytes of version and flags, 3 reserved, 1 field size and a 4-byte count
    // make 20.
    constexpr uint32_t kHeadBytes = 20;
    constexpr char kFieldBits = 4;
    std::string bytes;
    std::vector<size_t> boxes;
    if (!WriteWithSampleTableLast(path, spec, bytes, boxes))
        return false;
    // Each 4-bit size is half a byte: 1000 samples give a table declaring 520 bytes, 500 of them
    // the hole.
    const std::string head =
        U32(kHeadBytes + samples / 2) + "stz2" + U32(0) + std::string(3, '\0') + kFieldBits + U32(samples);
    std::vector<Hole> holes;
    // Appended at stbl's end, so moov, trak, mdia, minf and stbl all grow.
    InsertHollow(bytes, holes, boxes, boxes[4] + BoxSize(bytes, boxes[4]), head, samples / 2);
    return WriteWithHoles(path, bytes, holes);
}

bool WriteM4aDeclaringSamples(const std::string& path, const M4aSpec& spec, M4aDeclared how,
                              uint32_t samples) {
    constexpr uint32_t kFrameBytes = 1024;
    constexpr uint32_t kFrameDuration = 1024;
    constexpr uint32_t kTrackId = 1;
    constexpr uint32_t kRunDataOffset = 0x1;
    std::string bytes;
    std::vector<size_t> boxes;
    if (!WriteWithSampleTableLast(path, spec, bytes, boxes))
        return false;
    const size_t stbl = boxes[4];
    const size_t stsd = ChildBox(bytes, stbl + 8, stbl + BoxSize(bytes, stbl), "stsd");
    const size_t stco = ChildBox(bytes, stbl + 8, stbl + BoxSize(bytes, stbl), "stco");
    if (stsd == std::string::npos || stco == std::string::npos)
        return Fail("sample description");
    if (how == M4aDeclared::ENCRYPTION) {
        // The first sample entry, after stsd's header, its version and flags, and its entry count.
        const size_t entry = stsd + 16;
        const std::string scheme =
            Enclosing("sinf", Enclosing("frma", "mp4a") + Enclosing("schm", U32(0) + "cenc" + U32(0x10000)) +
                                  Enclosing("schi", Enclosing("tenc", U32(0) + std::string(20, '\0'))));
        std::vector<Hole> none;
        // Nothing is hollow here: the hole lists are ignored and the file is written straight.
        // senc holds version and flags, then the count, with no per-sample data.
        InsertHollow(bytes, none, boxes, stbl + BoxSize(bytes, stbl),
                     Enclosing("senc", U32(0) + U32(samples)), 0);
        std::vector<size_t> enclosing = boxes;
        enclosing.insert(enclosing.end(), {stsd, entry});
        // Done after senc, which lies past stsd and the entry, so their offsets still hold; both
        // grow with the scheme.
        InsertHollow(bytes, none, enclosing, entry + BoxSize(bytes, entry), scheme, 0);
        WriteFileText(path, bytes);
        return true;
    }
    std::string replaced;
    std::string appended;
    size_t at = bytes.size();
    if (how == M4aDeclared::ONE_SIZE_EACH) {
        // Without its edit list, which has the demuxer keep only the samples
        // of the track's duration once it has indexed them all.
        const size_t edits = ChildBox(bytes, boxes[1] + 8, boxes[1] + BoxSize(bytes, boxes[1]), "edts");
        // Only the type is overwritten, so every size and offset stays as it was.
        if (edits != std::string::npos)
            bytes.replace(edits + 4, 4, "free");
        // The original first chunk offset, so the single declared chunk starts where the audio
        // does.
        const std::string firstChunk = bytes.substr(stco + 16, 4);
        // stts: one run of samples each lasting 1024. stsc: from chunk 1, samples per chunk,
        // description 1. stsz: every sample 1024 bytes. stco: one chunk. The original stsd is
        // kept.
        const std::string tables = bytes.substr(stsd, BoxSize(bytes, stsd)) +
                                   Enclosing("stts", U32(0) + U32(1) + U32(samples) + U32(kFrameDuration)) +
                                   Enclosing("stsc", U32(0) + U32(1) + U32(1) + U32(samples) + U32(1)) +
                                   Enclosing("stsz", U32(0) + U32(kFrameBytes) + U32(samples)) +
                                   Enclosing("stco", U32(0) + U32(1) + firstChunk);
        replaced = Enclosing("stbl", tables);
        at = stbl;
    } else {
        // The track's defaults, at the end of the movie box.
        replaced = Enclosing("mvex", Enclosing("trex", U32(0) + U32(kTrackId) + U32(1) + U32(kFrameDuration) +
                                                           U32(kFrameBytes) + U32(0)));
        // With moov last this is the file's end, so mvex and the appended fragment come after all
        // the media data.
        at = boxes[0] + BoxSize(bytes, boxes[0]);
        // The trun flag 0x1 marks a data offset, here 0; the samples take trex's defaults. The
        // mdat holds only 1024 bytes, one sample's worth.
        appended =
            Enclosing("moof", Enclosing("mfhd", U32(0) + U32(1)) +
                                  Enclosing("traf", Enclosing("tfhd", U32(0) + U32(kTrackId)) +
                                                        Enclosing("trun", U32(kRunDataOffset) + U32(samples) +
                                                                              U32(0)))) +
            Enclosing("mdat", std::string(kFrameBytes, '\0'));
    }
    const size_t removed = how == M4aDeclared::ONE_SIZE_EACH ? BoxSize(bytes, stbl) : 0;
    // If the new table is smaller, the subtraction wraps, and adding it modulo 2^32 still shrinks
    // each size: an old stbl of 3000 and a new one of 200 drop the sizes by 2800.
    const auto grown = static_cast<uint32_t>(replaced.size() - removed);
    // boxes[0..3] (moov, trak, mdia, minf) enclose the replaced stbl; only moov encloses mvex.
    for (size_t i = 0; i < (how == M4aDeclared::ONE_SIZE_EACH ? 4u : 1u); ++i)
        PutU32(bytes, boxes[i], BoxSize(bytes, boxes[i]) + grown);
    bytes.replace(at, removed, replaced);
    WriteFileText(path, bytes + appended);
    return true;
}

bool WriteM4a(const std::string& path, const M4aSpec& spec) {
    // FFmpeg's own notes (encoder statistics, files it cannot read) would
    // flood the tests' output; what matters is checked through our log.
    av_log_set_level(AV_LOG_QUIET);
    // Tags are written after encoding, because TagLib edits the finished file; the reorder comes
    // last so it sees the tagged layout.
    if (!EncodeFile(path, spec))
        return false;
    if (spec.tags && !SaveTags(path, *spec.tags))
        return false;
    return !spec.tagsBeforeAudio || MoveUserDataFirst(path);
}

} // namespace testsupport
