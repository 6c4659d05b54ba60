// What the end-to-end tests that reach My puzzles read of the screens: the scene in front, a
// wait for a scene to open and settle, an entry of one list and a text of its panel.
#pragma once

#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/text.h"
#include "mypuzzles/my_puzzle_controller.h"
#include "tests/gameplay/e2e_fixture.h"

namespace testsupport {

class MyPuzzlesE2E : public gameplay::e2e::GameSceneTest {
  protected:
    static std::string Active() {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    static bool WaitFor(const std::string& scene) {
        for (int i = 0; i < 600 && Active() != scene; ++i) Frames(1);
        Frames(40);  // the cover fades and the screen fills
        return Active() == scene;
    }
    static engine::GameObject* Entry(content::Role role, const std::string& name) {
        for (auto* c : engine::GameObject::FindObjectsOfType<mypuzzles::MyPuzzleController>(true))
            if (c->ScriptRole == role)
                if (engine::Transform* t = c->transform()->Find(name)) return t->gameObject();
        return nullptr;
    }
    static std::string TextOf(engine::GameObject* panel, const char* path) {
        engine::Transform* t = panel->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<engine::Text>()->text : "(none)";
    }
    void TapObject(engine::GameObject* go) { Tap(CenterOf(go)); }
};

}  // namespace testsupport
