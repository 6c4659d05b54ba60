// The canvas and panel switchers: showing and hiding by name, the static lists, and the layout
// variants the marked objects switch themselves.
#include "gameplay/generate_ui_controller.h"

#include <string>
#include <vector>

#include "engine/scene/transform.h"
#include "gameplay/panels_controller.h"
#include "tests/gameplay/tray_fixture.h"

namespace gameplay::testing {
namespace {

// Adds makers for marked objects to the tray fixture. A created object starts active, so each test
// begins with everything it made showing.
class SwitcherTest : public TrayTest {
  protected:
    engine::GameObject* MakeCanvas(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<CanvasUI>();
        return go;
    }
    engine::GameObject* MakePanel(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<Panel>();
        return go;
    }
    // Lists names in the order of the vector passed in, not the order in which they were shown, so
    // expected lists follow the creation order.
    std::vector<std::string> Shown(const std::vector<engine::GameObject*>& all) {
        std::vector<std::string> out;
        for (auto* go : all)
            if (go->activeSelf()) out.push_back(go->name());
        return out;
    }
};

using Names = std::vector<std::string>;

// Tells the two families of calls apart. HideCanvas, ShowCanvas and ShowCanvases set the state of
// every canvas, while AddShowCanvas and AddHideCanvas touch the named one and leave the others as
// they were.
TEST_F(SwitcherTest, CanvasesAreShownAndHiddenByName) {
    const std::vector<engine::GameObject*> all{MakeCanvas("Game"), MakeCanvas("Pause"),
                                               MakeCanvas("Finish"), MakeCanvas("X")};
    auto* ui = engine::GameObject::Create("UI")->AddComponent<GenerateUIController>();
    ASSERT_EQ(GenerateUIController::Instance(), ui);
    ASSERT_EQ(GenerateUIController::canvases.size(), 4u);

    ui->HideCanvas("X");
    EXPECT_EQ(Shown(all), (Names{"Game", "Pause", "Finish"}));
    ui->ShowCanvas("Pause");
    EXPECT_EQ(Shown(all), (Names{"Pause"}));
    ui->AddShowCanvas("Game");
    EXPECT_EQ(Shown(all), (Names{"Game", "Pause"}));
    ui->ShowCanvases({"Game", "Finish"});
    EXPECT_EQ(Shown(all), (Names{"Game", "Finish"}));
    ui->AddHideCanvas("X");
    EXPECT_EQ(Shown(all), (Names{"Game", "Finish"}));
    // A name that matches no canvas hides nothing and shows all the rest, so all four are on after
    // this call. That is why Pause, hidden since ShowCanvases, is back in the next list once X is
    // taken away.
    ui->HideCanvas("Nothing");
    ui->AddHideCanvas("X");
    EXPECT_EQ(Shown(all), (Names{"Game", "Pause", "Finish"}));
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
    EXPECT_FALSE(GenerateUIController::IsShown("X"));
}

TEST_F(SwitcherTest, TheDefaultCanvasShowsOnWakingAndStartIsRaised) {
    const std::vector<engine::GameObject*> all{MakeCanvas("Game"), MakeCanvas("Finish")};
    auto* go = engine::GameObject::Create("UI");
    // Inactive while it is set up, because the default name is read on waking; the name and the
    // listener have to be there first.
    go->SetActive(false);
    auto* ui = go->AddComponent<GenerateUIController>();
    ui->defaultName = "Finish";
    int started = 0;
    ui->start.AddListener([&] { ++started; });
    go->SetActive(true);
    // Checked before any frame has run: the switch to the default canvas belongs to waking itself.
    // The start event is counted only after the frame below, and a counter would also catch it
    // being raised twice.
    EXPECT_EQ(Shown(all), (Names{"Finish"}));
    Frame();
    EXPECT_EQ(started, 1);
}

// With no switcher in the scene, the first Instance call creates one and later calls return the
// same one. The canvases were made earlier, so it must work from the static list and not depend on
// being there first.
TEST_F(SwitcherTest, InstanceMakesABareSwitcherThatStillFindsTheCanvases) {
    const std::vector<engine::GameObject*> all{MakeCanvas("Game"), MakeCanvas("Pause")};
    GenerateUIController* ui = GenerateUIController::Instance();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(GenerateUIController::Instance(), ui);
    ui->ShowCanvas("Game");
    EXPECT_EQ(Shown(all), (Names{"Game"}));
}

TEST_F(SwitcherTest, SetPuzzleMovesTheBoardAsideAndBack) {
    MakePuzzle(3, 2, false);
    // A copy of the position, taken before the first move. Both checks are relative to it, so the
    // test does not depend on where the tray fixture places the board.
    const engine::Vector3 at = board->transform()->localPosition();
    GenerateUIController::Instance()->SetPuzzle(true);
    EXPECT_FLOAT_EQ(board->transform()->localPosition().x, at.x + 500);
    GenerateUIController::Instance()->SetPuzzle(false);
    EXPECT_FLOAT_EQ(board->transform()->localPosition().x, at.x);
}

// The panel switcher has the same whole-set calls as the canvas one, plus a toggle, a lookup by
// name and a stored panel number.
TEST_F(SwitcherTest, PanelsAreShownHiddenAndToggledByName) {
    const std::vector<engine::GameObject*> all{MakePanel("ThemesPanel"), MakePanel("HintsPanel"),
                                               MakePanel("Money")};
    auto* panels = engine::GameObject::Create("Panels")->AddComponent<PanelsController>();
    EXPECT_EQ(PanelsController::currentPanelId, -1);
    panels->ShowPanel("HintsPanel");
    EXPECT_EQ(Shown(all), (Names{"HintsPanel"}));
    EXPECT_TRUE(panels->isShow("HintsPanel"));
    EXPECT_FALSE(panels->isShow("ThemesPanel"));
    // Toggles one panel and leaves the others alone: the first call shows ThemesPanel beside
    // HintsPanel, the second hides it again.
    panels->SetActivePanel("ThemesPanel");
    EXPECT_EQ(Shown(all), (Names{"ThemesPanel", "HintsPanel"}));
    panels->SetActivePanel("ThemesPanel");
    EXPECT_EQ(Shown(all), (Names{"HintsPanel"}));
    // Like HideCanvas, this shows every panel but the named one, so ThemesPanel returns although
    // nothing asked for it. HidaOncePanel below hides just its own panel.
    panels->HidePanel("Money");
    EXPECT_EQ(Shown(all), (Names{"ThemesPanel", "HintsPanel"}));
    panels->HidaOncePanel("ThemesPanel");
    EXPECT_EQ(Shown(all), (Names{"HintsPanel"}));
    // Exactly the named panels end up showing. The result reads ThemesPanel, Money because Shown
    // follows the creation order, not the order of this list.
    panels->ShowPanels({"Money", "ThemesPanel"});
    EXPECT_EQ(Shown(all), (Names{"ThemesPanel", "Money"}));
    panels->HideAll();
    EXPECT_TRUE(Shown(all).empty());
    // Everything is hidden by now, so this also proves that the lookup finds inactive panels. An
    // unknown name gives null.
    EXPECT_EQ(panels->panel("Money"), all[2]);
    EXPECT_EQ(panels->panel("None"), nullptr);
    panels->SetPanelInt(2);
    EXPECT_EQ(PanelsController::currentPanelId, 2);
}

// The two switchers share their code, never their lists: a canvas and a panel of the same name
// are switched each by its own kind only, and each kind makes its own bare instance.
TEST_F(SwitcherTest, CanvasesAndPanelsOfOneNameAreSwitchedApart) {
    engine::GameObject* canvas = MakeCanvas("Shop");
    engine::GameObject* panel = MakePanel("Shop");
    GenerateUIController* canvases = GenerateUIController::Instance();
    PanelsController* panels = PanelsController::Instance();
    // A bare instance sits on an object named after its own class, which shows that the two kinds
    // did not end up sharing one.
    EXPECT_EQ(canvases->gameObject()->name(), "GenerateUIController");
    EXPECT_EQ(panels->gameObject()->name(), "PanelsController");
    ASSERT_EQ(GenerateUIController::canvases.size(), 1u);
    ASSERT_EQ(PanelsController::panels.size(), 1u);

    canvases->AddHideCanvas("Shop");
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
    // Now the opposite state: the panel goes off while the canvas comes on. An object reached by
    // the wrong switcher would fail one of the two checks that follow.
    panels->HideAll();
    canvases->AddShowCanvas("Shop");
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panels->panel("Shop"), panel);
}

// No switcher is asked for here; the marked objects pick a variant during a frame. Both variants
// start active, so even the first case needs each object to hide one.
TEST_F(SwitcherTest, MarkedObjectsSwitchTheirPortraitAndLandscapeVariants) {
    auto* canvas = engine::GameObject::Create("Game");
    auto* cu = canvas->AddComponent<CanvasUI>();
    cu->vertical = engine::GameObject::Create("V", canvas->transform());
    cu->horizontal = engine::GameObject::Create("H", canvas->transform());
    auto* panelObj = engine::GameObject::Create("HintsPanel");
    auto* p = panelObj->AddComponent<Panel>();
    p->vertical = engine::GameObject::Create("PV", panelObj->transform());
    p->horizontal = engine::GameObject::Create("PH", panelObj->transform());

    struct Case {
        int w, h;
        float dpi;
        bool canvasVertical, panelVertical;
    };
    // The third case separates the two kinds. A 2048 x 1536 screen at 264 dpi is 2560 / 264 = 9.70
    // inches across and wider than tall: the canvas takes its landscape variant, but the panel
    // keeps the upright one. On the 2400 x 1080 screen both turn.
    for (const Case c : {Case{1080, 2400, 400, true, true}, Case{2400, 1080, 400, false, false},
                         Case{2048, 1536, 264, false, true}}) {
        SetScreen(c.w, c.h, c.dpi);
        // The new size takes effect on the objects only when a frame runs.
        Frame();
        EXPECT_EQ(cu->vertical->activeSelf(), c.canvasVertical) << c.w;
        EXPECT_EQ(cu->horizontal->activeSelf(), !c.canvasVertical) << c.w;
        EXPECT_EQ(p->vertical->activeSelf(), c.panelVertical) << c.w;
        EXPECT_EQ(p->horizontal->activeSelf(), !c.panelVertical) << c.w;
    }
}

}  // namespace
}  // namespace gameplay::testing
