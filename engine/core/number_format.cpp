#include "engine/core/number_format.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

std::string FormatGeneral(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.f) return "0";  // negative zero too

    // Every float has a finite decimal expansion; glibc prints it exactly with enough digits.
    // Rounding it to 7 significant digits ourselves gives ties away from zero (1.0078125 reads
    // "1.007813"), as the game's original number formatting did, where printf would round
    // ties to even.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.120e", static_cast<double>(value));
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
    size_t mantissaDigits = 0;
    while (isDigit(i)) ++i, ++mantissaDigits;
    if (i < n && text[i] == '.') {
        ++i;
        while (isDigit(i)) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (!isDigit(i)) return std::nullopt;
        while (isDigit(i)) ++i;
    }
    if (i != n) return std::nullopt;

    // from_chars takes no leading '+' and is independent of the C locale.
    std::string body(text.substr(numberStart));
    if (!body.empty() && body[0] == '.') body.insert(body.begin(), '0');
    float v = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec == std::errc::result_out_of_range) {
        double d = 0;
        auto r = std::from_chars(body.data(), body.data() + body.size(), d);
        // Too large for a float is refused; too small (or subnormal) reads as the nearest float.
        if (r.ec != std::errc() || !(std::fabs(d) <= FLT_MAX)) return std::nullopt;
        v = static_cast<float>(d);
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

}  // namespace engine
