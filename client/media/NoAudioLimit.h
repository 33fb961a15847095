// How far a demuxer's input is read without audio coming out of it. A
// stretch of a song file that holds none (junk between its frames, zeros
// behind the song) ends the input once more than kMaxBytes of it or more
// than kMaxPackets packets are read, rather than being read to its end: the
// MPEG audio parser gathers whatever it cannot sync into one packet, so a
// gigabyte of it would be held whole. The transcoder and the print's decode
// each count with one.
#pragma once

#include "platform/lib/ffmpeg/FormatInput.h"

#include <cstdint>

class NoAudioLimit {
  public:
    static constexpr int64_t kMaxBytes = 4 << 20;
    static constexpr int kMaxPackets = 2048;

    // Counts the reads of `input`, which must outlive it, from now on.
    explicit NoAudioLimit(platform::FormatInput& input) : m_input(input) { NoteAudio(); }
    NoAudioLimit(const NoAudioLimit&) = delete;
    NoAudioLimit& operator=(const NoAudioLimit&) = delete;

    // Audio came, or the input was opened or positioned: the count starts
    // again.
    void NoteAudio();
    // A packet was read.
    void NotePacket() { ++m_packets; }
    // Whether the input counts as ended.
    [[nodiscard]] bool Reached() const;
    // Logs that it ended so.
    void LogEnd() const;

    // The next packet of an input that is read in one go, rather than a
    // bounded share a pass: read under a budget of the bytes the limit
    // leaves, so that no single read runs on through a stretch without
    // audio. A negative AVERROR at the input's end or on an error, and once
    // the limit is reached (logged); what the demuxer gathered up to the
    // cut is dropped.
    [[nodiscard]] int ReadPacket(AVPacket* packet);
    // The stream probe (FormatInput::FindStreamInfo) of such an input, under
    // the same budget: it needs a few packets, and no audio it reads is seen
    // to come. Its result; a cut is logged.
    [[nodiscard]] int FindStreamInfo();

  private:
    int64_t BytesWithout() const { return m_input.BytesRead() - m_bytesAtAudio; }
    // The input's reads from now on stop where the limit is passed.
    void StartBudget();
    // Ends the budget; whether it cut a read.
    bool EndBudget();

    platform::FormatInput& m_input;
    // The input's byte count when audio last came, and packets read since.
    int64_t m_bytesAtAudio = 0;
    int m_packets = 0;
};
