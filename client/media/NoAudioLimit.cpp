/*
 * Counts the bytes and packets read since audio last came, and ends the input once either count
 * passes its limit. Reads made in one go run under a byte budget of what the limit leaves.
 */
#include "client/media/NoAudioLimit.h"

#include "include/log/Logger.h"

#include <limits>

void NoAudioLimit::NoteAudio() {
    m_bytesAtAudio = m_input.BytesRead();
    m_packets = 0;
}

bool NoAudioLimit::Reached() const {
    return BytesWithout() > kMaxBytes || m_packets > kMaxPackets;
}

void NoAudioLimit::LogEnd() const {
    MVLOG(LOG_ERR, "No audio in %lli bytes and %i packets read, ending the stream",
          static_cast<long long>(BytesWithout()), m_packets);
}

int NoAudioLimit::ReadPacket(AVPacket* packet) {
    if (!Reached()) {
        StartBudget();
        const int result = m_input.ReadPacket(packet);
        if (!EndBudget()) {
            if (result >= 0)
                NotePacket();
            return result;
        }
        // The cut packet holds only part of what the demuxer gathered, so it is dropped and the
        // input ends.
        av_packet_unref(packet);
    }
    LogEnd();
    return AVERROR_EOF;
}

int NoAudioLimit::FindStreamInfo() {
    StartBudget();
    const int result = m_input.FindStreamInfo();
    if (EndBudget())
        MVLOG(LOG_ERR, "Stream probe stopped after %lli bytes", static_cast<long long>(BytesWithout()));
    return result;
}

// The limit is passed only above kMaxBytes, so the budget is what is left plus one: after
// 4,194,000 bytes without audio it is 305.
void NoAudioLimit::StartBudget() {
    // Never cut for time: what is read must not depend on the machine.
    m_input.StartReadBudget({kMaxBytes + 1 - BytesWithout(), 0, std::numeric_limits<int64_t>::max()});
}

bool NoAudioLimit::EndBudget() {
    const bool cut = m_input.ReadBudgetSpent();
    m_input.StopReadBudget();
    return cut;
}
