// The account panel's page switcher (the default page, a page by name, open for guests only)
// and the component that reacts to a switch stored off.
#include "shell/panel_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "shell/event_on_preference.h"
#include "tests/shell/flow_fixture.h"

namespace shell::testing {
namespace {

// Builds a small account panel in code and checks what its controller shows, opens and removes,
// then checks separately when EventOnPreference raises its event. Panel() has to run first in a
// controller test, because Page() and Shown() read the hierarchy it leaves in the panel field. The
// controller is a sibling of the pages, so closing or destroying its object leaves the pages in
// place. The stored strings are written before the component under test is created.
class PanelControllerTest : public FlowTest {
  protected:
    // A panel with pages "SignIn", "Register" and "Recover" (the last hidden already) and its
    // controller, which wakes last.
    PanelController* Panel(const std::string& defaultName) {
        panel = engine::GameObject::Create("AccountPanel");
        for (const char* name : {"SignIn", "Register", "Recover"}) {
            auto* page = engine::GameObject::Create(name, panel->transform());
            page->AddComponent<PanelDA>();
        }
        Page("Recover")->SetActive(false);
        // The controller wakes once the pages exist, as it does in a built scene.
        auto* controllerGo = engine::GameObject::Create("Controller", panel->transform());
        // Kept inactive while the component is added, so that defaultName is filled in before
        // SetActive(true) wakes the controller.
        controllerGo->SetActive(false);
        auto* controller = controllerGo->AddComponent<PanelController>();
        controller->defaultName = defaultName;
        controllerGo->SetActive(true);
        return controller;
    }
    // Searches the panel's direct children, hidden ones included, and returns the first with that
    // name, or null. Shown() dereferences the result unchecked, so the three pages must keep these
    // names.
    engine::GameObject* Page(const std::string& name) const {
        for (int i = 0; i < panel->transform()->childCount(); ++i)
            if (panel->transform()->GetChild(i)->gameObject()->name() == name)
                return panel->transform()->GetChild(i)->gameObject();
        return nullptr;
    }
    // Joins the pages whose own active flag is set, in creation order, so a single string shows
    // both a missing page and one too many. Before the controller wakes it would give
    // "SignIn,Register".
    std::string Shown() const {
        std::string shown;
        for (const char* name : {"SignIn", "Register", "Recover"})
            if (Page(name)->activeSelf()) shown += std::string(shown.empty() ? "" : ",") + name;
        return shown;
    }

    engine::GameObject* panel = nullptr;
};

// Recover is built hidden, so waking on it has to show that page and hide the other two.
// ShowDefault returns to the default name, not to the page shown last.
TEST_F(PanelControllerTest, WakesOnTheDefaultPageAndSwitchesByName) {
    PanelController* c = Panel("Recover");
    EXPECT_EQ(PanelController::_panels.size(), 3u) << "a hidden page is a page too";
    EXPECT_EQ(Shown(), "Recover");
    c->ShowPanel("SignIn");
    EXPECT_EQ(Shown(), "SignIn");
    c->ShowDefault();
    EXPECT_EQ(Shown(), "Recover");
}

// A failed lookup must not hide the current page first, or the panel would be left blank.
TEST_F(PanelControllerTest, AnUnknownNameKeepsThePageShown) {
    PanelController* c = Panel("Register");
    c->ShowPanel("NoSuchPage");
    EXPECT_EQ(Shown(), "Register");
}

TEST_F(PanelControllerTest, AnUnknownDefaultLeavesThePagesAsBuilt) {
    Panel("");
    EXPECT_EQ(Shown(), "SignIn,Register");
}

struct OpenCase {
    const char* name;
    std::optional<std::string> token;  // none: no "authToken" stored
    bool opens;
};

class PanelOpen : public PanelControllerTest, public ::testing::WithParamInterface<OpenCase> {};

// ClosePanels switches off the controller's own object, so the last check can only be true if
// OpenPanel switched it on again.
TEST_P(PanelOpen, OpensOnlyForAGuest) {
    if (GetParam().token) engine::Prefs::SetString("authToken", *GetParam().token);
    PanelController* c = Panel("SignIn");
    c->ClosePanels();
    EXPECT_FALSE(c->gameObject()->activeSelf());
    c->OpenPanel();
    EXPECT_EQ(c->gameObject()->activeSelf(), GetParam().opens);
}

// The stored text "token" counts as a guest just as a missing key does; the other stored value
// keeps the panel closed.
INSTANTIATE_TEST_SUITE_P(Flow, PanelOpen,
                         ::testing::Values(OpenCase{"NoToken", std::nullopt, true},
                                           OpenCase{"GuestToken", "token", true},
                                           OpenCase{"SignedIn", "a1b2c3", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelControllerTest, DestroyPanelsRemovesTheControllerAtTheFrameEnd) {
    PanelController* c = Panel("SignIn");
    // The Ref tests false once its object is destroyed, which a raw pointer could not tell.
    engine::Ref<engine::GameObject> go(c->gameObject());
    c->DestroyPanels();
    Frame();
    EXPECT_FALSE(go);
    EXPECT_NE(Page("SignIn"), nullptr) << "the pages are not the controller's to destroy";
}

struct PreferenceCase {
    const char* name;
    std::optional<std::string> stored;  // none: the key is missing
    bool raised;
};

class EventOnPreferenceTest : public FlowTest,
                              public ::testing::WithParamInterface<PreferenceCase> {};

// The key and the listener are set after AddComponent, so the preference has to be checked in a
// later frame. Running three frames also proves that the event is raised once and not per frame.
TEST_P(EventOnPreferenceTest, RaisesOnlyForAStoredFalse) {
    if (GetParam().stored) engine::Prefs::SetString("Timer", *GetParam().stored);
    auto* e = engine::GameObject::Create("Clock")->AddComponent<EventOnPreference>();
    e->key = "Timer";
    int raised = 0;
    e->target.AddListener([&raised] { ++raised; });
    Frames(3);
    EXPECT_EQ(raised, GetParam().raised ? 1 : 0);
}

// Case does not matter for "False", but "0" is not taken as false and a missing key raises
// nothing.
INSTANTIATE_TEST_SUITE_P(Flow, EventOnPreferenceTest,
                         ::testing::Values(PreferenceCase{"Missing", std::nullopt, false},
                                           PreferenceCase{"False", "False", true},
                                           PreferenceCase{"LowerCaseFalse", "false", true},
                                           PreferenceCase{"True", "True", false},
                                           PreferenceCase{"NotABoolean", "0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shell::testing
