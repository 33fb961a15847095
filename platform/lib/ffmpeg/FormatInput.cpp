/*
 * Runs an FFmpeg demuxer over a ReadSource through a custom reader whose read and seek callbacks
 * work on a heap InputState shared with the owner. Open builds the reader, then the context that
 * reads through it. OnRead checks the read budget and the header bound before each read and
 * refuses with AVERROR_EXIT. StopReadBudget and EndHeaderReads later clear the reader's error and
 * end flags so reading can go on. ReadPacket and Seek lift the header bound first, and Close frees
 * the context before the reader it reads through.
 */
#include "platform/lib/ffmpeg/FormatInput.h"

#include "platform/time/Clock.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

namespace platform {

namespace {

// The reader's buffer, as large as the one FFmpeg gives a file it opens.
constexpr int kReaderBufferBytes = 32768;

} // namespace

FormatInput::~FormatInput() {
    Close();
}

// Only the pointer to the state moves, so the opaque pointer the reader's callbacks hold stays
// valid in the new owner.
FormatInput::FormatInput(FormatInput&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)), m_state(std::move(other.m_state)) {}

FormatInput& FormatInput::operator=(FormatInput&& other) noexcept {
    if (this != &other) {
        Close();
        m_context = std::exchange(other.m_context, nullptr);
        m_state = std::move(other.m_state);
    }
    return *this;
}

int FormatInput::Open(std::unique_ptr<ReadSource> source, const char* name, const char* forcedFormat,
                      int64_t probeBytes, int64_t skipBytes) noexcept {
    // The state is reused rather than rebuilt, so a read budget or header bound set before Open
    // still applies to this Open.
    Close();
    if (!source)
        return AVERROR(EINVAL);
    if (!m_state) {
        m_state.reset(new (std::nothrow) InputState);
        if (!m_state)
            return AVERROR(ENOMEM);
    }
    // The new reader's bytes_read starts at 0, so a running budget's baseline is reset to match;
    // only the header counters are cleared, not the bound.
    m_state->bytesAtStart = 0;
    m_state->headerPulled = 0;
    m_state->headerRefused = false;
    m_state->headerStop = -1;
    const AVInputFormat* format = nullptr;
    if (forcedFormat) {
        format = av_find_input_format(forcedFormat);
        if (!format)
            return AVERROR_DEMUXER_NOT_FOUND;
    }
    // The buffer comes from av_malloc because FreeReader releases it with av_freep, even when
    // FFmpeg has replaced it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReaderBufferBytes));
    if (!buffer)
        return AVERROR(ENOMEM);
    m_state->reader =
        avio_alloc_context(buffer, kReaderBufferBytes, 0, m_state.get(), OnRead, nullptr, OnSeek);
    if (!m_state->reader) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // The source moves in only once the reader exists; on the earlier failures it is dropped
    // together with the argument.
    m_state->source = std::move(source);
    m_state->position = 0;
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        FreeReader();
        return AVERROR(ENOMEM);
    }
    // Only positive values replace FFmpeg's defaults; zero or a negative value leaves them as they
    // are.
    if (probeBytes > 0)
        context->probesize = probeBytes;
    if (skipBytes > 0)
        context->skip_initial_bytes = skipBytes;
    context->pb = m_state->reader;
    // Further inputs a demuxer opens (a playlist's entries) are local files
    // only: a name is never read as an address of another kind.
    AVDictionary* options = nullptr;
    int result = av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (result < 0) {
        avformat_free_context(context);
        FreeReader();
        return result;
    }
    // avformat_open_input frees the context itself when it fails; the
    // reader stays ours either way.
    result = avformat_open_input(&context, name ? name : "", format, &options);
    av_dict_free(&options);
    if (result < 0) {
        // A refused header read has already set the stop at where that read began; otherwise the
        // failure is placed where the reader stood.
        if (m_state->headerStop < 0)
            m_state->headerStop = avio_tell(m_state->reader);
        FreeReader();
        return result;
    }
    // The context is kept only on success, so IsOpen stays false after any failed Open.
    m_context = context;
    return result;
}

int FormatInput::FindStreamInfo() noexcept {
    return avformat_find_stream_info(m_context, nullptr);
}

int FormatInput::ReadPacket(AVPacket* packet) noexcept {
    // Lifting the bound here undoes a refusal left by FindStreamInfo, so packets can be read past
    // the header limit.
    EndHeaderReads();
    return av_read_frame(m_context, packet);
}

int FormatInput::Seek(int streamIndex, int64_t timestamp, int flags) noexcept {
    EndHeaderReads();
    return av_seek_frame(m_context, streamIndex, timestamp, flags);
}

void FormatInput::Close() noexcept {
    if (m_context)
        avformat_close_input(&m_context);
    FreeReader();
}

void FormatInput::FreeReader() noexcept {
    if (!m_state)
        return;
    if (m_state->reader) {
        // FFmpeg may have put a buffer of its own in place of ours.
        av_freep(&m_state->reader->buffer);
        avio_context_free(&m_state->reader);
    }
    m_state->source.reset();
}

