// Texts: real glyphs in the four interface languages, rich-text tags, wrapping and alignment,
// and the word under a point.
#include "engine/core/log.h"
#include "engine/ui/font_library.h"
#include "engine/ui/utf8.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

class UiTextTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        Screen::SetSize(1200, 800);
        canvas = MakeCanvas();
    }
    Text* MakeText(const std::string& s, Rect r, int size = 24) {
        GameObject* go = Box(canvas->transform(), "Text", r);
        auto* t = go->AddComponent<Text>();
        t->text = s;
        t->fontSize = size;
        return t;
    }
    // Pixels with ink inside a layout box (pixels, y down from the text's top-left).
    static int Ink(const Text& t, Rect box) {
        int n = 0;
        for (const TextTile& tile : t.rendered().tiles) {
            for (int y = static_cast<int>(box.y); y < static_cast<int>(box.yMax()); ++y)
                for (int x = static_cast<int>(box.x); x < static_cast<int>(box.xMax()); ++x) {
                    int tx = x - static_cast<int>(tile.box.x),
                        ty = y - static_cast<int>(tile.box.y);
                    if (tx < 0 || ty < 0 || tx >= tile.coverage->width() ||
                        ty >= tile.coverage->height())
                        continue;
                    if (tile.coverage->GetPixel32(tx, tile.coverage->height() - 1 - ty).a > 64) ++n;
                }
        }
        return n;
    }
    Canvas* canvas = nullptr;
};

struct Sample {
    const char* lang;
    const char* line;
};
const Sample kSamples[] = {
    {"en", "The quick brown fox jumps over the lazy dog: Privacy Policy, Terms of Use."},
    {"ru", "Съешь же ещё этих мягких французских булок, да выпей чаю. Политику конфиденциальности"},
    {"ko", "다람쥐 헌 쳇바퀴에 타고파. 개인 정보 보호 정책을 이용 약관"},
    {"ja", "いろはにほへと ちりぬるを。カタカナ、個人情報保護方針と利用規約"},
};

TEST_F(UiTextTest, EveryCharacterOfEachLanguageHasARealGlyph) {
    ASSERT_TRUE(FontLibrary::Available());
    for (const Sample& s : kSamples) {
        std::u32string missing = FontLibrary::MissingGlyphs(s.line, s.lang);
        EXPECT_TRUE(missing.empty()) << s.lang << ": no glyph for " << utf8::Encode(missing);
        // And they come out as ink where each character stands.
        Text* t = MakeText(s.line, {0, 0, 1200, 200}, 28);
        t->language = s.lang;
        const TextLayout& L = t->layout();
        EXPECT_EQ(L.missingGlyphs, 0) << s.lang;
        ASSERT_TRUE(t->rendered().coverage) << s.lang;
        for (const LaidGlyph& g : L.glyphs) {
            if (utf8::IsSpace(g.cp) || g.line < 0) continue;
            const TextLine& line = L.lines[g.line];
            Rect box{g.x, line.top, std::max(1.f, g.advance), line.height};
            EXPECT_GT(Ink(*t, box), 0)
                << s.lang << ": blank glyph for " << utf8::Encode(std::u32string(1, g.cp));
        }
    }
}

TEST_F(UiTextTest, DejaVuAloneWouldDrawHangulAsBoxesSoTheChainFallsBack) {
    // The Latin face of the English chain does not have Hangul or Kana; the chain finds a face
    // that does, so a Korean word in an English interface still shows.
    const auto& chain = FontLibrary::Chain("", "en", false, false);
    ASSERT_FALSE(chain.empty());
    EXPECT_GE(FontLibrary::FaceFor(chain, U'A'), 0);
    int hangul = FontLibrary::FaceFor(chain, U'개');
    EXPECT_GE(hangul, 0);
    EXPECT_NE(hangul, FontLibrary::FaceFor(chain, U'A'));
    // The privacy-policy title words of all four languages in one English line.
    EXPECT_TRUE(
        FontLibrary::MissingGlyphs(
            "PrivacyPolicyПолитикуконфиденциальности개인 정보 보호 정책을個人情報保護方針", "en")
            .empty());
}

