#pragma once
// The credits an Ogg Vorbis file carries in its comment header (ARTIST, LICENSE), read without
// decoding any audio, so "track add" can take a track's author and licence from the file itself.
#include <map>
#include <string>
#include <string_view>

namespace gs {

// True for well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF): the
// only text a JSON answer can carry.
bool validUtf8(std::string_view text);

// Upper-cased field names to values (fields that are not UTF-8, as the format demands, are left
// out); empty when the bytes hold no readable Vorbis comment header
// (not Ogg, another codec, cut short). Never reads past the bytes given.
std::map<std::string, std::string> vorbisComments(std::string_view bytes);

}  // namespace gs
