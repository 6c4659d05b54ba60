/*
 * Lays out and rasterizes a string, then turns the result into quads for the canvas. Settings are
 * gathered in pixels, layoutKey turns them into a string, and layout, raster and preferred sizes
 * are each cached under such a key, so asking every frame is cheap while nothing changes. Layout
 * coordinates are pixels running down from the top left, and LayoutToLocal and LocalToLayout
 * convert to and from the rectangle's units for drawing, carets and hit tests.
 */
#include "engine/ui/text.h"

#include <cmath>
#include <sstream>

#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf8.h"

namespace engine {

float Text::pixelsPerUnit() const {
    Canvas* c = canvas();
    float s = c ? c->scaleFactor() : 1.f;
    if (s <= 0) s = 1;
    // A text inside a scaled element is rendered at the size it shows at, in steps of an eighth
    // so that a pulsing button does not render its label again every frame.
    if (c) {
        float cs = c->rootCanvas()->transform()->lossyScale().y;
        float ts = transform()->lossyScale().y;
        if (cs > 0 && ts > 0) {
            // A relative scale of 1.3 becomes 10 / 8 = 1.25, so a canvas factor of 2 gives 2.5.
            // Scales below 1/16 round to 0 and are ignored by the next check.
            float rel = std::round(ts / cs * 8.f) / 8.f;
            if (rel > 0) s *= rel;
        }
    }
    return s;
}

TextSettings Text::settings() const {
    TextSettings s;
    float ppu = pixelsPerUnit();
    Rect r = rectTransform()->rect();
    s.family = font;
    s.fontFile = fontFile;
    s.language = language.empty() ? defaultLanguage : language;
    // At least one pixel, however small the font or scale: size 14 at 2.5 pixels per unit gives
    // 35.
    s.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * ppu)));
    s.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    s.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
    s.richText = supportRichText;
    s.alignment = alignment;
    s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    s.truncate = verticalOverflow == VerticalWrapMode::Truncate;
    s.width = r.width * ppu;
    s.height = r.height * ppu;
    s.lineSpacing = lineSpacing;
    s.unitScale = ppu;
    s.color = color;
    return s;
}

// A setting that affects layout must be part of this key, or a change to it would leave the old
// layout in use. The colour is left out, so fading it does not lay the text out again.
std::string Text::layoutKey(const TextSettings& s) const {
    std::ostringstream k;
    k << text << '\x1f' << s.family << '|' << s.fontFile << '|' << s.language << '|' << s.pixelSize
      << '|' << s.bold << s.italic << s.richText << s.wrap << s.truncate << '|'
      << static_cast<int>(s.alignment) << '|' << s.width << 'x' << s.height << '|' << s.lineSpacing;
    return k.str();
}

// The reference is to the cache, whose content is replaced when a later call finds a changed key.
const TextLayout& Text::layout() const {
    TextSettings s = settings();
    std::string key = layoutKey(s);
    if (key != layoutKey_) {
        layout_ = LayoutText(text, s);
        layoutKey_ = std::move(key);
    }
    return layout_;
}

const RenderedText& Text::rendered() const {
    const TextLayout& L = layout();
    // This relies on the layout() call above having brought layoutKey_ up to date.
    if (renderKey_ != layoutKey_) {
        rendered_ = RasterizeText(L, settings());
        renderKey_ = layoutKey_;
    }
    return rendered_;
}

float Text::preferredWidth() const {
    // Layout groups ask every frame: measure again only when the text or its style changed.
    TextSettings s = settings();
    // With wrapping off and the sizes zeroed, the key no longer depends on the rectangle, so
    // resizing it causes no new measurement.
    s.wrap = false;
    s.truncate = false;
    s.height = 0;
    s.width = 0;
    std::string key = layoutKey(s);
    if (key != prefWidthKey_) {
        prefWidth_ = LayoutText(text, s).contentWidth / s.unitScale;
        prefWidthKey_ = std::move(key);
    }
    return prefWidth_;
}

float Text::preferredHeight() const {
    TextSettings s = settings();
    // Width and wrapping stay, unlike in preferredWidth, because they decide how many lines there
    // are.
    s.truncate = false;
    s.height = 0;
    std::string key = layoutKey(s);
    if (key != prefHeightKey_) {
        prefHeight_ = LayoutText(text, s).contentHeight / s.unitScale;
        prefHeightKey_ = std::move(key);
    }
    return prefHeight_;
}

// Flips y, as local y runs upward. With 2 pixels per unit, a left edge of -50, a top of 20 and no
// contentOffset, pixel (10, 10) becomes (-45, 15).
Vector2 Text::LayoutToLocal(Vector2 px) const {
    Rect r = rectTransform()->rect();
    float ppu = pixelsPerUnit();
    return {r.xMin() + px.x / ppu + contentOffset.x, r.yMax() - px.y / ppu + contentOffset.y};
}

// The exact inverse of LayoutToLocal; the two must change together, or clicks and carets would
// miss the drawn text.
Vector2 Text::LocalToLayout(Vector2 local) const {
    Rect r = rectTransform()->rect();
    float ppu = pixelsPerUnit();
    return {(local.x - contentOffset.x - r.xMin()) * ppu,
            (r.yMax() - (local.y - contentOffset.y)) * ppu};
}

int Text::FindIntersectingWord(Vector2 screen) const {
    Vector2 p = LocalToLayout(rectTransform()->ScreenToLocal(screen));
    return layout().WordAt(p.x, p.y);
}

std::string Text::GetWord(int index) const {
    const auto& w = layout().words;
    if (index < 0 || index >= static_cast<int>(w.size())) return {};
    return w[index].text;
}

Rect Text::CaretLocalRect(int index) const {
    Rect c = layout().CaretRect(index);
    float ppu = pixelsPerUnit();
    Vector2 topLeft = LayoutToLocal({c.x, c.y});
    float h = c.height / ppu;
    // A local rectangle starts at its bottom edge, so the height is taken off the top.
    return {topLeft.x, topLeft.y - h, c.width / ppu, h};
}

std::vector<Rect> Text::SelectionLocalRects(int from, int to) const {
    std::vector<Rect> out;
    float ppu = pixelsPerUnit();
    for (const Rect& r : layout().SelectionRects(from, to)) {
        Vector2 topLeft = LayoutToLocal({r.x, r.y});
        float h = r.height / ppu;
        out.push_back({topLeft.x, topLeft.y - h, r.width / ppu, h});
    }
    return out;
}

int Text::CharacterIndexAtLocal(Vector2 local) const {
    Vector2 p = LocalToLayout(local);
    return layout().IndexAt(p.x, p.y);
}

void Text::PopulateMesh(std::vector<UiQuad>& out) const {
    if (text.empty()) return;
    const RenderedText& rt = rendered();
    float ppu = pixelsPerUnit();
    for (const TextTile& tile : rt.tiles) {
        Vector2 tl = LayoutToLocal({tile.box.x, tile.box.y});
        Rect quad{tl.x, tl.y - tile.box.height / ppu, tile.box.width / ppu, tile.box.height / ppu};
        // The coverage takes its colour here, from the current text colour.
        UiQuad q = UiQuad::FromRect(quad, {0, 0, 1, 1}, color, tile.coverage);
        q.pixelSnap = true;
        out.push_back(q);
        if (tile.colored) {
            // White keeps the tile's own colours, and the text's alpha lets them fade along with
            // the rest.
            UiQuad c = UiQuad::FromRect(quad, {0, 0, 1, 1}, {1, 1, 1, color.a}, tile.colored);
            c.pixelSnap = true;
            out.push_back(c);
        }
    }
}

}  // namespace engine