void FormatInput::StartReadBudget(const ReadBudget& budget) noexcept {
    // Stopping first clears a spent flag and the reader's AVERROR_EXIT, so the new budget resumes
    // where the old one stopped.
    StopReadBudget();
    if (!m_state)
        m_state.reset(new (std::nothrow) InputState);
    if (!m_state)
        return;
    m_state->active = true;
    m_state->budget = budget;
    m_state->bytesAtStart = BytesRead();
    m_state->msAtStart = MonotonicMs();
}

void FormatInput::StopReadBudget() noexcept {
    if (!m_state)
        return;
    // A refused read leaves the reader at its end with AVERROR_EXIT: it
    // reads on from there once the refusal is taken back.
    AVIOContext* reader = m_state->reader;
    // Only a refusal made by the budget is undone; a reader error with another code stays.
    if (m_state->spent && reader && reader->error == AVERROR_EXIT) {
        reader->error = 0;
        reader->eof_reached = 0;
    }
    m_state->active = false;
    m_state->spent = false;
}

bool FormatInput::ReadBudgetSpent() const noexcept {
    return m_state && m_state->spent;
}

int64_t FormatInput::BytesRead() const noexcept {
    return m_state && m_state->reader ? m_state->reader->bytes_read : 0;
}

void FormatInput::BoundHeaderReads(int64_t bytes) noexcept {
    if (!m_state)
        m_state.reset(new (std::nothrow) InputState);
    if (m_state)
        m_state->headerBound = bytes;
}

bool FormatInput::HeaderReadRefused() const noexcept {
    return m_state && m_state->headerRefused;
}

int64_t FormatInput::HeaderStopPosition() const noexcept {
    return m_state ? m_state->headerStop : -1;
}

void FormatInput::EndHeaderReads() noexcept {
    if (!m_state || m_state->headerBound < 0)
        return;
    m_state->headerBound = -1;
    AVIOContext* reader = m_state->reader;
    // headerRefused itself stays true until the next Open, as HeaderReadRefused reports.
    if (m_state->headerRefused && reader && reader->error == AVERROR_EXIT) {
        reader->error = 0;
        reader->eof_reached = 0;
    }
}

bool FormatInput::HeaderBoundRefuses(InputState& state, int size) noexcept {
    if (state.headerBound < 0)
        return false;
    // With bound 1000 and 900 bytes pulled, a read of 100 passes and a read of 101 is refused.
    // After one refusal, every later read is refused too.
    if (!state.headerRefused && size <= state.headerBound - state.headerPulled)
        return false;
    // Only the first refused read sets the stop position.
    if (!state.headerRefused)
        state.headerStop = state.position;
    state.headerRefused = true;
    return true;
}

bool FormatInput::BudgetSpent(InputState& state) noexcept {
    if (!state.active)
        return false;
    if (state.spent)
        return true;
    const ReadBudget& budget = state.budget;
    // With bytes 1048576, ms 500 and bytesBeforeMs 65536, reading 10000 bytes over 2000 ms leaves
    // the budget unspent, while 70000 bytes over 600 ms spends it.
    const int64_t pulled = (state.reader ? state.reader->bytes_read : 0) - state.bytesAtStart;
    // Once spent, the flag stays set until StopReadBudget, so later reads are refused without
    // reading the clock again.
    state.spent = budget.SpentBy(pulled, MonotonicMs() - state.msAtStart);
    return state.spent;
}

int FormatInput::OnRead(void* opaque, uint8_t* buffer, int size) noexcept {
    auto* state = static_cast<InputState*>(opaque);
    // The budget is checked first; when it refuses, the header bound is not consulted and
    // headerRefused stays unset.
    if (BudgetSpent(*state) || HeaderBoundRefuses(*state, size))
        return AVERROR_EXIT;
    // Each read starts at the position this state tracks; a negative size is clamped to 0.
    const int64_t got = state->source->ReadAt(static_cast<uint64_t>(state->position), buffer,
                                              static_cast<size_t>(size > 0 ? size : 0));
    // A failure that leaves errno at 0 is reported as EIO.
    if (got < 0)
        return AVERROR(errno != 0 ? errno : EIO);
    if (got == 0)
        return AVERROR_EOF;
    // headerPulled keeps growing after the bound is lifted, but it is looked at only while a bound
    // is set.
    state->position += got;
    state->headerPulled += got;
    return static_cast<int>(got);
}

int64_t FormatInput::OnSeek(void* opaque, int64_t offset, int whence) noexcept {
    auto* state = static_cast<InputState*>(opaque);
    const auto size = static_cast<int64_t>(state->source->Size());
    // AVSEEK_FORCE is stripped so the whence values below compare plainly.
    whence &= ~AVSEEK_FORCE;
    // A size query returns the source's size and leaves the position unchanged.
    if (whence == AVSEEK_SIZE)
        return size;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = state->position;
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    // The target must be neither negative nor past int64's range. From base 100, offset -100 gives
    // 0 and -101 is rejected. Targets beyond the source's size are accepted.
    if (offset < -base || offset > std::numeric_limits<int64_t>::max() - base)
        return AVERROR(EINVAL);
    state->position = base + offset;
    return state->position;
}

} // namespace platform
