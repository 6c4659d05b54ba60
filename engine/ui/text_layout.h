#pragma once
// Lays out and rasterises a text: rich-text tags, fonts per character, line breaking, alignment,
// and the positions of every character and word (carets, the word under a point).
//
// Layout units are pixels with the origin at the top-left of the text's box and y down; the
// Text component converts them to its rectangle.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui_types.h"

namespace engine {

struct TextSettings {
    std::string family;    // "" = sans-serif
    std::string fontFile;  // explicit file; overrides family
    std::string language;  // picks the faces (see FontLibrary)
    int pixelSize = 16;
    bool bold = false;
    bool italic = false;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool truncate = true;  // drop lines that do not fit the height
    float width = 0;       // box in pixels
    float height = 0;
    float lineSpacing = 1;
    float unitScale = 1;  // pixels per text unit (a <size=N> is N units)
    Color color = Color::white();
};

struct LaidGlyph {
    char32_t cp = 0;
    float x = 0;  // left edge, pixels from the box's left
    float advance = 0;
    int line = -1;  // -1: not shown (truncated)
    int face = -1;  // index into the face chain, -1: no face has it
    int pixelSize = 0;
    bool bold = false, italic = false;
    bool colored = false;  // from a <color> tag
    Color color;
    bool noBreak = false;  // inside <nobr>: no line break between two such glyphs
};

struct TextLine {
    float top = 0, height = 0, ascent = 0;
    float x = 0, width = 0;  // left edge and width of the visible characters
    int first = 0, count = 0;
};

struct TextWord {
    int first = 0, last = 0;  // glyph indexes, inclusive
    std::string text;
    std::vector<Rect> boxes;  // one per line the word covers (pixels, y down)
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;  // the text without its tags
    std::vector<TextLine> lines;
    std::vector<TextWord> words;
    std::u32string plain;
    float contentWidth = 0;  // widest line
    float contentHeight = 0;
    int missingGlyphs = 0;  // characters no face could draw (shown as the first face's box)
    bool fontsAvailable = false;

    // Caret at glyph index i (0..glyphs.size()): left edge of glyph i, or the right edge of the
    // last one; with the line's top and height.
    Rect CaretRect(int index) const;
    // Boxes covering the characters [from, to), one per line they lie on (pixels, y down). A
    // line whose break is selected too gets a little room past its last character, so a
    // selected empty line still shows.
    std::vector<Rect> SelectionRects(int from, int to) const;
    // Glyph boundary closest to a point (pixels, y down).
    int IndexAt(float x, float y) const;
    // Word whose box contains the point, -1 for none.
    int WordAt(float x, float y) const;
};

// Tags: <b>..</b>, <i>..</i>, <color=#RRGGBB[AA]|name>..</color>, <size=N>..</size> (N in the
// text's own units), <nobr>..</nobr> (kept on one line while it fits one). A tag that is not one of
// these, or a closing tag that does not match the innermost open one, stays in the text as written;
// an unclosed tag lasts to the end.
struct StyledChar {
    char32_t cp;
    bool bold, italic, colored;
    Color color;
    float size;  // pixel size factor (from <size>), 1 without
    bool noBreak = false;
};
// baseSize: the text's own size in its units, to turn <size=N> into a factor.
std::vector<StyledChar> ParseRichText(const std::u32string& text, bool richText, float baseSize);
// The text with its tags removed (what a reader sees).
std::string StripRichText(const std::string& utf8);

TextLayout LayoutText(const std::string& utf8, const TextSettings& s);

struct TextTile {
    std::shared_ptr<Texture2D> coverage;  // every glyph in white
    std::shared_ptr<Texture2D> colored;   // only <color> runs, in their colours; may be null
    Rect box;                             // pixels, y down, relative to the text box
};
// A text's pixels, in bands of at most 2048 rows (a texture can only be so tall).
struct RenderedText {
    std::vector<TextTile> tiles;
    // The first band, and the box around all of them.
    std::shared_ptr<Texture2D> coverage;
    std::shared_ptr<Texture2D> colored;
    Rect box;
};
RenderedText RasterizeText(const TextLayout& layout, const TextSettings& s);

}  // namespace engine
