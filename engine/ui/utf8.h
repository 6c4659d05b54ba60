#pragma once
// UTF-8 helpers for the text widgets. Positions in texts (carets, selections, glyph indexes) are
// counted in code points, never in bytes, so a caret can never land inside a character.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

// Malformed bytes decode as U+FFFD one byte at a time, so outside text can never stall a loop.
std::u32string Decode(std::string_view s);
std::string Encode(std::u32string_view s);
void Append(std::string& out, char32_t cp);
size_t Length(std::string_view s);  // code points
// Byte offset of code point index i (clamped to the end).
size_t ByteOffset(std::string_view s, size_t i);
// Code points [from, from + count) as UTF-8.
std::string Substr(std::string_view s, size_t from, size_t count = std::string::npos);

bool IsSpace(char32_t c);
// Han, Kana, Hangul syllables and CJK punctuation: a line may break before or after any of them.
bool IsCjk(char32_t c);
// Letters and digits of any script (what makes up a word for hit-testing).
bool IsWordChar(char32_t c);

}  // namespace engine::utf8
