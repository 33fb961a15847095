#include "client/media/Mp4ItemLists.h"
#include "client/media/Mp4TagBox.h"

#include "tests/support/media/MemoryReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Small limits, so that small lists show the cuts: lists of more than 64
// bytes are cut down, items of more than 20 bytes after their header left
// out, and 40 bytes of items kept at most.
constexpr TagLimits kLimits{64, 20};

std::string U32(uint64_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string Box(const char* type, const std::string& payload) {
    return U32(8 + payload.size()) + type + payload;
}

std::string LargeBox(const char* type, const std::string& payload) {
    return U32(1) + type + U32(0) + U32(16 + payload.size()) + payload;
}

std::string Item(const char* type, size_t bytes) {
    return Box(type, std::string(bytes, 'i'));
}

// `list` as cut down: the kept items, then a free box to its old end.
std::string CutList(const std::string& kept, const std::string& list) {
    return Box("ilst", kept) + U32(list.size() - 8 - kept.size()) + "free" + list.substr(16 + kept.size());
}

std::string Meta(const std::string& children) {
    return Box("meta", std::string(4, '\0') + Box("hdlr", std::string(20, 'h')) + children);
}

// The tags where the tag library takes them from.
std::string Movie(const std::string& list) {
    return Box("moov", Box("udta", Meta(list)));
}

// The file with the edits applied, each over the bytes it replaces.
std::string Applied(std::string file, const std::vector<ViewEdit>& edits) {
    for (const ViewEdit& edit : edits) {
        EXPECT_EQ(edit.length, edit.bytes.size());
        file.replace(edit.offset, edit.length, edit.bytes);
    }
    return file;
}

} // namespace

TEST(Mp4ItemListsTest, ListsTooLargeAreCutDownInPlace) {
    const std::string a = Item("\251nam", 8), b = Item("aART", 4), big = Item("covr", 30);
    const std::string list = Box("ilst", a + big + b + Item("free", 20));
    const std::string cut = CutList(a + b, list);
    const std::string large = LargeBox("ilst", a + big + b);
    const std::string three = Box("ilst", a + a + a + b);
    // The second item claims more than the list holds.
    const std::string past = Box("ilst", a + U32(200) + "covr" + std::string(40, 'c') + b);
    const std::string trak = Box("trak", Box("tkhd", std::string(12, 't')));
    const std::string audio = Box("mdat", std::string(40, 'm'));
    const struct {
        const char* what;
        std::string file;
        std::string expected;
    } cases[] = {
        {"movie last", audio + Box("moov", trak + Box("udta", Meta(list))),
         audio + Box("moov", trak + Box("udta", Meta(cut)))},
        {"movie first, 64-bit sizes", LargeBox("moov", Box("udta", Meta(large))) + audio,
         LargeBox("moov", Box("udta", Meta(CutList(a + b, large)))) + audio},
        {"a meta box without version and flags",
         Box("moov", Box("udta", Box("meta", Box("hdlr", "") + list))),
         Box("moov", Box("udta", Box("meta", Box("hdlr", "") + cut)))},
        {"every list the demuxer reads", Box("moov", Box("trak", Box("udta", Meta(list))) + Meta(list)),
         Box("moov", Box("trak", Box("udta", Meta(cut))) + Meta(cut))},
        {"kept while they fit", Movie(three), Movie(CutList(a + a, three))},
        {"an item past the list ends the walk", Movie(past), Movie(CutList(a, past))},
        {"small enough to read whole", Movie(Box("ilst", a + b)), Movie(Box("ilst", a + b))},
        {"outside the movie box", Box("udta", Meta(list)) + Box("moov", trak),
         Box("udta", Meta(list)) + Box("moov", trak)},
        {"a movie box past the end", Movie(list).substr(0, 100), Movie(list).substr(0, 100)},
    };
    for (const auto& c : cases) {
        const std::vector<ViewEdit> edits =
            TrimMp4ItemLists(testsupport::MemoryReader(c.file.data(), c.file.size()), c.file.size(), kLimits);
        EXPECT_TRUE(Applied(c.file, edits) == c.expected) << c.what;
    }
}

// The box of tags around where a reader stopped: the outermost user data,
// metadata or item list box on the way down through the containers that
// hold the position, sizes clamped to the box that holds them, never inside
// a box that holds no boxes (the media data).
TEST(Mp4TagBoxTest, TheTagBoxAroundAPositionIsTheOutermostOnTheWayDown) {
    const std::string cover = Box("ilst", Item("covr", 40));
    const std::string mediaMeta = Meta(cover);
    const std::string trak = Box("trak", Box("tkhd", std::string(12, 't')) +
                                             Box("mdia", Box("mdhd", std::string(12, 'h')) + mediaMeta));
    const std::string udta = Box("udta", Meta(cover));
    const std::string moov =
        Box("moov", Box("mvhd", std::string(20, 'v')) + trak + Box("free", "") + Box("free", "") + udta);
    const std::string list = Box("ilst", Item("covr", 30));
    // The media data holds what would read as a box of tags.
    const std::string mdat = Box("mdat", Box("udta", std::string(40, 'u')));
    const std::string file = Box("ftyp", "M4A ") + moov + udta + list + mdat;
    const uint64_t trakAt = file.find(trak);
    const uint64_t mediaMetaAt = file.find(mediaMeta);
    const uint64_t udtaAt = file.find(udta);
    const uint64_t topAt = file.find(moov) + moov.size();
    const uint64_t listAt = topAt + udta.size();
    // The user data claims 8 bytes more than the movie box holds.
    std::string overlong = file;
    overlong.replace(udtaAt, 4, U32(udta.size() + 8));
    const struct {
        const char* what;
        const std::string& bytes;
        uint64_t position;
        int64_t boxAt; // -1: none
    } cases[] = {
        {"a cover in the movie's user data", file, udtaAt + udta.size() - 10, static_cast<int64_t>(udtaAt)},
        {"the user data's header", file, udtaAt + 2, static_cast<int64_t>(udtaAt)},
        {"a cover in the media box's metadata", file, mediaMetaAt + mediaMeta.size() - 5,
         static_cast<int64_t>(mediaMetaAt)},
        {"top-level user data", file, topAt + udta.size() - 1, static_cast<int64_t>(topAt)},
        {"a top-level item list", file, listAt + 20, static_cast<int64_t>(listAt)},
        {"a track's header", file, trakAt + 3, -1},
        {"a free box", file, udtaAt - 4, -1},
        {"the media data", file, file.find(mdat) + 20, -1},
        {"past the end", file, file.size(), -1},
        {"over-long user data", overlong, udtaAt + udta.size() - 10, static_cast<int64_t>(udtaAt)},
        {"what it claims past the movie box", overlong, topAt + 4, static_cast<int64_t>(topAt)},
    };
    for (const auto& c : cases) {
        Mp4Box box;
        const bool found = FindTagBoxAt(testsupport::MemoryReader(c.bytes.data(), c.bytes.size()),
                                        c.bytes.size(), c.position, box);
        EXPECT_EQ(found ? static_cast<int64_t>(box.offset) : -1, c.boxAt) << c.what;
    }
}
