#pragma once
// Base64url without padding, as signed tokens carry their parts: the server only ever decodes
// it, so the tests and fuzz targets that build tokens share this one encoder.
#include <string>

namespace testsupport {

inline std::string Base64Url(const std::string& in) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buf = 0;
    int bits = 0;
    for (unsigned char c : in) {
        buf = (buf << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(buf >> bits) & 63]);
        }
    }
    if (bits > 0) out.push_back(kAlphabet[(buf << (6 - bits)) & 63]);
    return out;
}

}  // namespace testsupport
