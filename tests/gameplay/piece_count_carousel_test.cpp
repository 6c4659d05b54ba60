// The set-up screen's piece-count carousel: the panels a phone and a tablet offer with the coins
// each pays, the grid set when it settles, and the grid preview picture that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/puzzle_generator.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "gameplay/runtime_generation.h"
#include "tests/support/engine_reset.h"
#include "tests/support/knob_texture.h"
#include "tools/knob_art.h"

namespace gameplay::testing {
namespace {

using engine::GameObject;
using engine::RectTransform;

struct Offer {
    std::string pieces;
    std::string coins;
};
bool operator==(const Offer& a, const Offer& b) {
    return a.pieces == b.pieces && a.coins == b.coins;
}
void PrintTo(const Offer& o, std::ostream* os) {
    *os << o.pieces << " pieces/" << o.coins;
}

const std::vector<Offer> kPhoneOffers = {{"6", "2"},   {"24", "6"},  {"35", "8"},
                                         {"54", "12"}, {"96", "20"}, {"150", "36"}};
const std::vector<Offer> kTabletOffers = {{"6", "2"},    {"24", "6"},  {"35", "8"},
                                          {"54", "12"},  {"96", "20"}, {"150", "36"},
                                          {"216", "42"}, {"294", "50"}};

class PieceCountCarouselTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Log::SetEcho(false);
        Phone();
        MakeCamera();
    }
    // The main camera's object carries the piece generator, as in the game scene.
    void MakeCamera() {
        auto* camObj = GameObject::Create("Main Camera");
        camObj->setTag("MainCamera");
        camObj->AddComponent<engine::Camera>();
        generator = camObj->AddComponent<board::PuzzleGenerator_Runtime>();
        generator->rows = 4;  // a default of its own until the carousel settles
        generator->cols = 6;
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Log::SetEcho(true);
    }
    void Restart() {
        testsupport::ResetEngine();
        settles.clear();
        MakeCamera();
    }
    static void Phone() {
        engine::Screen::SetSize(1080, 2400);
        engine::Screen::dpi = 400;
    }
    static void Tablet() {
        engine::Screen::SetSize(2048, 1536);
        engine::Screen::dpi = 264;
    }

