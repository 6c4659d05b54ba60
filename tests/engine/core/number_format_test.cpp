/*
 * Holds the text form of floats to a fixed format and requires that text to read back.
 * FormatGeneral writes the text and ParseGeneral returns an optional that is empty for text it
 * refuses. The round-trip tests chain the two and compare texts, because seven digits do not
 * identify every float. The final test repeats this under a thread locale with a decimal comma,
 * which CommaLocale installs and takes away again.
 */
#include "engine/core/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/io/temp_dir.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {
namespace {

TEST(CoreFormatGeneral, Examples) {
    struct Case {
        float value;
        const char* text;
    };
    // At most seven significant digits are kept, and the exponent form starts at 1E+07 and below
    // 0.0001. Ties show the rounding rule: 1.0078125 is exact in binary and gives 1.007813, where
    // rounding half to even would give 1.007812.
    const Case cases[] = {
        {-3.14159265f, "-3.141593"},
        {0.5f, "0.5"},
        {12.f, "12"},
        {1e-5f, "1E-05"},
        {12345678.f, "1.234568E+07"},
        {0.f, "0"},
        {-0.f, "0"},
        {-2.25f, "-2.25"},
        {9999999.f, "9999999"},
        {10000000.f, "1E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {0.000012345f, "1.2345E-05"},
        {0.1f, "0.1"},
        {100.f, "100"},
        {1234567.f, "1234567"},
        {123.456f, "123.456"},
        {-0.001234567f, "-0.001234567"},
        {1.0000001f, "1"},  // the 8th digit is rounded away
        {2.5e-10f, "2.5E-10"},
        {3e38f, "3E+38"},
        {1999.99988f, "2000"},  // rounding carries through every digit
        {9.9999997e6f, "1E+07"},
        {1.0078125f, "1.007813"},  // an exact tie rounds away from zero
        {-1.0078125f, "-1.007813"},
        {1234568.5f, "1234569"},
        {999999.94f, "999999.9"},
        {99999999.f, "1E+08"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.text) << c.value;
}

TEST(CoreFormatGeneral, NonFinite) {
    EXPECT_EQ(FormatGeneral(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(FormatGeneral(std::numeric_limits<float>::infinity()), "Infinity");
    EXPECT_EQ(FormatGeneral(-std::numeric_limits<float>::infinity()), "-Infinity");
}

TEST(CoreParseGeneral, ReadsWhatFormatWrites) {
    const float values[] = {
        -3.14159265f, 0.5f,    12.f,  1e-5f,           12345678.f, 0.f,     -7.5f,     9999999.f,
        1e7f,         0.0001f, 1e-5f, 1.17549435e-38f, 1.4e-45f,   3.4e38f, 0.333333f, -1e-30f};
    for (float v : values) {
        const std::string text = FormatGeneral(v);
        const auto back = ParseGeneral(text);
        ASSERT_TRUE(back.has_value()) << text;
        // The text must be stable even where the value is not: 12345678 is written as 1.234568E+07
        // and reads back as 12345680.
        EXPECT_EQ(FormatGeneral(*back), text);
        // The tolerance is relative, so zero must come back exactly.
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-6f) << text;
    }
}

TEST(CoreParseGeneral, AcceptsPlainForms) {
    struct Case {
        const char* text;
        float value;
    };
    // 123456789 has no exact float; neighbours there are 8 apart, and 123456792 is the nearest.
    const Case cases[] = {
        {"1", 1.f},  {"-1", -1.f},    {"+2.5", 2.5f},    {".5", 0.5f},
        {"5.", 5.f}, {"1e3", 1000.f}, {"1E+03", 1000.f}, {"2.5e-1", 0.25f},
        {"-0", 0.f}, {"007", 7.f},    {"1e-50", 0.f},    {"123456789", 123456792.f},
    };
    for (const auto& c : cases) {
        const auto v = ParseGeneral(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_FLOAT_EQ(*v, c.value) << c.text;
    }
}

// Below the smallest double from_chars reports "out of range" just as for a huge number; a
// tiny number must still read as zero with its sign, a huge one must not.
TEST(CoreParseGeneral, NumbersTooSmallForADoubleReadAsSignedZero) {
    const std::string longFraction = "0." + std::string(400, '0') + "1";
    const std::string longInteger = std::string(400, '9');
    // Forty digits times 1e-400 is about 1e-361, so neither the digit count nor the exponent alone
    // tells how large a number is.
    const std::string tinyButLongInteger = std::string(40, '1') + "e-400";
    struct Case {
        std::string text;
        bool negative;
    };
    const Case zeros[] = {
        {"2e-324", false},         {"-2e-324", true},           {"1e-400", false},
        {"-1e-400", true},         {longFraction, false},       {"-" + longFraction, true},
        {"1e-99999999999", false}, {tinyButLongInteger, false}, {".1e-400", false},
    };
    for (const Case& c : zeros) {
        const auto v = ParseGeneral(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, 0.f) << c.text;
        // -0.f == 0.f holds, so the comparison above cannot see a lost sign.
        EXPECT_EQ(std::signbit(*v), c.negative) << c.text;
    }
    // The last entry is 1e-401 * 1e500 = 1e99, which fits a double but not a float, and is refused
    // as well.
    const std::string tooLarge[] = {"1e400", "-1e400", longInteger, "1e99999999999",
                                    "0." + std::string(400, '0') + "1e500"};
    for (const std::string& t : tooLarge) EXPECT_FALSE(ParseGeneral(t).has_value()) << t;
}

TEST(CoreParseGeneral, RejectsEverythingElse) {
    // The words FormatGeneral writes for non-finite values are refused too, so those do not
    // round-trip. 1e39 is well formed but exceeds the largest float, about 3.4e38.
    const char* bad[] = {"",     " 1", "1 ",  "1,5",  "1.2.3", "e5",  "1e",       "1e+",
                         "--1",  "+",  ".",   "NaN",  "nan",   "inf", "Infinity", "-Infinity",
                         "0x10", "1f", "abc", "1e39", "-1e39", "1.5x"};
    for (const char* t : bad) EXPECT_FALSE(ParseGeneral(t).has_value()) << '"' << t << '"';
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Saved strings come from files a player's device may have cut short or garbled: whatever the
// text, the parser answers without crashing, and what it accepts survives a second round trip.
TEST(CoreParseGeneral, GarbledTextNeverCrashesAndAcceptedValuesRoundTrip) {
    const char alphabet[] = "0123456789.eE+- x,";
    // A fixed seed gives the same 20000 texts on every run, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator of this kind repeat after short periods, so they are
        // dropped.
        return state >> 8;
    };
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Lengths run from 0 to 11, so empty text comes up as well.
        const size_t len = next() % 12;
        // The - 1 keeps the array's terminating zero out of the choice.
        for (size_t k = 0; k < len; ++k) text += alphabet[next() % (sizeof alphabet - 1)];
        const auto v = ParseGeneral(text);
        // Refusing garbled text is a valid answer; only accepted values are checked further.
        if (!v) continue;
        ++accepted;
        ASSERT_TRUE(std::isfinite(*v)) << text;
        const std::string once = FormatGeneral(*v);
        const auto again = ParseGeneral(once);
        ASSERT_TRUE(again.has_value()) << text << " -> " << once;
        EXPECT_EQ(FormatGeneral(*again), once) << text;
    }
    EXPECT_GT(accepted, 100);  // the generator does reach valid numbers
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A number locale whose decimal point is a comma, for this thread only: an installed one, or
// one built from the system's locale sources into a temporary directory.
class CommaLocale {
  public:
    CommaLocale() {
        // newlocale returns null for a name that is not installed, so the first one present wins.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
            if ((locale_ = newlocale(LC_NUMERIC_MASK, name, nullptr))) break;
        if (!locale_ && std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
            const std::string target = dir_ / "de_DE.UTF-8";
            const std::string build = "localedef -i de_DE -f UTF-8 " + target + " >/dev/null 2>&1";
            if (std::system(build.c_str()) == 0) {
                const char* old = std::getenv("LOCPATH");
                // Copied into a string because the setenv below may invalidate the pointer getenv
                // returned.
                const std::optional<std::string> saved =
                    old ? std::optional<std::string>(old) : std::nullopt;
                // glibc looks for locales in LOCPATH, so it must be set before newlocale. The
                // environment belongs to the whole process, so the old state is put back straight
                // after, including the case where the variable was not set.
                setenv("LOCPATH", dir_.path().c_str(), 1);
#ifdef __SANITIZE_ADDRESS__
                // glibc keeps the LOCPATH list it splits for as long as the process runs.
                __lsan_disable();
#endif
                locale_ = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
#ifdef __SANITIZE_ADDRESS__
                __lsan_enable();
#endif
                if (saved)
                    setenv("LOCPATH", saved->c_str(), 1);
                else
                    unsetenv("LOCPATH");
            }
        }
        // uselocale changes the calling thread only and returns the locale it had, which the
        // destructor needs.
        if (locale_) previous_ = uselocale(locale_);
    }
    ~CommaLocale() {
        if (!locale_) return;
        // The thread must leave the locale before it is freed. Destruction therefore has to happen
        // on the thread that built the object.
        uselocale(previous_);
        freelocale(locale_);
    }
    // A copy would free the same locale handle twice.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active() const {
        return locale_ != nullptr;
    }

  private:
    testing_support::TempDir dir_;
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};

// A saved board string written under a player's comma locale must read back on any device.
TEST(CoreFormatGeneral, SameTextUnderACommaLocale) {
    const float values[] = {-3.14159265f, 0.5f, 12345678.f, 1.2345e-5f, 1.0078125f, 3e38f};
    std::vector<std::string> plain;
    // These texts are taken before the comma locale is in force, to serve as the reference.
    for (float v : values) plain.push_back(FormatGeneral(v));

    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no comma locale installed and none could be built with localedef "
                        "(install the Debian package \"locales\")";
    char probe[16];
    // snprintf follows the thread's locale. Without this probe the checks below could pass simply
    // because no comma was in use.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale in use writes a comma";
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(FormatGeneral(values[i]), plain[i]);
        const auto back = ParseGeneral(FormatGeneral(values[i]));
        ASSERT_TRUE(back.has_value()) << plain[i];
        EXPECT_EQ(FormatGeneral(*back), plain[i]);
    }
}

}  // namespace
}  // namespace engine
