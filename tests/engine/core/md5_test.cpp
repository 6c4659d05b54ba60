#include "engine/core/md5.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The RFC 1321 appendix test suite, written as the game's MD5 text.
TEST(CoreMd5Text, Rfc1321Suite) {
    struct Case {
        const char* text;
        const char* md5;
    };
    const Case cases[] = {
        {"", "D4-1D-8C-D9-8F-00-B2-04-E9-80-09-98-EC-F8-42-7E"},
        {"a", "0C-C1-75-B9-C0-F1-B6-A8-31-C3-99-E2-69-77-26-61"},
        {"abc", "90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72"},
        {"message digest", "F9-6B-69-7D-7C-B7-93-8D-52-5A-2F-31-AA-F1-61-D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3-FC-D3-D7-61-92-E4-00-7D-FB-49-6C-CA-67-E1-3B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D1-74-AB-98-D2-77-D9-F5-A5-61-1C-2C-9F-41-9D-9F"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57-ED-F4-A2-2B-E3-C9-55-AC-49-DA-2E-21-07-B6-7A"},
    };
    for (const auto& c : cases) {
        const std::string got = Md5Text(c.text);
        EXPECT_EQ(got, c.md5) << '"' << c.text << '"';
        EXPECT_EQ(got.size(), 47u);
    }
}

TEST(CoreMd5Text, CharactersOutsideAsciiHashAsOneQuestionMarkEach) {
    // "ё" is two UTF-8 bytes, "日" three, "😀" four: each is one character, so one '?'.
    EXPECT_EQ(Md5Text("file:///\xD1\x91.png"), Md5Text("file:///?.png"));
    EXPECT_EQ(Md5Text("\xE6\x97\xA5\xF0\x9F\x98\x80"), Md5Text("??"));
    // A stray byte that starts no valid character is one '?' too.
    EXPECT_EQ(Md5Text("a\xFF"
                      "b"),
              Md5Text("a?b"));
    EXPECT_EQ(Md5Text("\xD1"), Md5Text("?"));  // truncated sequence
    EXPECT_NE(Md5Text("a?b"), Md5Text("a?c"));
}

TEST(CoreMd5Hex, RawBytesLowerCase) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex(std::string("\0\xff", 2)), Md5Hex(std::string("\0\xff", 2)));
    EXPECT_NE(Md5Hex(std::string("\0\xff", 2)), Md5Hex("??"));  // bytes are hashed as they are
}

}  // namespace
}  // namespace engine
