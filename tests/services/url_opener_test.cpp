// The URL opener hands on http, https and mailto addresses and nothing else: every refusal is
// logged and reaches no implementation.
#include "services/url_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace services {
namespace {

// Checks which addresses UrlOpener passes to the installed implementation and what it logs for the
// rest. The fixture installs a scripted opener that records each address reaching it, and a log
// sink that keeps warnings only. Each test calls Open through UrlOpener::Current() and compares
// both records with the expected decision. The opener belongs to UrlOpener, so opener_ is valid
// only until TearDown.
class UrlOpenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto scripted = std::make_unique<ScriptedUrlOpener>();
        opener_ = scripted.get();
        UrlOpener::Set(std::move(scripted));
        sink_ = engine::Log::AddSink([this](const engine::LogEntry& e) {
            if (e.level == engine::LogLevel::Warning) warnings_.push_back(e.message);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the fixture does.
        engine::Log::RemoveSink(sink_);
        UrlOpener::Set(nullptr);
    }
    ScriptedUrlOpener* opener_ = nullptr;
    std::vector<std::string> warnings_;
    int sink_ = 0;
};

// The row with a NUL byte gives its length, 20 characters of address plus the NUL and x, since a
// plain literal would end at the NUL and pass as a good address.
TEST_F(UrlOpenerTest, OpensWebAndMailAddressesAndRefusesEverythingElse) {
    const struct {
        std::string url;
        bool opens;
    } cases[] = {
        {"https://tessellar.example/", true},
        {"http://example.org/path?q=1&x=%20y#top", true},
        {"HTTPS://Example.org", true},
        {"mailto:help@tessellar.example?subject=Hi", true},
        {"https://open.spotify.com/", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"spotify:", false},
        {"ftp://example.org/", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"mailto:", false},
        {"example.org", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"https://example.org/ ; rm -rf ~", false},
        {"https://example.org/`reboot`", false},
        {"https://example.org/$(id)\"", false},
        {"https://example.org/\nsecond line", false},
        {std::string("https://example.org/\0x", 22), false},
        {"https://example.org/caf\xc3\xa9", false},
        {" https://example.org/", false},
    };
    for (const auto& c : cases) {
        opener_->opened.clear();
        warnings_.clear();
        EXPECT_EQ(IsOpenableUrl(c.url), c.opens) << c.url;
        EXPECT_EQ(UrlOpener::Current().Open(c.url), c.opens) << c.url;
        EXPECT_EQ(opener_->opened,
                  c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{})
            << c.url;
        // Two calls were made for this address, yet a refusal may log just one warning between
        // them.
        EXPECT_EQ(warnings_.size(), c.opens ? 0u : 1u) << c.url;
    }
}

TEST_F(UrlOpenerTest, TheRefusalLogShowsTheAddressOnOnePrintableLine) {
    UrlOpener::Current().Open("javascript:x\n\x1b[31mFAKE LOG LINE" + std::string(300, 'a'));
    ASSERT_EQ(warnings_.size(), 1u);
    const std::string& line = warnings_[0];
    // The newline and the escape byte each become one question mark, hence two in a row.
    EXPECT_NE(line.find("javascript:x??[31mFAKE"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    // The address alone is over 300 characters, so the log must have shortened it.
    EXPECT_LT(line.size(), 250u);
}

TEST_F(UrlOpenerTest, ASystemThatCannotOpenReportsFailure) {
    opener_->succeed = false;
    EXPECT_FALSE(UrlOpener::Current().Open("https://tessellar.example/"));
    // The address passed the check and reached the opener; the false is the opener's own answer.
    EXPECT_EQ(opener_->opened.size(), 1u);
}

}  // namespace
}  // namespace services
