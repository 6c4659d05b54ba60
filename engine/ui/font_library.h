#pragma once
// Fonts for the texts, found through fontconfig for the text's language, drawn with SDL2_ttf.
//
// A language gets a chain of faces in fontconfig's order of preference for it ("sans-serif"
// with lang=ko puts Noto Sans CJK KR first, lang=ru DejaVu Sans). Every character is drawn with
// the first face of the chain that really has a glyph for it (TTF_GlyphIsProvided32): DejaVu
// answers Hangul and Kana with empty boxes and no error, so asking fontconfig for a name is not
// enough. Bold and italic use the family's bold/italic faces when fontconfig finds them and the
// renderer's synthetic styles otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// An open face at one pixel size, owned by FontLibrary's cache: valid until the next Open or
// ClearCache, so hold one only while laying out or drawing one text. Opaque so the font
// renderer stays out of every header.
class Font;

// Pixel measures of one glyph, as the font renderer reports them (y up from the baseline).
struct GlyphMetrics {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    int advance = 0;
};

// The coverage of one rendered glyph: width x height alphas, top row first. Its left edge is
// the glyph's leftmost ink when that reaches left of the pen, else the pen; its top is the
// font's ascent above the baseline.
struct GlyphBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
};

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
    static Font* Open(const FontFace& face, int pixelSize);
    static int LineSkip(const Font& font);
    static int Ascent(const Font& font);
    // nullopt when the face cannot measure cp.
    static std::optional<GlyphMetrics> Metrics(const Font& font, char32_t cp);
    // The pen's extra move between prev and next (usually negative or 0).
    static int Kerning(const Font& font, char32_t prev, char32_t next);
    // Renders cp into out (reusing its buffer); false when the face renders nothing for it.
    static bool RenderGlyph(const Font& font, char32_t cp, GlyphBitmap& out);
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