TEST_F(UiTextTest, ACharacterNoFontHasIsCountedAndLoggedOnce) {
    LogCapture log;
    // A private-use code point of the last plane: no installed font draws it.
    Text* t = MakeText("ok \U0010FFFD \U0010FFFD", {0, 0, 400, 60});
    EXPECT_EQ(t->layout().missingGlyphs, 2);
    EXPECT_TRUE(log.Contains("U+10FFFD"));
    int lines = 0;
    for (const LogEntry& e : log.entries())
        lines += e.message.find("U+10FFFD") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(FontLibrary::MissingGlyphs("ok \U0010FFFD", "en"), std::u32string(1, U'\U0010FFFD'));
}

TEST_F(UiTextTest, RichTextTagsStyleTheirRunsAndUnknownTagsStay) {
    Text* t = MakeText("<b>Bold</b> and <color=#FF0000>red</color> <i>it</i> <x>, a</b>",
                       {0, 0, 1200, 100});
    const TextLayout& L = t->layout();
    EXPECT_EQ(utf8::Encode(L.plain), "Bold and red it <x>, a</b>");
    EXPECT_TRUE(L.glyphs[0].bold);
    EXPECT_FALSE(L.glyphs[5].bold);
    EXPECT_TRUE(L.glyphs[9].colored);
    EXPECT_EQ(L.glyphs[9].color, Color(1, 0, 0, 1));
    EXPECT_TRUE(L.glyphs[13].italic);
    ASSERT_TRUE(t->rendered().colored);
    bool red = false;
    for (const Color32& p : t->rendered().colored->GetPixels32())
        red = red || (p.r == 255 && p.g == 0 && p.a > 128);
    EXPECT_TRUE(red);
    t->supportRichText = false;
    EXPECT_EQ(utf8::Encode(t->layout().plain), t->text);
    EXPECT_EQ(StripRichText("<color=red><b>x</b></color>"), "x");
}

TEST_F(UiTextTest, WrappingKeepsLinesInsideTheBoxAndAlignmentPlacesThem) {
    Text* t = MakeText("Please read our Privacy Policy and Terms of Use before you continue",
                       {0, 0, 260, 400});
    const TextLayout& L = t->layout();
    EXPECT_GE(L.lines.size(), 3u);
    for (const TextLine& l : L.lines) EXPECT_LE(l.width, 260.5f);
    t->alignment = TextAnchor::MiddleCenter;
    for (const TextLine& l : t->layout().lines) EXPECT_NEAR(l.x + l.width / 2, 130, 0.5f);
    float top = t->layout().lines.front().top;
    float bottom = t->layout().lines.back().top + t->layout().lines.back().height;
    EXPECT_NEAR((top + bottom) / 2, 200, 0.5f);
    t->alignment = TextAnchor::MiddleLeft;
    for (const TextLine& l : t->layout().lines) EXPECT_NEAR(l.x, 0, 1e-3f);
    // A no-break space keeps a number with its word; an ordinary space would have broken there.
    for (bool nbsp : {false, true}) {
        std::string sp = nbsp ? "\u00A0" : " ";
        Text* r = MakeText("Осталось 150" + sp + "монет", {0, 0, 180, 400});
        r->language = "ru";
        const TextLayout& R = r->layout();
        ASSERT_EQ(R.lines.size(), 2u) << nbsp;
        EXPECT_EQ(R.glyphs[R.lines[1].first].cp, nbsp ? U'1' : U'м') << nbsp;
    }
    // Japanese has no spaces: it breaks between characters, never before 。 or after 「.
    Text* ja = MakeText("「個人情報保護方針」に同意のうえ、ご利用ください。ありがとうございます。",
                        {0, 0, 200, 400});
    ja->language = "ja";
    const TextLayout& J = ja->layout();
    EXPECT_GE(J.lines.size(), 3u);
    for (const TextLine& l : J.lines) {
        EXPECT_LE(l.width, 200.5f);
        char32_t first = J.glyphs[l.first].cp;
        EXPECT_NE(first, U'。');
        EXPECT_NE(first, U'、');
        EXPECT_NE(J.glyphs[l.first + l.count - 1].cp, U'「');
    }
    // A <nobr> run keeps a title whole on one line where Japanese would break inside it.
    int splitWithout = 0;
    for (float w = 150; w <= 420; w += 10) {
        SCOPED_TRACE(w);
        for (bool nobr : {false, true}) {
            const std::string title = nobr ? "<nobr>個人情報保護方針</nobr>" : "個人情報保護方針";
            Text* p =
                MakeText("プレイを始めるには、「" + title + "」をお読みください。", {0, 0, w, 400});
            p->language = "ja";
            const TextLayout& P = p->layout();
            const size_t from = P.plain.find(U'個');
            ASSERT_NE(from, std::u32string::npos);
            const int first = P.glyphs[from].line, last = P.glyphs[from + 7].line;
            // A title wider than a line still breaks; the brackets hold on to it.
            float titleWidth = 0;
            for (size_t k = from - 1; k <= from + 8; ++k) titleWidth += P.glyphs[k].advance;
            if (!nobr) {
                splitWithout += first != last;
            } else if (titleWidth <= w) {
                EXPECT_EQ(first, last) << "the title is split";
            }
        }
    }
    EXPECT_GT(splitWithout, 0) << "no width split the title: the case shows nothing";
    // Overflow keeps one line; the preferred width is that line's.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(t->layout().lines.size(), 1u);
    EXPECT_NEAR(t->preferredWidth(), t->layout().contentWidth, 0.5f);
    EXPECT_GT(t->preferredWidth(), 260);
}

