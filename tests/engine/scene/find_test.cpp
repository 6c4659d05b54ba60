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

}  // namespace
}  // namespace engine