    // The set-up screen's carousel as the scene builds it: a horizontal scroll view whose
    // content lays the panels out in a row, the game's carousel additions and the panel filler
    // (with its template), and the grid preview bound to the panel-changed event. Built inactive,
    // so every setting is in place when it wakes.
    void Build(bool withGenerator = true, engine::Vector2 panels = {6, 8}) {
        GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        auto* canvas = GameObject::Create("Setup")->AddComponent<engine::Canvas>();
        view = GameObject::Create("PieceCounts", canvas->transform());
        view->SetActive(false);
        auto* rt = RectTransform::Of(view);
        rt->setAnchors({0, 0.5f}, {1, 0.5f});
        rt->setSizeDelta({0, 360});
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->vertical = false;
        content = RectTransform::Of(GameObject::Create("Content", view->transform()));
        content->setAnchors({0, 0}, {0, 1});
        content->setPivot({0, 0.5f});
        content->setSizeDelta({0, 0});
        auto* row = content->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
        row->spacing = 40;
        row->padding = {390, 390, 30, 30};
        content->gameObject()->AddComponent<engine::ContentSizeFitter>()->horizontalFit =
            engine::ContentSizeFitter::FitMode::PreferredSize;
        scroll->content = content;
        carousel = view->AddComponent<engine::Carousel>();
        counts = view->AddComponent<PieceCountCarousel>();
        if (withGenerator) counts->puzzleGenerator = generator;
        filler = view->AddComponent<CountPieceController>();
        filler->scroll = carousel;
        filler->count = panels;
        filler->prefab = [] {
            GameObject* panel = GameObject::Create("CountPanel");
            RectTransform::Of(panel)->setSizeDelta({300, 300});
            panel->AddComponent<engine::Image>();
            panel->AddComponent<engine::LayoutElement>()->preferredWidth = 300;
            GameObject::Create("Text", panel->transform())->AddComponent<engine::Text>();
            GameObject* price = GameObject::Create("Price", panel->transform());
            RectTransform::Of(price);
            GameObject::Create("Text", price->transform())->AddComponent<engine::Text>();
            return panel;
        };

        auto* previewObj = GameObject::Create("GridPreview", canvas->transform());
        previewImage = previewObj->AddComponent<engine::RawImage>();
        previewImage->raycastTarget = false;  // as in the scene: a picture, not a control
        preview = previewObj->AddComponent<GridPreview>();
        preview->puzzleGenerator = generator;
        for (size_t i = 0; i < preview->_sprites.size(); ++i) {
            auto t = std::make_shared<engine::Texture2D>(8, 8);
            t->setName("grid" + std::to_string(i));
            preview->_sprites[i] = t;
        }
        engine::Ref<GridPreview> previewRef(preview);
        counts->panelChanged.AddPersistentListener([this, previewRef](int index) {
            settles.push_back(index);
            if (previewRef) previewRef->SetGrid();
        });
        view->SetActive(true);
    }
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine::World::RunFrame(1.0 / 60,
                                    engine::FrameHooks{[] { engine::Input::BeginFrame(); }, {}});
    }
    std::vector<Offer> PanelTexts() const {
        std::vector<Offer> out;
        for (int i = 0; i < content->transform()->childCount(); ++i) {
            engine::Transform* panel = content->transform()->GetChild(i);
            Offer o;
            if (engine::Transform* t = panel->Find("Text"))
                o.pieces = t->gameObject()->GetComponent<engine::Text>()->text;
            if (engine::Transform* t = panel->Find("Price/Text"))
                o.coins = t->gameObject()->GetComponent<engine::Text>()->text;
            out.push_back(o);
        }
        return out;
    }
    // Lets the carousel ease to a panel and settle there.
    void SettleOn(int index) {
        carousel->GoToPanel(index);
        for (int i = 0; i < 240 && !(carousel->settled() && carousel->currentIndex() == index); ++i)
            Frame();
        ASSERT_EQ(carousel->currentIndex(), index);
    }
    std::string PreviewName() const {
        return previewImage->texture ? previewImage->texture->name() : "";
    }

    board::PuzzleGenerator_Runtime* generator = nullptr;
    GameObject* view = nullptr;
    RectTransform* content = nullptr;
    engine::Carousel* carousel = nullptr;
    PieceCountCarousel* counts = nullptr;
    CountPieceController* filler = nullptr;
    engine::RawImage* previewImage = nullptr;
    GridPreview* preview = nullptr;
    std::vector<int> settles;
};

TEST_F(PieceCountCarouselTest, APhoneOffersSixCountsUpTo150WithTheirCoins) {
    Phone();
    Build();
    Frame();
    EXPECT_EQ(carousel->panelCount(), 6);
    EXPECT_EQ(PanelTexts(), kPhoneOffers);
}

TEST_F(PieceCountCarouselTest, ATabletOffersEightCountsUpTo294WithTheirCoins) {
    Tablet();
    Build();
    Frame();
    EXPECT_EQ(carousel->panelCount(), 8);
    EXPECT_EQ(PanelTexts(), kTabletOffers);
}

TEST_F(PieceCountCarouselTest, ThePanelCountsAreSettingsButTheTableEndsAt294) {
    Build(true, {3, 5});
    Frame();
    EXPECT_EQ(PanelTexts(), std::vector<Offer>(kPhoneOffers.begin(), kPhoneOffers.begin() + 3));

    Restart();
    Tablet();
    Build(true, {3, 5});
    Frame();
    EXPECT_EQ(PanelTexts(), std::vector<Offer>(kTabletOffers.begin(), kTabletOffers.begin() + 5));

    // Past the eighth count there is nothing to offer: no empty panels either.
    Restart();
    Build(true, {12, 12});
    Frame();
    EXPECT_EQ(PanelTexts(), kTabletOffers);
}

