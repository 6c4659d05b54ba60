#include "engine/core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace engine {

std::string FormatGeneral(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.f) return "0";  // negative zero too

    // Every float has a finite decimal expansion of at most 112 significant digits, so 120
    // digits after the point hold it exactly. We round it to 7 significant digits ourselves
    // with ties away from zero (1.0078125 reads "1.007813"): boards saved so far were written
    // that way, and printf would round ties to even. to_chars, unlike printf, ignores the
    // C library's number locale, so a comma locale cannot put "," into a saved string.
    char buf[160];
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, static_cast<double>(value),
                                       std::chars_format::scientific, 120);
    *written.ptr = '\0';
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    std::string all;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') all += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    std::string digits = all.substr(0, 7);
    if (all.size() > 7 && all[7] >= '5') {
        int i = 6;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<size_t>(i)];
        } else {  // 9999999.5 -> 1000000 and one more power of ten
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent > -5 && exponent < 7) {
        if (exponent >= 0) {
            const size_t intDigits = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        } else {
            out += "0.";
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int e = std::abs(exponent);
        if (e < 10) out += '0';
        out += std::to_string(e);
    }
    return out;
}

std::optional<float> ParseGeneral(std::string_view text) {
    // Grammar: [+-] (digits [. [digits]] | . digits) [(e|E) [+-] digits]; nothing else, so
    // "nan", "inf", "1,5" and stray spaces are refused rather than half read.
    size_t i = 0;
    const size_t n = text.size();
    const auto isDigit = [&](size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t numberStart = i;
    // The decimal exponent of the leading nonzero digit plus the written exponent tells a
    // number too small for any float from one too large, whatever from_chars reports.
    size_t mantissaDigits = 0;
    long leading = 0;
    bool nonzeroSeen = false;
    while (isDigit(i)) {
        if (nonzeroSeen) ++leading;
        if (text[i] != '0') nonzeroSeen = true;
        ++i, ++mantissaDigits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (isDigit(i)) {
            if (!nonzeroSeen) --leading;
            if (text[i] != '0') nonzeroSeen = true;
            ++i, ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
        if (!isDigit(i)) return std::nullopt;
        // Saturated: far beyond any float either way, and "1e-99999999999" cannot overflow.
        for (; isDigit(i); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000L);
        if (exponentNegative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    const bool belowOne = leading + exponent < 0;

    // from_chars takes no leading '+' and is independent of the C locale.
    std::string body(text.substr(numberStart));
    if (!body.empty() && body[0] == '.') body.insert(body.begin(), '0');
    float v = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Too large for a float is refused; too small (or subnormal) reads as the nearest
        // float, which is 0 below what even a double holds ("2e-324", "1e-400").
        if (!belowOne) return std::nullopt;
        double d = 0;
        auto r = std::from_chars(body.data(), body.data() + body.size(), d);
        v = r.ec == std::errc() ? static_cast<float>(d) : 0.f;
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

}  // namespace engine
