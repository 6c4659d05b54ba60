// Reading a track's credits from its Ogg Vorbis comment header, and the UTF-8 check every
// track text passes before it can reach a JSON answer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "vorbis_comments.h"

namespace {

// Writes the lowest byte first, as the lengths in a Vorbis comment header are stored: 0x01020304
// becomes 04 03 02 01.
std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// One Ogg page holding whole packets (the reader does not check the CRC).
std::string page(const std::vector<std::string>& packets) {
    // Each packet's length is written as a run of 255s and a closing byte below 255: 600 gives
    // 255, 255, 90, and 510 gives 255, 255, 0. Without that closing byte a packet would seem to go
    // on in the next page. A page has room for 255 such bytes, as their number is itself one byte.
    std::string lacing, body;
    for (const auto& p : packets) {
        std::size_t n = p.size();
        while (n >= 255) {
            lacing += static_cast<char>(255);
            n -= 255;
        }
        lacing += static_cast<char>(n);
        body += p;
    }
    std::string h = "OggS";
    // The 22 zero bytes fill the header between "OggS" and the segment count: version, flags,
    // position, serial, sequence and CRC (1+1+8+4+4+4).
    h += std::string(22, '\0');
    h += static_cast<char>(lacing.size());
    return h + lacing + body;
}

// A count of 0 means the true number of fields; another value lets a case claim more fields than
// the packet holds.
std::string commentPacket(const std::vector<std::string>& fields, std::uint32_t count = 0) {
    std::string p = "\x03vorbis" + le32(4) + "test" +
                    le32(count ? count : static_cast<std::uint32_t>(fields.size()));
    for (const auto& f : fields) p += le32(static_cast<std::uint32_t>(f.size())) + f;
    return p;
}

TEST(MusicTags, CreditsAreReadFromTheCommentHeader) {
    std::ifstream in(std::string(TESSELLAR_RESOURCE_DIR) + "/Audio/Tracks/morning-light.ogg",
                     std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(real.size(), 10000u);
    const auto tags = gs::vorbisComments(real);
    EXPECT_EQ(tags.at("ARTIST"), "Tessellar");
    EXPECT_EQ(tags.at("LICENSE"), "CC0-1.0");
    EXPECT_EQ(tags.at("TITLE"), "Morning Light");
    // Cut anywhere, it gives all of them or none, and never reads past the end.
    for (std::size_t n = 0; n < 8192; ++n) {
        const auto cut = gs::vorbisComments(std::string_view(real).substr(0, n));
        ASSERT_TRUE(cut.empty() || cut == tags) << n;
    }

    // 7 + 23 = 30 bytes, the length of a Vorbis identification header, with its values left at
    // zero.
    const std::string id = "\x01vorbis" + std::string(23, '\0');
    // The first case expects names in upper case, the first of two repeats kept, and "junk" and
    // "=x" dropped. The length 0xFFFFFFF0 is chosen because adding it to an offset in 32 bits
    // wraps round: 0x20 + 0xFFFFFFF0 is 0x10, which would pass a careless bounds check.
    const struct {
        const char* what;
        std::string bytes;
        std::map<std::string, std::string> want;
    } cases[] = {
        {"lower-case names, repeats and fields without '='",
         page({id, commentPacket({"artist=Ann", "ARTIST=Bob", "junk", "=x", "License=CC-BY"})}),
         {{"ARTIST", "Ann"}, {"LICENSE", "CC-BY"}}},
        {"a value that is not UTF-8 is left out",
         page({id, commentPacket({"ARTIST=Ren\xe9", "LICENSE=CC0"})}),
         {{"LICENSE", "CC0"}}},
        {"a comment header split over two pages",
         page({id}) + page({commentPacket({"ARTIST=" + std::string(600, 'a')})}),
         {{"ARTIST", std::string(600, 'a')}}},
        {"more fields counted than there are",
         page({id, commentPacket({"ARTIST=Ann"}, 1000)}),
         {{"ARTIST", "Ann"}}},
        {"a field longer than its packet",
         page({id, "\x03vorbis" + le32(0) + le32(1) + le32(0xFFFFFFF0u) + "ARTIST=Ann"}),
         {}},
        {"a vendor longer than its packet", page({id, "\x03vorbis" + le32(0x7FFFFFFFu)}), {}},
        {"another codec's second packet", page({id, "OpusTags" + le32(0) + le32(0)}), {}},
        {"not Ogg at all", "RIFF....WAVEfmt ", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(gs::vorbisComments(c.bytes), c.want) << c.what;
}

TEST(MusicTags, OnlyWellFormedUtf8PassesAsText) {
    for (const char* good :
         {"", "plain.ogg", "Кошки", "日本の歌", "\xf0\x9f\x8e\xb5 tune", "\xf4\x8f\xbf\xbf"})
        EXPECT_TRUE(gs::validUtf8(good)) << good;
    // Each text breaks one rule. C0 AF spells '/' (0x2F) in two bytes where one is enough, ED A0
    // 80 is U+D800, and F4 90 80 80 is 0x110000, the first value past the range.
    const struct {
        const char* what;
        const char* text;
    } bad[] = {
        {"Latin-1", "caf\xe9.ogg"},
        {"overlong slash", "\xc0\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf"},
        {"a surrogate", "\xed\xa0\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80"},
        {"cut short", "\xe6\x97"},
        {"a lone continuation", "a\x80"},
        {"five-byte form", "\xf8\x88\x80\x80\x80"},
    };
    for (const auto& b : bad) EXPECT_FALSE(gs::validUtf8(b.text)) << b.what;
}

}  // namespace