TEST_F(UiTextTest, WordUnderAPointInAWrappedText) {
    // The privacy text's title words are found wherever the wrapping put them.
    Text* t =
        MakeText("By continuing you accept our Privacy Policy and the Terms of Use of this game.",
                 {100, 100, 300, 400}, 26);
    t->alignment = TextAnchor::UpperCenter;
    const TextLayout& L = t->layout();
    ASSERT_GE(L.lines.size(), 3u);
    std::vector<std::string> found;
    for (const TextWord& w : L.words) {
        for (const Rect& box : w.boxes) {
            Vector2 local = t->LayoutToLocal(box.center());
            Vector2 screen = RectTransform::Of(t->gameObject())->LocalToScreen(local);
            EXPECT_EQ(t->WordAt(screen), w.text);
        }
        found.push_back(w.text);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"By", "continuing", "you", "accept", "our",
                                               "Privacy", "Policy", "and", "the", "Terms", "of",
                                               "Use", "of", "this", "game"}));
    // "Terms" is on a later line than the first.
    int terms = -1;
    for (size_t i = 0; i < L.words.size(); ++i)
        if (L.words[i].text == "Terms") terms = static_cast<int>(i);
    ASSERT_GE(terms, 0);
    EXPECT_GT(L.glyphs[L.words[terms].first].line, 0);
    // Between words, above the text and outside the box there is no word.
    const TextWord& a = L.words[0];
    const TextWord& b = L.words[1];
    Vector2 gap =
        t->LayoutToLocal({(a.boxes[0].xMax() + b.boxes[0].xMin()) / 2, a.boxes[0].center().y});
    EXPECT_EQ(t->WordAt(RectTransform::Of(t->gameObject())->LocalToScreen(gap)), "");
    EXPECT_EQ(t->WordAt({50, 50}), "");
    EXPECT_EQ(t->FindIntersectingWord({1000, 700}), -1);

    // Japanese: the title between brackets is one word.
    Text* ja = MakeText("本アプリの「個人情報保護方針」をお読みください", {100, 500, 900, 100});
    ja->language = "ja";
    const TextLayout& J = ja->layout();
    const TextWord* title = nullptr;
    for (const TextWord& w : J.words)
        if (w.text == "個人情報保護方針") title = &w;
    ASSERT_NE(title, nullptr);
    Vector2 p = RectTransform::Of(ja->gameObject())
                    ->LocalToScreen(ja->LayoutToLocal(title->boxes[0].center()));
    EXPECT_EQ(ja->WordAt(p), "個人情報保護方針");
}

