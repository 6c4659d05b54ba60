// A category card's caption and badge on cards narrower than their words: lines break only
// between words, a word too wide shrinks the font, and the badge holds its whole word.
#include "scenes/catalogue_page.h"

#include <gtest/gtest.h>

#include <string>

#include "content/catalogue.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "scenes/scene_kit.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace scenes {
namespace {

using namespace engine;

// Each test runs on a fresh headless platform the size of a portrait phone. The language and
// preferences a case changes are global, so TearDown resets them before the next test.
class CardCaptionTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = 1080;
        o.height = 2400;
        o.dpi = 400;
        o.touchScreen = true;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
    }
    void TearDown() override {
        Platform::Shutdown();
        Text::defaultLanguage = "en";
        Prefs::DeleteAll();
        EngineTest::TearDown();
    }
    // Advances the world by fixed steps of 1/60 s with default hooks, without going through
    // Platform::Step.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) World::RunFrame(1.0 / 60, FrameHooks{});
    }
    testsupport::TempDataDir dataDir_;
};

// The width is in canvas units; the test makes the card 1.25 times as high, so 150 wide gives
// 187.5 high.
struct CaptionCase {
    const char* language;
    const char* caption;
    float cardWidth;
};

TEST_F(CardCaptionTest, LinesBreakOnlyBetweenWordsAndTheWholeCaptionFits) {
    const CaptionCase cases[] = {
        {"ru", "ЛИСТЬЯ И ЛЕСА", 150},  // "ЛИСТЬЯ" is wider than the caption at its size
        {"ru", "НАТЮРМОРТЫ И РИСУНКИ", 230},  // as on a portrait phone's menu
        {"en", "STILL LIFE AND DRAWINGS", 180},
        {"en", "SKIES", 300},  // room to spare: the size stays
    };
    Canvas* canvas = MakeCanvas("Cards", {1080, 1920});
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.caption);
        Text::defaultLanguage = c.language;
        Prefs::SetString("Language", c.language);  // the badge says "open" in it
        GameObject* card = CataloguePanel(canvas->transform(), true);
        card->AddComponent<content::PanelProperties>()->isBought = false;  // the "open" badge
        Centred(card, {0, 0}, {c.cardWidth, c.cardWidth * 1.25f});
        auto* caption = card->transform()->Find("Text")->gameObject()->GetComponent<Text>();
        // Read before the caption and frames below can change it, as the widest case compares
        // against it.
        const int madeWith = caption->fontSize;
        caption->text = c.caption;
        Frames(3);

        const TextLayout& layout = caption->layout();
        const std::u32string& plain = layout.plain;
        for (size_t i = 1; i < layout.lines.size(); ++i) {
            const int first = layout.lines[i].first;
            ASSERT_GT(first, 0);
            EXPECT_TRUE(plain[static_cast<size_t>(first - 1)] == U' ' ||
                        plain[static_cast<size_t>(first)] == U' ')
                << "line " << i << " starts inside a word";
        }
        const engine::Rect box = RectTransform::Of(caption->gameObject())->rect();
        EXPECT_LE(caption->preferredHeight(), box.height + 0.5f);
        // Only the 300-wide case must keep its size; narrower cards may shrink the font but are
        // not required to.
        if (c.cardWidth >= 300) {
            EXPECT_EQ(caption->fontSize, madeWith);
        }

        auto* amount = card->transform()->Find("Badge/Amount")->gameObject()->GetComponent<Text>();
        EXPECT_LE(amount->preferredWidth(),
                  RectTransform::Of(amount->gameObject())->rect().width + 0.5f)
            << "badge \"" << amount->text << "\" is cut";
        // The cases share one canvas, so the old card is destroyed and a frame run before the next
        // is built.
        Destroy(card);
        Frames(1);
    }
}

}  // namespace
}  // namespace scenes
