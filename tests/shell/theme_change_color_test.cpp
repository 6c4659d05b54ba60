// Marking the chosen button of a group: ChangeColor over a list of buttons, ColorSwitcher over
// the children of its object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/change_color.h"
#include "tests/support/engine_reset.h"

namespace shell::testing {
namespace {

using engine::Color;
using engine::GameObject;

// Checks which colours change when one entry of a group is chosen, and that everything else keeps
// its colour. The three constants differ from each other, so a result tells apart an entry marked
// as chosen, one reset to the resting colour and one never touched. ChangeColor is driven through
// its first frame and then through OnClick, while ColorSwitcher is called directly with no frame
// in between.
const Color kStart{0.2f, 0.2f, 0.2f, 1};
const Color kEnd{1, 0.6f, 0.2f, 1};
const Color kUntouched{0.5f, 0.5f, 0.5f, 1};

class ChangeColorTest : public testsupport::EngineTest {
  protected:
    // Four buttons, each resting in kUntouched, and a ChangeColor over them.
    ChangeColor* Group(int defaultId) {
        // The fields are filled in after AddComponent, so the default is marked only when the test
        // runs its first frame.
        GameObject* owner = GameObject::Create("Counts");
        for (int i = 0; i < 4; ++i) {
            GameObject* b = GameObject::Create("Count" + std::to_string(i));
            b->AddComponent<engine::Image>();
            buttons_.push_back(b->AddComponent<engine::Button>());
            buttons_.back()->colors.normalColor = kUntouched;
        }
        auto* change = owner->AddComponent<ChangeColor>();
        // The list holds the buttons' game objects, not their Button components, and an index in
        // it is the id that OnClick takes.
        for (auto* b : buttons_) change->_buttons.emplace_back(b->gameObject());
        change->startColor = kStart;
        change->endColor = kEnd;
        change->defaultId = defaultId;
        return change;
    }
    // Reads the colours in the order of buttons_, which matches the ids only until a test removes
    // an entry.
    std::vector<Color> Normals() const {
        std::vector<Color> out;
        for (auto* b : buttons_) out.push_back(b->colors.normalColor);
        return out;
    }
    std::vector<engine::Button*> buttons_;
};

// Start colours just the default button and leaves the others at kUntouched; the first click is
// what gives them kStart.
TEST_F(ChangeColorTest, StartMarksTheDefaultAndOnClickMarksOneAgainstTheRest) {
    ChangeColor* change = Group(1);
    engine::World::RunFrame(1.0 / 60);
    EXPECT_EQ(Normals(), (std::vector<Color>{kUntouched, kEnd, kUntouched, kUntouched}));

    // The clicks run in sequence on one group, so each row also proves that the previous choice
    // was cleared. Ids 4 and -1 fall on either side of the valid range 0 to 3.
    const struct {
        int id;
        std::vector<Color> want;
    } clicks[] = {
        {2, {kStart, kStart, kEnd, kStart}},
        {0, {kEnd, kStart, kStart, kStart}},
        {3, {kStart, kStart, kStart, kEnd}},
        {4, {kStart, kStart, kStart, kStart}},  // outside the list: none is chosen
        {-1, {kStart, kStart, kStart, kStart}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.id);
        change->OnClick(c.id);
        EXPECT_EQ(Normals(), c.want);
    }
}

TEST_F(ChangeColorTest, ADefaultOutsideTheListOrAGoneButtonIsSkipped) {
    ChangeColor* change = Group(7);
    engine::World::RunFrame(1.0 / 60);
    EXPECT_EQ(Normals(), std::vector<Color>(4, kUntouched));

    engine::Destroy(buttons_[1]->gameObject());
    // Only the test's own list shrinks; the component still has four entries, with a gone one at
    // index 1. Id 2 therefore still means the button created third, which is now second in
    // buttons_, and so kEnd is expected in the middle.
    buttons_.erase(buttons_.begin() + 1);
    engine::World::RunFrame(1.0 / 60);
    change->OnClick(2);
    EXPECT_EQ(Normals(), (std::vector<Color>{kStart, kEnd, kStart}));
}

// Each row carries several colourable components at once, so colouring the wrong kind shows up as
// a lost kUntouched.
TEST_F(ChangeColorTest, ColorSwitcherColoursTheChildrenByKind) {
    const Color kDefault{0.3f, 0.3f, 0.3f, 1}, kPressed{0.9f, 0.5f, 0.1f, 1};
    for (const std::string kind : {"Image", "Sprite", "Text", "Button"}) {
        SCOPED_TRACE(kind);
        GameObject* list = GameObject::Create("Tracks");
        std::vector<GameObject*> rows;
        for (int i = 0; i < 3; ++i) {
            GameObject* row = GameObject::Create("Track" + std::to_string(i), list->transform());
            row->AddComponent<engine::Image>()->color = kUntouched;
            row->AddComponent<engine::Button>()->colors.normalColor = kUntouched;
            row->AddComponent<engine::SpriteRenderer>()->color = kUntouched;
            // The label is a grandchild of the list and must keep its colour even when the kind is
            // "Text".
            GameObject* label = GameObject::Create("Label", row->transform());
            label->AddComponent<engine::Text>()->color = kUntouched;
            rows.push_back(row);
        }
        // Texts sit on the rows themselves in a text list.
        if (kind == "Text")
            for (GameObject* row : rows) row->AddComponent<engine::Text>()->color = kUntouched;
        auto* switcher = list->AddComponent<ColorSwitcher>();
        switcher->typeObject = kind;
        switcher->defaultColor = kDefault;
        switcher->pressedColor = kPressed;
        switcher->SwitchColor(1);

        for (int i = 0; i < 3; ++i) {
            GameObject* row = rows[static_cast<size_t>(i)];
            const Color want = i == 1 ? kPressed : kDefault;
            // Gives the expected colour for one component kind: with "Image" chosen, row 1's image
            // expects kPressed while its sprite and button expect kUntouched.
            const auto pick = [&](const std::string& k) { return k == kind ? want : kUntouched; };
            EXPECT_EQ(row->GetComponent<engine::Image>()->color, pick("Image")) << i;
            EXPECT_EQ(row->GetComponent<engine::SpriteRenderer>()->color, pick("Sprite")) << i;
            EXPECT_EQ(row->GetComponent<engine::Button>()->colors.normalColor, pick("Button")) << i;
            if (kind == "Text") {
                EXPECT_EQ(row->GetComponent<engine::Text>()->color, want) << i;
            }
            EXPECT_EQ(
                row->transform()->GetChild(0)->gameObject()->GetComponent<engine::Text>()->color,
                kUntouched)
                << "only the children themselves";
        }
        // The frame after Destroy lets the list go before the next kind builds objects with the
        // same names.
        engine::Destroy(list);
        engine::World::RunFrame(1.0 / 60);
    }
}

}  // namespace
}  // namespace shell::testing