TEST_F(PieceCountCarouselTest, GeneratePanelsAppendsAtTheBack) {
    Build();
    Frame();
    filler->GeneratePanels(2);
    Frame();
    std::vector<Offer> want = kPhoneOffers;
    want.insert(want.end(), kPhoneOffers.begin(), kPhoneOffers.begin() + 2);
    EXPECT_EQ(PanelTexts(), want);
}

TEST_F(PieceCountCarouselTest, SettlingOnPanel3Sets6RowsAnd9ColumnsAndTheFourthGridPicture) {
    Build();
    Frame(90);
    // Settled at the start on the first panel: the smallest grid replaces the generator's own.
    EXPECT_EQ(settles, std::vector<int>{0});
    EXPECT_EQ(generator->rows, 2);
    EXPECT_EQ(generator->cols, 3);
    EXPECT_EQ(PreviewName(), "grid0");

    engine::LogCapture log;
    SettleOn(3);
    EXPECT_EQ(generator->rows, 6);
    EXPECT_EQ(generator->cols, 9);
    EXPECT_EQ(PreviewName(), "grid3");
    EXPECT_EQ(settles, (std::vector<int>{0, 3}));
    EXPECT_TRUE(log.Contains("CurrentPanel 3"));
    EXPECT_FALSE(log.Contains("CurrentPanel 1")) << "passing panels is no settle";
}

TEST_F(PieceCountCarouselTest, EveryPanelSetsItsGridAndPicture) {
    Tablet();
    Build();
    Frame(90);
    struct Case {
        int index, rows, cols;
    };
    const Case cases[] = {{7, 14, 21}, {1, 4, 6},  {5, 10, 15}, {2, 5, 7},
                          {6, 12, 18}, {4, 8, 12}, {0, 2, 3},   {3, 6, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "panel " << c.index);
        SettleOn(c.index);
        EXPECT_EQ(generator->rows, c.rows);
        EXPECT_EQ(generator->cols, c.cols);
        EXPECT_EQ(PreviewName(), "grid" + std::to_string(c.index));
    }
}

TEST_F(PieceCountCarouselTest, WhileMovingItReportsChangingNotChanged) {
    Build();
    Frame(90);
    std::vector<int> changing;
    counts->panelChanging.AddListener([&changing](int i) { changing.push_back(i); });
    settles.clear();
    carousel->GoToPanel(4);
    Frame();
    EXPECT_TRUE(settles.empty());
    EXPECT_FALSE(changing.empty());
    EXPECT_EQ(generator->rows, 2) << "the grid changes only when the carousel settles";
    SettleOn(4);
    EXPECT_EQ(settles, std::vector<int>{4});
}

TEST_F(PieceCountCarouselTest, AnIndexPastTheTableSetsTwoByThree) {
    Build();
    Frame(90);
    SettleOn(3);
    counts->OnPanelSettled(8);
    EXPECT_EQ(generator->rows, 2);
    EXPECT_EQ(generator->cols, 3);
    EXPECT_EQ(PreviewName(), "grid0");
}

TEST_F(PieceCountCarouselTest, TheGeneratorComesFromTheMainCamera) {
    Build(false);
    Frame(90);
    EXPECT_EQ(counts->puzzleGenerator.get(), generator);
    SettleOn(2);
    EXPECT_EQ(generator->rows, 5);
    EXPECT_EQ(generator->cols, 7);
}

TEST_F(PieceCountCarouselTest, AGridOutsideTheTableLeavesThePreviewAsItWas) {
    Build();
    Frame(90);
    SettleOn(5);
    ASSERT_EQ(PreviewName(), "grid5");
    for (int rows : {3, 7, 0, 16}) {
        generator->rows = rows;
        preview->SetGrid();
        EXPECT_EQ(PreviewName(), "grid5") << rows << " rows";
    }
}

