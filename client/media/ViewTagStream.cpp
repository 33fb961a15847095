/*
 * Serves TagLib's reads from a FileView and turns two kinds away: any single read larger than
 * m_largestRead, and any read that would push the total served past m_budget. Each refused read
 * gets a short run of zeros instead of failing. The position and offset of the first refusal of
 * each kind are recorded so the caller can ask for them after parsing.
 */
#include "client/media/ViewTagStream.h"

#include <algorithm>

namespace {

// A read not served gets this many zero bytes: never none, on which TagLib's
// ID3v2 parser would count below zero.
constexpr unsigned kRefusedReadBytes = 16;

} // namespace

ViewTagStream::ViewTagStream(std::string name, FileView& view, uint64_t largestRead, uint64_t budget)
    : m_name(std::move(name)), m_view(view), m_largestRead(largestRead), m_budget(budget) {}

// The position is clamped at zero but may go past the end. For example, seek(-10, Current) from 4
// gives 0. A later readBlock there finds nothing available and returns an empty block.
void ViewTagStream::seek(long offset, Position from) {
    const long base = from == Beginning ? 0 : from == Current ? m_position : length();
    m_position = std::max(0L, base + offset);
}

TagLib::ByteVector ViewTagStream::readBlock(unsigned long length) {
    // An oversized read moves the position by the zeros it returns, so the parser steps past it.
    // Only the first such read is recorded.
    if (length > m_largestRead) {
        if (!m_refused) {
            m_refused = true;
            m_refusedAt = static_cast<uint64_t>(m_position);
            m_refusedLength = length;
        }
        m_position += kRefusedReadBytes;
        return TagLib::ByteVector(kRefusedReadBytes, '\0');
    }
    // This is the number of bytes left between the position and the end, or 0 at or past the end.
    const unsigned long available =
        m_position < this->length() ? static_cast<unsigned long>(this->length() - m_position) : 0;
    const unsigned long count = std::min(length, available);
    // m_served never exceeds m_budget, so the subtraction cannot wrap. For example, with a budget
    // of 100, 90 served and a read of 20, the read is refused, and so is every read after it.
    if (m_pastBudget || count > m_budget - m_served) {
        if (!m_pastBudget) {
            m_pastBudget = true;
            m_pastBudgetAt = static_cast<uint64_t>(m_position);
        }
        // None at the end, so that a reader that reads on until the end
        // comes to it.
        const auto zeros =
            static_cast<unsigned>(count == 0 ? 0 : std::min<unsigned long>(length, kRefusedReadBytes));
        m_position += zeros;
        return TagLib::ByteVector(zeros, '\0');
    }
    TagLib::ByteVector block(static_cast<unsigned>(count), '\0');
    const int64_t got = m_view.ReadAt(static_cast<uint64_t>(m_position), block.data(), block.size());
    // A short or failed ReadAt shrinks the block to what was read; a negative result leaves it
    // empty.
    block.resize(got > 0 ? static_cast<unsigned>(got) : 0);
    m_position += static_cast<long>(block.size());
    // Only bytes actually read count against the budget.
    m_served += block.size();
    return block;
}

bool ViewTagStream::FirstRefusedRead(uint64_t& position, uint64_t& length) const {
    position = m_refusedAt;
    length = m_refusedLength;
    return m_refused;
}

bool ViewTagStream::FirstReadPastBudget(uint64_t& position) const {
    position = m_pastBudgetAt;
    return m_pastBudget;
}
