#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace engine {
namespace {

using testing::SceneTest;
class SceneFind : public SceneTest {};

struct Tagged : Component {};

TEST_F(SceneFind, FindsSeeActiveObjectsOnly) {
    GameObject* ui = GameObject::Create("Canvas");
    GameObject* panel = GameObject::Create("default", ui->transform());
    GameObject* text = GameObject::Create("TimeText", panel->transform());
    text->setTag("Timer");
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->setTag("Timer");
    hidden->SetActive(false);

    struct Case {
        const char* query;
        GameObject* found;
    };
    const Case cases[] = {
        {"Canvas", ui},
        {"TimeText", text},
        {"Canvas/default/TimeText", text},
        {"default/TimeText", text},  // a path may start below the root
        {"/Canvas/default", panel},
        {"/default/TimeText", nullptr},  // a leading '/' insists on a root
        {"Canvas/TimeText", nullptr},    // children level by level, not any depth
        {"Hidden", nullptr},
        {"Nope", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(GameObject::Find(c.query), c.found) << c.query;

    EXPECT_EQ(GameObject::FindWithTag("Timer"), text);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Timer").size(), 1u);
    panel->SetActive(false);  // an inactive parent hides the whole branch
    EXPECT_EQ(GameObject::Find("TimeText"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Timer"), nullptr);
    EXPECT_EQ(GameObject::Find("Canvas/default/TimeText"), nullptr);
    // Transform::Find looks through inactive children.
    EXPECT_EQ(ui->transform()->Find("default/TimeText"), text->transform());
    EXPECT_EQ(ui->transform()->Find("default/Nope"), nullptr);
}

TEST_F(SceneFind, DestroyedObjectsAreNotFound) {
    GameObject* go = GameObject::Create("Gone");
    go->setTag("T");
    Destroy(go);
    EXPECT_EQ(GameObject::Find("Gone"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("T"), nullptr);
}

TEST_F(SceneFind, ComponentLookups) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject* b = GameObject::Create("b", root->transform());
    auto* ta = a->AddComponent<Tagged>();
    auto* tb = b->AddComponent<Tagged>();
    EXPECT_EQ(root->GetComponent<Tagged>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Tagged>(), ta);
    EXPECT_EQ(root->GetComponentsInChildren<Tagged>(), (std::vector<Tagged*>{ta, tb}));
    EXPECT_EQ(ta->GetComponentInParent<Transform>(), a->transform());
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Tagged>(), tb);
    EXPECT_EQ(root->GetComponentInChildren<Tagged>(true), ta);
    EXPECT_EQ(GameObject::FindObjectOfType<Tagged>(), tb);
    EXPECT_EQ(GameObject::FindObjectsOfType<Tagged>(true).size(), 2u);
    EXPECT_EQ(ta->transform(), a->transform());
    EXPECT_EQ(ta->name(), "a");
    b->setTag("Player");
    EXPECT_TRUE(tb->CompareTag("Player"));
    EXPECT_EQ(a->tag(), "Untagged");
}

// A family where the answer depends on the concrete type, and where the part asked for does not
// start where the Component part does (an interface first, or second): each look-up must give
// the right object at the right address whichever types were asked about before.
struct Shape : Component {};
struct Round final : Shape {};
struct Square : Shape {};
struct Clickable {
    virtual ~Clickable() = default;
    int clicks = 0;
};
struct Knob : Component, Clickable {};
struct Dial : Clickable, Shape {};

TEST_F(SceneFind, ComponentLookupsFollowTheConcreteTypeOnEveryCall) {
    GameObject* go = GameObject::Create("parts");
    auto* round = go->AddComponent<Round>();
    auto* square = go->AddComponent<Square>();
    auto* knob = go->AddComponent<Knob>();
    auto* dial = go->AddComponent<Dial>();
    GameObject* bare = GameObject::Create("bare");
    bare->AddComponent<Knob>();
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads what the first one learned
        SCOPED_TRACE(pass);
        EXPECT_EQ(go->GetComponent<Shape>(), round);
        EXPECT_EQ(go->GetComponents<Shape>(), (std::vector<Shape*>{round, square, dial}));
        EXPECT_EQ(go->GetComponent<Square>(), square);
        EXPECT_EQ(go->GetComponent<Round>(), round);
        EXPECT_EQ(go->GetComponent<Knob>(), knob);
        EXPECT_EQ(go->GetComponent<Dial>(), dial);
        EXPECT_EQ(go->GetComponents<Clickable>(),
                  (std::vector<Clickable*>{static_cast<Clickable*>(knob),
                                           static_cast<Clickable*>(dial)}));
        EXPECT_EQ(bare->GetComponent<Shape>(), nullptr);
        EXPECT_EQ(bare->GetComponent<Dial>(), nullptr);
        EXPECT_EQ(go->GetComponent<Tagged>(), nullptr);
    }
    Destroy(round);
    EXPECT_EQ(go->GetComponent<Shape>(), square);  // a component on its way out reads absent
}

}  // namespace
}  // namespace engine
