#pragma once
// A text element: UTF-8 text in a font chosen for its language, laid out in the element's
// rectangle and drawn from a texture that is rendered again only when something that changes
// its pixels changes (text, font, size, style, wrapping width, the canvas' scale).
//
// Sizes are canvas units; the glyphs are rasterised at the canvas' pixel scale so they stay
// sharp on a 400 dpi phone. The colour tints the glyphs; <color> runs keep their own colour.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_types.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

class Text : public Graphic, public LayoutSource {
  public:
    Text() { raycastTarget = false; }

    std::string text;
    std::string font;      // font family ("" = the sans-serif of the language)
    std::string fontFile;  // an explicit font file, tried before the language's faces
    std::string language;  // "en", "ru", "ko", "ja"; "" = defaultLanguage
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool supportRichText = true;
    float lineSpacing = 1;
    // Shifts the drawn text inside its rectangle (canvas units): a single-line input field
    // scrolls its text this way to keep the caret in view.
    Vector2 contentOffset;

    // The interface language (the shell sets it from the "Language" preference).
    static inline std::string defaultLanguage = "en";

    // Layout of the current text in pixels (origin at the rectangle's top-left, y down).
    const TextLayout& layout() const;
    float pixelsPerUnit() const;             // canvas scale the glyphs are rendered at
    float preferredWidth() const override;   // canvas units, one unwrapped line per paragraph
    float preferredHeight() const override;  // canvas units, wrapped to the current width
    int lineCount() const { return static_cast<int>(layout().lines.size()); }

    // Word hit-testing: the index of the word under a screen point (-1: none) and its text.
    int FindIntersectingWord(Vector2 screen) const;
    std::string GetWord(int index) const;
    std::string WordAt(Vector2 screen) const { return GetWord(FindIntersectingWord(screen)); }

    // Local (rectangle) coordinates of the caret before character index (code points of the
    // shown text), and the character boundary nearest a local point.
    Rect CaretLocalRect(int index) const;
    // Local rectangles covering the characters [from, to), one per line (a selection).
    std::vector<Rect> SelectionLocalRects(int from, int to) const;
    int CharacterIndexAtLocal(Vector2 local) const;
    Vector2 LayoutToLocal(Vector2 px) const;
    Vector2 LocalToLayout(Vector2 local) const;

    // The texture the text is drawn from (rendered on demand); tests read its pixels.
    const RenderedText& rendered() const;

  protected:
    void PopulateMesh(std::vector<UiQuad>& out) const override;

  private:
    TextSettings settings() const;
    std::string layoutKey(const TextSettings& s) const;
    mutable std::string layoutKey_;
    mutable TextLayout layout_;
    mutable std::string renderKey_;
    mutable RenderedText rendered_;
    mutable std::string prefWidthKey_, prefHeightKey_;
    mutable float prefWidth_ = 0, prefHeight_ = 0;
};

}  // namespace engine
