// A TagLib stream over a FileView, so that the tags are read from the file
// the caller opened and checked, with the view's edits in place. Read-only.
// Two kinds of read are not served. A read of more bytes than the stream was
// given as its largest: the tag readers ask for a whole tag, box or item in
// one read, and such a read of a huge one would hold it all in memory. And
// any read that would take the bytes served in all past the stream's
// budget, whatever the file's boxes claim, so that many reads of items just
// under the largest cannot add up to gigabytes either; once one is refused,
// so is every read after it. A read not served is answered with a few zero
// bytes (none at the end, for a read past the budget), which the readers
// take for padding or a box too short to hold anything; the first of each
// kind is remembered for the caller.
#pragma once

#include "client/media/FileView.h"

#include <tiostream.h>

#include <cstdint>
#include <string>

class ViewTagStream final : public TagLib::IOStream {
  public:
    // `view` must outlive the stream; `name` is what TagLib shows.
    ViewTagStream(std::string name, FileView& view, uint64_t largestRead, uint64_t budget);

    TagLib::FileName name() const override { return m_name.c_str(); }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    long tell() const override { return m_position; }
    long length() override { return static_cast<long>(m_view.Size()); }
    void seek(long offset, Position from) override;
    TagLib::ByteVector readBlock(unsigned long length) override;

    // Tags are only read through this stream.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}

    // Where the first read larger than the largest began, and the bytes it
    // asked for; false when there was none.
    bool FirstRefusedRead(uint64_t& position, uint64_t& length) const;
    // Where the first read past the budget began; false when there was none.
    bool FirstReadPastBudget(uint64_t& position) const;

  private:
    std::string m_name;
    FileView& m_view;
    uint64_t m_largestRead;
    uint64_t m_budget;
    uint64_t m_served = 0;
    long m_position = 0;
    bool m_refused = false;
    uint64_t m_refusedAt = 0;
    uint64_t m_refusedLength = 0;
    bool m_pastBudget = false;
    uint64_t m_pastBudgetAt = 0;
};
