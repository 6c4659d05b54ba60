#pragma once
#include <string>
#include <string_view>

namespace engine {

// MD5 (RFC 1321) of the ASCII bytes of text, written as the 16 digest bytes in upper-case hex
// pairs joined by '-': 47 characters. text is UTF-8; each character outside ASCII (one '?' per
// character, not per byte) and each malformed byte becomes '?'.
std::string Md5Text(std::string_view text);
// Plain lower-case hex MD5 of raw bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace engine
