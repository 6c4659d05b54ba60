/*
 * Turns UTF-8 text with optional tags into positioned glyphs, lines and words, and then into
 * textures. LayoutText decodes the text, drops its tags through ParseRichText, measures the
 * characters one by one, breaks them into lines and aligns those in the box. The caret, selection
 * and hit-test methods just read that result. RasterizeText draws the same glyphs at the stored
 * positions, but looks the font chains up again, so it must get the settings the layout was made
 * with, or the stored face indexes would point at other fonts. One glyph index addresses the
 * glyphs, the plain text and the ranges of lines and words.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

#include "engine/core/log.h"
#include "engine/ui/font_library.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {

// Text wider than this is clipped at its right edge, while tall text is cut into bands of
// kTileHeight rows, at most 65536 / 2048 = 32 of them.
constexpr int kMaxTextureWidth = 4096;
constexpr int kMaxTextHeight = 65536;
constexpr int kTileHeight = 2048;

// Compares exactly, so the caller lowers the case first. An unknown name leaves out untouched.
bool namedColor(std::string_view n, Color& out) {
    struct Named {
        const char* name;
        Color c;
    };
    static const Named kNames[] = {
        {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"aqua", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
        {"fuchsia", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"orange", {1, 0.65f, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}},
        {"brown", {0.65f, 0.16f, 0.16f, 1}},
        {"navy", {0, 0, 0.5f, 1}},
        {"teal", {0, 0.5f, 0.5f, 1}},
        {"olive", {0.5f, 0.5f, 0, 1}},
        {"maroon", {0.5f, 0, 0, 1}},
        {"silver", {0.75f, 0.75f, 0.75f, 1}},
    };
    for (const auto& k : kNames)
        if (n == k.name) {
            out = k.c;
            return true;
        }
    return false;
}

// Takes v by value because it strips a matching pair of quotes and lowers the case in place: "Red"
// with its quotes becomes red and gives {1, 0, 0, 1}. An empty value fails, which leaves the tag
// visible in the text.
bool parseColor(std::string v, Color& out) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') return Color::TryParseHtml(v.c_str(), out);
    // std::tolower is undefined for negative values, so the bytes of non-ASCII text go in as
    // unsigned char.
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    return namedColor(v, out);
}

enum class TagKind { Bold, Italic, Color, Size, NoBreak };

// The whole style in force before a tag opened. Closing the tag puts all of it back, so a size of
// 30 nested in a size of 20 returns to 20, not to the default.
struct OpenTag {
    TagKind kind;
    bool prevBold, prevItalic, prevColored;
    Color prevColor;
    float prevSize;
    bool prevNoBreak;
};

// Characters that must not begin a line. canBreakBefore asks this only when one of the two
// neighbours is CJK; after a space the break is decided earlier.
bool noLineStart(char32_t c) {
    static const std::u32string_view k =
        U"、。，．,.!?！？)]}）」』】〕〉》ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ・：；:;";
    return k.find(c) != std::u32string_view::npos;
}
// Opening brackets and quotes, which would be cut off from what they enclose if they ended a line.
bool noLineEnd(char32_t c) {
    static const std::u32string_view k = U"([{（「『【〔〈《";
    return k.find(c) != std::u32string_view::npos;
}

}  // namespace

std::vector<StyledChar> ParseRichText(const std::u32string& text, bool richText, float baseSize) {
    std::vector<StyledChar> out;
    out.reserve(text.size());
    bool bold = false, italic = false, colored = false, noBreak = false;
    Color color = Color::white();
    float size = 1;
    std::vector<OpenTag> stack;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (richText && c == '<') {
            size_t close = text.find('>', i + 1);
            // The limit allows at most 63 characters between the brackets. A '<' whose '>' is
            // further away, or absent, is ordinary text.
            if (close != std::u32string::npos && close - i <= 64) {
                std::string tag =
                    utf8::Encode(std::u32string_view(text).substr(i + 1, close - i - 1));
                bool handled = true;
                auto push = [&](TagKind k) {
                    stack.push_back({k, bold, italic, colored, color, size, noBreak});
                };
                // Succeeds only for the innermost open tag. After bold then italic, an end-bold
                // tag fails here and is kept as text, and both styles stay on.
                auto pop = [&](TagKind k) {
                    if (stack.empty() || stack.back().kind != k) return false;
                    const OpenTag& t = stack.back();
                    bold = t.prevBold;
                    italic = t.prevItalic;
                    colored = t.prevColored;
                    color = t.prevColor;
                    size = t.prevSize;
                    noBreak = t.prevNoBreak;
                    stack.pop_back();
                    return true;
                };
                Color parsed;
                if (tag == "b") {
                    push(TagKind::Bold);
                    bold = true;
                } else if (tag == "i") {
                    push(TagKind::Italic);
                    italic = true;
                } else if (tag.rfind("color=", 0) == 0 && parseColor(tag.substr(6), parsed)) {
                    push(TagKind::Color);
                    colored = true;
                    color = parsed;
                } else if (tag.rfind("size=", 0) == 0 && baseSize > 0) {
                    char* end = nullptr;
                    std::string num = tag.substr(5);
                    float v = std::strtof(num.c_str(), &end);
                    // strtof stops at the first character it cannot read, so end must have reached
                    // the terminator: "28" passes and "28px" does not. Zero, negative sizes and
                    // sizes from 1000 up are refused too.
                    if (end && *end == 0 && !num.empty() && v > 0 && v < 1000) {
                        push(TagKind::Size);
                        // Replaces the outer factor instead of multiplying it: with a base size of
                        // 14, size=28 gives 2 at any nesting depth.
                        size = v / baseSize;
                    } else {
                        handled = false;
                    }
                } else if (tag == "nobr") {
                    push(TagKind::NoBreak);
                    noBreak = true;
                } else if (tag == "/nobr") {
                    handled = pop(TagKind::NoBreak);
                } else if (tag == "/b") {
                    handled = pop(TagKind::Bold);
                } else if (tag == "/i") {
                    handled = pop(TagKind::Italic);
                } else if (tag == "/color") {
                    handled = pop(TagKind::Color);
                } else if (tag == "/size") {
                    handled = pop(TagKind::Size);
                } else {
                    handled = false;
                }
                if (handled) {
                    // Moves to the '>' and lets the loop step past it, so a handled tag adds no
                    // characters and indexes count shown text.
                    i = close;
                    continue;
                }
            }
        }
        // A tag that was not handled adds just its '<' here, and the scan goes on with the next
        // character. In "<<b>" the first bracket is shown and the second still opens bold.
        out.push_back({c, bold, italic, colored, color, size, noBreak});
    }
    return out;
}

std::string StripRichText(const std::string& s) {
    std::u32string out;
    // The size factors are thrown away, so any positive base size would do; with zero, size tags
    // would not be recognised and would stay in the text.
    for (const StyledChar& c : ParseRichText(utf8::Decode(s), true, 16)) out.push_back(c.cp);
    return utf8::Encode(out);
}

TextLayout LayoutText(const std::string& utf8Text, const TextSettings& s) {
    TextLayout L;
    // Without fonts the layout has no lines: carets get a zero height, IndexAt returns 0 and
    // RasterizeText returns no tiles.
    if (!FontLibrary::Available()) return L;
    L.fontsAvailable = true;
    float unit = s.unitScale > 0 ? s.unitScale : 1;
    // Tag sizes are in text units, so the base is converted back from pixels: 42 pixels at a scale
    // of 3 is a base of 14, and size=28 then becomes factor 2, or 84 pixels.
    auto styled = ParseRichText(utf8::Decode(utf8Text), s.richText, s.pixelSize / unit);
    const std::vector<FontFace>* chains[4] = {};
    auto chainFor = [&](bool b, bool i) -> const std::vector<FontFace>& {
        // Bit 0 is bold and bit 1 is italic, giving four slots that are filled on first use, so
        // the chain is not looked up for each character.
        int k = (b ? 1 : 0) | (i ? 2 : 0);
        if (!chains[k])
            chains[k] = s.fontFile.empty()
                            ? &FontLibrary::Chain(s.family, s.language, b, i)
                            : &FontLibrary::ChainForFile(s.fontFile, s.language, b, i);
        return *chains[k];
    };
    const auto& base = chainFor(s.bold, s.italic);
    // The base font gives empty lines their height. Without one the metrics are estimated from the
    // size: 20 pixels gives a line of 24 and an ascent of 16.
    Font* baseFont = base.empty() ? nullptr : FontLibrary::Open(base[0], s.pixelSize);
    float baseSkip =
        baseFont ? static_cast<float>(FontLibrary::LineSkip(*baseFont)) : s.pixelSize * 1.2f;
    float baseAscent =
        baseFont ? static_cast<float>(FontLibrary::Ascent(*baseFont)) : s.pixelSize * 0.8f;

    // Measure every character with the face that has its glyph.
    std::vector<float> skip(styled.size()), ascent(styled.size());
    Font* prevFont = nullptr;
    char32_t prevCp = 0;
    for (size_t i = 0; i < styled.size(); ++i) {
        const StyledChar& sc = styled[i];
        LaidGlyph g;
        g.cp = sc.cp;
        g.bold = s.bold || sc.bold;
        g.italic = s.italic || sc.italic;
        g.colored = sc.colored;
        g.noBreak = sc.noBreak;
        g.color = sc.color;
        // Rounding a tiny size factor could give 0, so the size is held at 1 pixel or more.
        g.pixelSize = std::max(1, static_cast<int>(std::lround(s.pixelSize * sc.size)));
        const auto& chain = chainFor(g.bold, g.italic);
        Font* font = nullptr;
        if (sc.cp != '\n' && !chain.empty()) {
            // A tab is looked up and measured as a space and then takes four times its advance.
            char32_t probe = sc.cp == '\t' ? U' ' : sc.cp;
            g.face = FontLibrary::FaceFor(chain, probe);
            if (g.face < 0) {
                // Control characters without a glyph are not reported as missing; RasterizeText
                // skips them as well.
                if (sc.cp >= 0x20) {
                    ++L.missingGlyphs;
                    // Once per character: a box on screen should be traceable to its cause.
                    static std::set<char32_t> reported;
                    if (reported.insert(sc.cp).second) {
                        char code[16];
                        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(sc.cp));
                        Log::Warning(std::string("Text: no installed font has a glyph for ") +
                                     code + " (language " +
                                     (s.language.empty() ? "any" : s.language) + ")");
                    }
                }
                // Falls back to the first face, so the character still gets a font, and with it
                // line metrics and an advance.
                g.face = 0;
            }
            font = FontLibrary::Open(chain[g.face], g.pixelSize);
        }
        if (font) {
            if (auto m = FontLibrary::Metrics(*font, sc.cp == '\t' ? U' ' : sc.cp))
                g.advance = static_cast<float>(m->advance) * (sc.cp == '\t' ? 4.f : 1.f);
            // Kerning moves this glyph, so it belongs to the advance of the one before.
            if (font == prevFont && prevCp && !L.glyphs.empty())
                L.glyphs.back().advance +=
                    static_cast<float>(FontLibrary::Kerning(*font, prevCp, sc.cp));
            skip[i] = static_cast<float>(FontLibrary::LineSkip(*font));
            ascent[i] = static_cast<float>(FontLibrary::Ascent(*font));
        } else {
            skip[i] = baseSkip;
            ascent[i] = baseAscent;
        }
        // A newline leaves font null, so the first character after it is not kerned against the
        // line before.
        prevFont = font;
        prevCp = sc.cp;
        L.glyphs.push_back(g);
        L.plain.push_back(sc.cp);
    }

    // Break into lines: at newlines, and where the next character would cross the width, at the
    // last break opportunity (after a space, around CJK characters) or, in a single word wider
    // than the box, before that character.
    const int n = static_cast<int>(L.glyphs.size());
    // The width of the <nobr> run each glyph belongs to: a run wider than the box breaks as
    // ordinary text does, or it would be cut inside a word.
    std::vector<float> runWidth(static_cast<size_t>(n), 0);
    for (int i = 0; i < n;) {
        if (!L.glyphs[i].noBreak) {
            ++i;
            continue;
        }
        int j = i;
        float w = 0;
        for (; j < n && L.glyphs[j].noBreak; ++j) w += L.glyphs[j].advance;
        // The whole run gets the total, so canBreakBefore can judge it from any glyph in it. Two
        // nobr tags with nothing between them count as one run, since only the flags are compared.
        for (int k = i; k < j; ++k) runWidth[static_cast<size_t>(k)] = w;
        i = j;
    }
    // Needs i >= 1, because it looks at the glyph before; the caller ensures this by testing i >
    // start first.
    auto canBreakBefore = [&](int i) {
        char32_t a = L.glyphs[i - 1].cp, b = L.glyphs[i].cp;
        // A no-break space ("5\u00A0монет") holds its neighbours on one line, and so does a
        // <nobr> run (a title inside a Japanese sentence).
        if (a == 0xA0 || b == 0xA0) return false;
        if (L.glyphs[i - 1].noBreak && L.glyphs[i].noBreak &&
            (s.width <= 0 || runWidth[static_cast<size_t>(i)] <= s.width))
            return false;
        // Among several spaces the break comes after the last one, so they stay at the end of the
        // upper line and do not indent the next.
        if (utf8::IsSpace(a)) return !utf8::IsSpace(b);
        return (utf8::IsCjk(a) || utf8::IsCjk(b)) && !noLineStart(b) && !noLineEnd(a) &&
               !utf8::IsSpace(b);
    };
    std::vector<std::pair<int, int>> ranges;
    int start = 0, lastBreak = -1;
    float x = 0;
    for (int i = 0; i < n; ++i) {
        const LaidGlyph& g = L.glyphs[i];
        if (g.cp == '\n') {
            // The newline belongs to the line it ends. A text that ends in one therefore gets a
            // further empty line from the push after the loop, where the caret can stand.
            ranges.push_back({start, i + 1});
            start = i + 1;
            x = 0;
            lastBreak = -1;
            continue;
        }
        if (i > start && canBreakBefore(i)) lastBreak = i;
        // Spaces do not trigger a wrap but hang over the edge. The small tolerance keeps a line
        // that exactly fills the box from wrapping through float rounding.
        if (s.wrap && s.width > 0 && i > start && !utf8::IsSpace(g.cp) &&
            x + g.advance > s.width + 0.01f) {
            // With advances of 10 and a width of 40, "ab cd" reaches 'd' at x = 40; 50 is too
            // wide, so the line ends at the last break, 3. 'c' moves down and x restarts at its
            // advance, 10.
            int b = lastBreak > start ? lastBreak : i;
            ranges.push_back({start, b});
            start = b;
            x = 0;
            for (int k = b; k < i; ++k) x += L.glyphs[k].advance;
            lastBreak = -1;
        }
        x += g.advance;
    }
    // Runs for empty text too, so the layout then still has one line of the base height.
    ranges.push_back({start, n});

    Vector2 frac = AnchorFractions(s.alignment);
    float y = 0;
    for (auto [a, b] : ranges) {
        TextLine line;
        line.first = a;
        line.count = b - a;
        line.height = 0;
        line.ascent = 0;
        for (int i = a; i < b; ++i) {
            if (L.glyphs[i].cp == '\n') continue;
            line.height = std::max(line.height, skip[i]);
            line.ascent = std::max(line.ascent, ascent[i]);
        }
        // A line that holds nothing but its newline, or nothing at all, has no font of its own to
        // measure.
        if (line.height <= 0) {
            line.height = baseSkip;
            line.ascent = baseAscent;
        }
        // Scales the height but not the ascent, so extra spacing goes below the baseline.
        line.height *= s.lineSpacing > 0 ? s.lineSpacing : 1;
        int visEnd = b;
        while (visEnd > a && utf8::IsSpace(L.glyphs[visEnd - 1].cp)) --visEnd;
        // Trailing spaces are left out of the width, or centred and right-aligned lines would look
        // shifted to the left.
        float w = 0;
        for (int i = a; i < visEnd; ++i) w += L.glyphs[i].advance;
        line.width = w;
        line.top = y;
        // The first line always shows; later ones only while they fit the box.
        if (s.truncate && s.height > 0 && !L.lines.empty() && y + line.height > s.height + 0.5f)
            break;
        y += line.height;
        L.lines.push_back(line);
    }
    // Counts kept lines only. In a box 40 high with lines of 18, the third would reach 54 and is
    // dropped, so this is 36; the glyphs of dropped lines keep line = -1.
    L.contentHeight = y;
    // Negative when the text is taller than the box: 54 pixels in a box of 40 with a fraction of
    // 0.5 starts at -7 and overflows equally at both ends.
    float yOff = (s.height - y) * frac.y;
    for (size_t li = 0; li < L.lines.size(); ++li) {
        TextLine& line = L.lines[li];
        line.top += yOff;
        line.x = (s.width - line.width) * frac.x;
        L.contentWidth = std::max(L.contentWidth, line.width);
        float px = line.x;
        // Covers the trailing spaces and the newline as well, so carets can be placed there
        // although line.width leaves them out.
        for (int i = line.first; i < line.first + line.count; ++i) {
            L.glyphs[i].x = px;
            L.glyphs[i].line = static_cast<int>(li);
            px += L.glyphs[i].advance;
        }
    }

    // Words: runs of letters and digits among the shown characters.
    for (int i = 0; i < n;) {
        if (L.glyphs[i].line < 0 || !utf8::IsWordChar(L.glyphs[i].cp)) {
            ++i;
            continue;
        }
        TextWord w;
        w.first = i;
        std::u32string word;
        while (i < n && L.glyphs[i].line >= 0 && utf8::IsWordChar(L.glyphs[i].cp)) {
            const LaidGlyph& g = L.glyphs[i];
            const TextLine& line = L.lines[g.line];
            // A word broken across lines gets a new box on each line. Boxes being non-empty means
            // i - 1 is inside this word, so the index is valid.
            if (w.boxes.empty() || L.glyphs[i - 1].line != g.line) {
                w.boxes.push_back({g.x, line.top, g.advance, line.height});
            } else {
                w.boxes.back().width = g.x + g.advance - w.boxes.back().x;
            }
            word.push_back(g.cp);
            ++i;
        }
        w.last = i - 1;
        w.text = utf8::Encode(word);
        L.words.push_back(std::move(w));
    }
    return L;
}

Rect TextLayout::CaretRect(int index) const {
    if (lines.empty()) return {0, 0, 1, 0};
    const int n = static_cast<int>(glyphs.size());
    // Out-of-range indexes are accepted: negative ones go to the start and large ones to the end.
    index = std::clamp(index, 0, n);
    if (index < n && glyphs[index].line >= 0) {
        const TextLine& l = lines[glyphs[index].line];
        return {glyphs[index].x, l.top, 1, l.height};
    }
    // Past the last shown character: the end of the last shown line.
    const TextLine& l = lines.back();
    float xEnd = l.x;
    // Skips the newline, and an empty last line leaves xEnd at the line's own left edge, which
    // already follows the alignment.
    for (int i = l.first; i < l.first + l.count; ++i)
        if (glyphs[i].cp != '\n') xEnd = glyphs[i].x + glyphs[i].advance;
    return {xEnd, l.top, 1, l.height};
}

std::vector<Rect> TextLayout::SelectionRects(int from, int to) const {
    std::vector<Rect> out;
    const int n = static_cast<int>(glyphs.size());
    from = std::clamp(from, 0, n);
    to = std::clamp(to, 0, n);
    // The two ends may come in either order, as when a selection is dragged backwards.
    if (from > to) std::swap(from, to);
    int line = -1;
    float x0 = 0, x1 = 0;
    // Emits the box gathered so far, at least 1 pixel wide. It runs whenever the line changes and
    // once after the loop for the last line; line < 0 means nothing was gathered.
    auto flush = [&] {
        if (line < 0) return;
        const TextLine& l = lines[line];
        out.push_back({x0, l.top, std::max(1.f, x1 - x0), l.height});
    };
    for (int i = from; i < to; ++i) {
        const LaidGlyph& g = glyphs[i];
        if (g.line < 0) continue;
        if (g.line != line) {
            flush();
            line = g.line;
            x0 = x1 = g.x;
        }
        // A line break has no ink: it shows as a quarter of the line's height.
        float w = g.cp == '\n' ? lines[line].height * 0.25f : g.advance;
        x1 = std::max(x1, g.x + w);
    }
    flush();
    return out;
}

// A point above the text falls on the first line and one below it on the last. On that line the
// nearest boundary wins, and a tie keeps the earlier one.
int TextLayout::IndexAt(float x, float y) const {
    if (lines.empty()) return 0;
    size_t li = 0;
    while (li + 1 < lines.size() && y >= lines[li].top + lines[li].height) ++li;
    const TextLine& l = lines[li];
    int best = l.first;
    float bestD = std::abs(x - l.x);
    for (int i = l.first; i < l.first + l.count; ++i) {
        // Stops before the newline, so a click far to the right gives the index in front of it and
        // the caret stays on this line.
        if (glyphs[i].cp == '\n') break;
        float edge = glyphs[i].x + glyphs[i].advance;
        float d = std::abs(x - edge);
        if (d < bestD) {
            bestD = d;
            best = i + 1;
        }
    }
    return best;
}

// Box edges count as inside; where two boxes touch, the word that comes first wins.
int TextLayout::WordAt(float x, float y) const {
    for (size_t i = 0; i < words.size(); ++i)
        for (const Rect& r : words[i].boxes)
            if (x >= r.xMin() && x <= r.xMax() && y >= r.yMin() && y <= r.yMax())
                return static_cast<int>(i);
    return -1;
}

RenderedText RasterizeText(const TextLayout& L, const TextSettings& s) {
    RenderedText out;
    if (!L.fontsAvailable || L.lines.empty()) return out;
    float minX = 1e9f, maxX = -1e9f;
    for (const TextLine& l : L.lines) {
        if (l.width <= 0) continue;
        minX = std::min(minX, l.x);
        maxX = std::max(maxX, l.x + l.width);
    }
    // Still at the starting values when no line has visible width, so a text of spaces gives no
    // tiles.
    if (maxX <= minX) return out;
    // Room for italic overhang and bold smear on both sides.
    const int pad = 2 + s.pixelSize / 6;
    float top = L.lines.front().top;
    float bottom = L.lines.back().top + L.lines.back().height;
    int w = std::min(kMaxTextureWidth, static_cast<int>(std::ceil(maxX - minX)) + 2 * pad);
    int h = std::min(kMaxTextHeight, static_cast<int>(std::ceil(bottom - top)) + 2 * pad);
    if (w <= 0 || h <= 0) return out;
    // Rounded down to whole pixels, so that ox and oy place the bitmap on the pixel grid of the
    // box.
    float ox = std::floor(minX) - pad, oy = std::floor(top) - pad;

    // Top row first while drawing; flipped into the texture's bottom-first order at the end.
    std::vector<uint8_t> cov(static_cast<size_t>(w) * h, 0);
    std::vector<Color32> tint;
    bool anyColored = false;
    // Looks at shown glyphs only, the same ones drawn below, so tint is allocated whenever a
    // coloured glyph is written to it.
    for (const LaidGlyph& g : L.glyphs) anyColored = anyColored || (g.colored && g.line >= 0);
    if (anyColored) tint.assign(static_cast<size_t>(w) * h, Color32{0, 0, 0, 0});

    // Glyph by glyph, each at the pen position the layout gave it: the layout's carets and
    // word boxes then match the pixels exactly (a whole-run render would kern on its own).
    GlyphBitmap glyph;
    for (const TextLine& line : L.lines) {
        for (int i = line.first; i < line.first + line.count; ++i) {
            const LaidGlyph& g = L.glyphs[i];
            if (utf8::IsSpace(g.cp) || g.cp < 0x20 || g.face < 0) continue;
            const auto& chain =
                s.fontFile.empty()
                    ? FontLibrary::Chain(s.family, s.language, g.bold, g.italic)
                    : FontLibrary::ChainForFile(s.fontFile, s.language, g.bold, g.italic);
            Font* font = g.face < static_cast<int>(chain.size())
                             ? FontLibrary::Open(chain[g.face], g.pixelSize)
                             : nullptr;
            if (!font || !FontLibrary::RenderGlyph(*font, g.cp, glyph)) continue;
            // The bitmap starts at the leftmost ink when the glyph reaches left of its pen.
            const auto m = FontLibrary::Metrics(*font, g.cp);
            // Shifts left by the overhang, if any: a minX of -3 draws 3 pixels left of the pen,
            // while a positive one adds nothing.
            int dx = static_cast<int>(std::lround(g.x - ox)) + std::min(0, m ? m->minX : 0);
            // Puts fonts of different sizes on one baseline: in a line with an ascent of 40, a
            // font with an ascent of 20 starts 20 pixels below the line's top.
            int dy = static_cast<int>(
                std::lround(line.top + line.ascent - FontLibrary::Ascent(*font) - oy));
            Color32 tc = g.color.ToColor32();
            for (int sy = 0; sy < glyph.height; ++sy) {
                int ty = dy + sy;
                if (ty < 0 || ty >= h) continue;
                const uint8_t* row = glyph.alpha.data() + static_cast<size_t>(sy) * glyph.width;
                for (int sx = 0; sx < glyph.width; ++sx) {
                    int tx = dx + sx;
                    if (tx < 0 || tx >= w) continue;
                    uint8_t a = row[sx];
                    if (!a) continue;
                    size_t k = static_cast<size_t>(ty) * w + tx;
                    // Blends over what is there instead of adding, so overlapping glyphs cannot
                    // pass 255: 128 over 128 gives 128 + 63 = 191.
                    cov[k] = static_cast<uint8_t>(a + cov[k] * (255 - a) / 255);
                    if (g.colored) {
                        Color32& t = tint[k];
                        // The newest glyph's colour replaces the old one while the alpha builds
                        // up, scaled by the tag's own alpha: 200 at a tag alpha of 128 gives 100.
                        t = {tc.r, tc.g, tc.b,
                             static_cast<uint8_t>(a * tc.a / 255 + t.a * (255 - a) / 255)};
                    }
                }
            }
        }
    }

    // Long texts (a whole policy at phone resolution) are taller than one texture may be:
    // cut them into bands.
    for (int y0 = 0; y0 < h; y0 += kTileHeight) {
        int th = std::min(kTileHeight, h - y0);
        TextTile tile;
        tile.coverage = std::make_shared<Texture2D>(w, th);
        tile.coverage->filterMode = FilterMode::Bilinear;
        auto& px = tile.coverage->pixels32();
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<size_t>(th - 1 - y) * w + x] = {
                    255, 255, 255, cov[static_cast<size_t>(y0 + y) * w + x]};
        tile.coverage->Apply();
        if (anyColored) {
            tile.colored = std::make_shared<Texture2D>(w, th);
            auto& cp = tile.colored->pixels32();
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < w; ++x)
                    cp[static_cast<size_t>(th - 1 - y) * w + x] =
                        tint[static_cast<size_t>(y0 + y) * w + x];
            tile.colored->Apply();
        }
        tile.box = {ox, oy + y0, static_cast<float>(w), static_cast<float>(th)};
        out.tiles.push_back(std::move(tile));
    }
    // front() is valid because h > 0 was checked above, so the loop made at least one tile.
    out.coverage = out.tiles.front().coverage;
    out.colored = out.tiles.front().colored;
    out.box = {ox, oy, static_cast<float>(w), static_cast<float>(h)};
    return out;
}

}  // namespace engine