// A mouse player chooses a count by clicking a panel or turning the wheel over the carousel,
// one panel per notch; the ends hold.
TEST_F(PieceCountCarouselTest, AClickOnAPanelOrAWheelNotchMovesTheChoice) {
    Build();
    for (int i = 0; i < 240 && !carousel->settled(); ++i) Frame();
    ASSERT_EQ(carousel->currentIndex(), 0);
    auto settle = [&] {
        for (int i = 0; i < 240; ++i) {
            Frame();
            if (carousel->settled() && carousel->targetIndex() == carousel->currentIndex()) break;
        }
    };
    auto centre = [&](int index) {
        return RectTransform::Of(content->transform()->GetChild(index)->gameObject())
            ->worldRect()
            .center();
    };
    engine::Input::QueueMouseMove(centre(1));
    Frame();
    engine::Input::QueueMouseButton(0, true);
    Frame();
    engine::Input::QueueMouseButton(0, false);
    settle();
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_EQ(generator->rows, 4);

    struct Notch {
        engine::Vector2 wheel;
        int expected;
    };
    const Notch notches[] = {
        {{0, 1}, 2},     // turned away: the next count
        {{0, 1}, 3},     //
        {{0, -1}, 2},    // turned back
        {{0, 0.4f}, 2},  // part of a notch (a touchpad) is kept...
        {{0, 0.6f}, 3},  // ...until it makes one
        {{1, 0}, 2},     // a sideways wheel moves the row the way it turns
        {{0, -5}, 0},    // five notches back from 2 stop at the first panel
    };
    for (const Notch& n : notches) {
        SCOPED_TRACE(::testing::Message() << "wheel " << n.wheel.x << ", " << n.wheel.y);
        engine::Input::QueueMouseMove(centre(carousel->currentIndex()));
        engine::Input::QueueScroll(n.wheel);
        settle();
        EXPECT_EQ(carousel->currentIndex(), n.expected);
    }
    EXPECT_EQ(generator->rows, 2);
}

// Drawn previews show the grid cut with the generator's own knob shape: a seam runs straight
// where the tab picture has no knob and bends round the knob at the seam's middle.
TEST_F(PieceCountCarouselTest, ADrawnPreviewShowsTheChosenKnobShape) {
    Build();
    Frame();
    preview->drawShape = true;
    RectTransform::Of(previewImage->gameObject())->setSizeDelta({600, 400});
    generator->smooth = testsupport::KnobTexture(tools::KnobShape::Smooth);
    generator->square = testsupport::KnobTexture(tools::KnobShape::Square);
    generator->arrow = testsupport::KnobTexture(tools::KnobShape::Arrow);
    generator->rows = 2;
    generator->cols = 3;
    auto alphaAt = [&](float u, float v) {
        const engine::Texture2D& t = *previewImage->texture;
        const int x = static_cast<int>(u * static_cast<float>(t.width()));
        const int y = static_cast<int>(v * static_cast<float>(t.height()));
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = std::max<int>(best, t.GetPixel32(x + dx, y + dy).a);
        return best;
    };
    std::vector<std::shared_ptr<engine::Texture2D>> drawn;
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        if (shape == 0) generator->SetSmoothPiece();
        if (shape == 1) generator->SetSquarePiece();
        if (shape == 2) generator->SetArrowPiece();
        preview->SetGrid();
        ASSERT_NE(previewImage->texture, nullptr);
        EXPECT_EQ(previewImage->texture->width(), 600);
        EXPECT_EQ(previewImage->texture->height(), 400);
        // The seam between the first two columns: straight near its ends, bent at its middle.
        EXPECT_GT(alphaAt(1 / 3.f, 0.85f), 200);
        EXPECT_LT(alphaAt(1 / 3.f, 0.75f), 40) << "the knob takes the seam off its straight line";
        for (const auto& other : drawn)
            EXPECT_NE(other->GetPixels32(), previewImage->texture->GetPixels32());
        drawn.push_back(previewImage->texture);
        const auto same = previewImage->texture;
        preview->SetGrid();  // nothing changed: nothing is drawn again
        EXPECT_EQ(previewImage->texture, same);
    }
    generator->rows = 7;  // not a count the carousel offers: the preview stays
    preview->SetGrid();
    EXPECT_EQ(previewImage->texture, drawn.back());
}

}  // namespace
}  // namespace gameplay::testing
