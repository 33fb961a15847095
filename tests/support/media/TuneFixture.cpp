/*
 * Encodes a synthetic tune with FFmpeg and, for tag tests, splices hollow ID3v2 tags into the MP3.
 * WriteTuneFile sets up the muxer and encoder, fills planar float frames from Tune and drains the
 * encoded packets through WritePackets. WriteTuneWithHollowTags first writes a plain MP3 to a side
 * file. PacketPositionFrom then finds the byte offset of the first packet at or after a given
 * time. Finally the file is rewritten with tag headers and skipped gaps at that offset.
 */
#include "tests/support/media/TuneFixture.h"

#include "tests/support/media/FfmpegOwners.h"
#include "tests/support/media/Mp3Fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>

namespace testsupport {

namespace {

// Four notes a second, walking a scale, so that every second sounds
// different.
class Tune {
  public:
    // Keeps a reference to spec, so the TuneSpec must outlive the Tune.
    explicit Tune(const TuneSpec& spec) : m_spec(spec) {}

    float Next() {
        // m_index counts samples across calls, so t is the time of this sample.
        const double t = static_cast<double>(m_index++) / m_spec.sampleRate;
        if (t < m_spec.silentSeconds)
            return 0.0f;
        // Quarter-second notes, counted from the end of the silence.
        const int note = static_cast<int>((t - m_spec.silentSeconds) * 4);
        // The pitch is (note*noteStep) mod 24 semitones above 220 Hz. With step 7, note 2 is
        // semitone 14 (about 494 Hz), and note 4 wraps to semitone 4.
        const double frequency = 220.0 * std::pow(2.0, ((note * m_spec.noteStep) % 24) / 12.0);
        // The phase accumulates instead of being t*frequency, so the wave stays continuous when
        // the note changes.
        m_phase += 2 * std::numbers::pi * frequency / m_spec.sampleRate;
        // A fundamental plus a weaker third harmonic; the magnitude never exceeds 0.4.
        return static_cast<float>(0.3 * std::sin(m_phase) + 0.1 * std::sin(3 * m_phase));
    }

  private:
    const TuneSpec& m_spec;
    long m_index = 0;
    double m_phase = 0;
};

bool WritePackets(AVFormatContext* output, AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    // A null frame asks the encoder to flush what it holds.
    if (avcodec_send_frame(codec, frame) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    for (;;) {
        const int result = avcodec_receive_packet(codec, packet.get());
        // EAGAIN means the encoder wants more input, and EOF means flushing is done. Both end the
        // call with success.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        // Packet times come out in the codec's 1/sampleRate base and must be converted to the
        // stream's base for the muxer.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(output, packet.get()) < 0)
            return false;
    }
}

// Where in the file at `path` the first packet from `seconds` on starts; -1
// when none does.
int64_t PacketPositionFrom(const std::string& path, double seconds) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    const InputPtr input(opened);
    const PacketPtr packet(av_packet_alloc());
    // If the packet allocation fails, the loop is skipped and -1 is returned.
    while (packet && av_read_frame(input.get(), packet.get()) >= 0) {
        const AVRational base = input->streams[packet->stream_index]->time_base;
        const bool from = packet->pts != AV_NOPTS_VALUE && packet->pts * av_q2d(base) >= seconds;
        // The position is saved before unref clears the packet. It may be -1 when the demuxer does
        // not know it.
        const int64_t position = packet->pos;
        av_packet_unref(packet.get());
        if (from)
            return position;
    }
    return -1;
}

} // namespace

bool WriteTuneWithHollowTags(const std::string& path, TuneSpec spec, double atSeconds, int tags,
                             uint32_t tagBytes) {
    // spec is a copy, so forcing MP3 leaves the caller's spec alone.
    spec.format = TUNE_MP3;
    const std::string plainPath = path + ".plain.mp3";
    if (!WriteTuneFile(plainPath, spec))
        return false;
    const int64_t at = PacketPositionFrom(plainPath, atSeconds);
    std::ifstream in(plainPath, std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The side file is removed whether or not an offset was found.
    std::remove(plainPath.c_str());
    // An offset of 0 or -1 (no such packet, or position unknown), or one at or past the end,
    // leaves nothing to splice around.
    if (at <= 0 || static_cast<size_t>(at) >= plain.size())
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(plain.data(), at);
    std::streamoff end = at;
    const std::string header = Id3v2HeaderOf(tagBytes);
    // Each tag is a 10-byte header followed by tagBytes never written. With at 5000 and two tags
    // of 100 bytes, the headers land at 5000 and 5110 and the rest of the audio at 5220.
    for (int i = 0; i < tags; ++i, end += static_cast<std::streamoff>(header.size() + tagBytes)) {
        file.seekp(end);
        file.write(header.data(), static_cast<std::streamsize>(header.size()));
    }
    file.seekp(end);
    // Writing after the seek also leaves the last tag's body as zeros.
    file.write(plain.data() + at, static_cast<std::streamsize>(plain.size() - static_cast<size_t>(at)));
    return static_cast<bool>(file.flush());
}

bool WriteTuneFile(const std::string& path, const TuneSpec& spec) {
    const bool mp3 = spec.format == TUNE_MP3;
    AVFormatContext* rawOutput = nullptr;
    // "ipod" is FFmpeg's muxer for .m4a files.
    if (avformat_alloc_output_context2(&rawOutput, nullptr, mp3 ? "mp3" : "ipod", path.c_str()) < 0)
        return false;
    OutputPtr output(rawOutput);
    const AVCodec* encoder = avcodec_find_encoder_by_name(mp3 ? "libmp3lame" : "aac");
    if (!encoder)
        return false;
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    CodecContextPtr codec(avcodec_alloc_context3(encoder));
    if (!stream || !codec)
        return false;
    codec->sample_rate = spec.sampleRate;
    av_channel_layout_default(&codec->ch_layout, spec.channels);
    // Planar float: data[c] holds channel c, filled one channel at a time below.
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->bit_rate = 128000;
    // With a 1/sampleRate time base, a frame's pts is simply the number of samples before it.
    codec->time_base = {1, spec.sampleRate};
    if (!StartEncodedFile(output.get(), stream, codec.get(), encoder, path))
        return false;

    FramePtr frame(av_frame_alloc());
    // frame_size is read only after StartEncodedFile, as the codec is left by that call.
    frame->nb_samples = codec->frame_size;
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    Tune tune(spec);
    const long total = static_cast<long>(spec.seconds * spec.sampleRate);
    // The last frame is padded with zeros. For example, 30 s at 44100 Hz with 1152-sample frames
    // gives 1149 frames, the last holding 504 real samples.
    for (long done = 0; done < total; done += frame->nb_samples) {
        // The encoder may still hold the previous buffer; this gives the loop a buffer it may
        // overwrite.
        if (av_frame_make_writable(frame.get()) < 0)
            return false;
        for (int i = 0; i < frame->nb_samples; ++i) {
            const float sample = done + i < total ? tune.Next() : 0.0f;
            // Every channel gets the same sample.
            for (int c = 0; c < spec.channels; ++c)
                reinterpret_cast<float*>(frame->data[c])[i] = sample;
        }
        frame->pts = done;
        if (!WritePackets(output.get(), codec.get(), stream, frame.get()))
            return false;
    }
    // Flushing before the trailer gets the encoder's delayed packets into the file.
    return WritePackets(output.get(), codec.get(), stream, nullptr) && av_write_trailer(output.get()) >= 0;
}

} // namespace testsupport
