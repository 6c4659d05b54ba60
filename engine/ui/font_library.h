#pragma once
// Fonts for the texts, found through fontconfig for the text's language, drawn with SDL2_ttf.
//
// A language gets a chain of faces in fontconfig's order of preference for it ("sans-serif"
// with lang=ko puts Noto Sans CJK KR first, lang=ru DejaVu Sans). Every character is drawn with
// the first face of the chain that really has a glyph for it (TTF_GlyphIsProvided32): DejaVu
// answers Hangul and Kana with empty boxes and no error, so asking fontconfig for a name is not
// enough. Bold and italic use the family's bold/italic faces when fontconfig finds them and the
// renderer's synthetic styles otherwise.
#include <string>
#include <vector>

struct _TTF_Font;

namespace engine {

struct FontFace {
    std::string file;
    int index = 0;  // face inside a collection (.ttc)
    bool syntheticBold = false;
    bool syntheticItalic = false;
    std::string family;
};

class FontLibrary {
  public:
    // Faces to try, in order, for text of this family ("" = sans-serif) and language code
    // ("en", "ru", "ko", "ja"; "" = no preference). Cached; empty when no font is installed.
    static const std::vector<FontFace>& Chain(const std::string& family, const std::string& lang,
                                              bool bold, bool italic);
    // A chain made of one explicit font file (then the language's chain as fallback).
    static const std::vector<FontFace>& ChainForFile(const std::string& file,
                                                     const std::string& lang, bool bold,
                                                     bool italic);
    // An open font at a pixel size (cached; owned by the library). nullptr when it won't open.
    static _TTF_Font* Open(const FontFace& face, int pixelSize);
    // Index of the first face in chain that has a glyph for cp; -1 when none has.
    static int FaceFor(const std::vector<FontFace>& chain, char32_t cp);
    // The characters of a UTF-8 text that no face of the language's chain can draw (spaces and
    // control characters are not counted): empty means every character renders as a real glyph.
    static std::u32string MissingGlyphs(const std::string& utf8, const std::string& lang,
                                        const std::string& family = "");
    // Whether the font machinery started (SDL2_ttf and fontconfig).
    static bool Available();
    // Closes every cached font (the library reopens them on demand).
    static void ClearCache();
};

}  // namespace engine