TEST_F(UiTextTest, PolicyTitleWordsAreFoundInEveryLanguageThroughTheirTags) {
    // The policy screen's texts mark their title words with colour and bold; a tap on any part
    // of a title must give back that word as written, with no tag in it.
    struct Case {
        const char* lang;
        const char* text;
        const char* word;
    } cases[] = {
        {"en",
         "Please read our <color=#4A90E2><b>Privacy Policy</b></color> and <color=#4A90E2>Terms of "
         "Use</color>.",
         "Terms"},
        {"ru",
         "Прочтите <color=#4A90E2>Политику конфиденциальности</color> и <color=#4A90E2>Условия "
         "использования</color>.",
         "конфиденциальности"},
        {"ko", "<color=#4A90E2>개인 정보 보호 정책을</color> 읽어 주세요. <b>이용 약관</b>",
         "정책을"},
        {"ja", "<color=#4A90E2>「利用規約」</color>と<b>「個人情報保護方針」</b>をお読みください",
         "利用規約"},
    };
    for (const Case& k : cases) {
        Text* t = MakeText(k.text, {100, 200, 420, 300}, 28);
        t->language = k.lang;
        const TextLayout& L = t->layout();
        const TextWord* hit = nullptr;
        for (const TextWord& w : L.words)
            if (w.text == k.word) hit = &w;
        ASSERT_NE(hit, nullptr) << k.lang;
        for (const Rect& box : hit->boxes) {
            Vector2 screen =
                RectTransform::Of(t->gameObject())
                    ->LocalToScreen(t->LayoutToLocal({box.xMin() + 2, box.center().y}));
            EXPECT_EQ(t->WordAt(screen), k.word) << k.lang;
        }
        for (const TextWord& w : L.words) EXPECT_EQ(w.text.find('<'), std::string::npos) << w.text;
        t->gameObject()->SetActive(false);
    }
}

TEST_F(UiTextTest, ALongTextIsCutIntoBandsWithNothingLost) {
    std::string lines;
    for (int i = 1; i <= 160; ++i) lines += "Line " + std::to_string(i) + "\n";
    Text* t = MakeText(lines, {0, 0, 400, 100}, 40);
    t->verticalOverflow = VerticalWrapMode::Overflow;
    const RenderedText& r = t->rendered();
    ASSERT_GE(r.tiles.size(), 3u);
    float y = r.box.y;
    for (const TextTile& tile : r.tiles) {
        EXPECT_NEAR(tile.box.y, y, 1e-3f);  // bands follow each other without a gap
        EXPECT_LE(tile.coverage->height(), 2048);
        y += tile.box.height;
    }
    EXPECT_NEAR(y, r.box.yMax(), 1e-3f);
    // The last line still has its ink.
    const TextLayout& L = t->layout();
    const TextLine& last = L.lines[L.lines.size() - 2];  // the final newline opens an empty line
    EXPECT_GT(Ink(*t, {last.x, last.top, last.width, last.height}), 0);
    std::vector<UiQuad> mesh = t->BuildMesh();
    EXPECT_EQ(mesh.size(), r.tiles.size());
}

TEST_F(UiTextTest, RenderedOnceUntilSomethingChanges) {
    Text* t = MakeText("Cached", {0, 0, 300, 60});
    auto first = t->rendered().coverage;
    ASSERT_TRUE(first);
    t->color = Color::red();  // colour is applied when drawing: same texture
    EXPECT_EQ(t->rendered().coverage, first);
    t->text = "Changed";
    EXPECT_NE(t->rendered().coverage, first);
    auto second = t->rendered().coverage;
    // A sharper canvas (a denser screen) renders again at its pixel size.
    canvas->scaleMode = ScaleMode::ConstantPixelSize;
    canvas->constantScaleFactor = 2;
    Canvas::ForceUpdateCanvases();
    EXPECT_NE(t->rendered().coverage, second);
    EXPECT_GT(t->rendered().coverage->height(), second->height());
}

}  // namespace
}  // namespace engine::testing
