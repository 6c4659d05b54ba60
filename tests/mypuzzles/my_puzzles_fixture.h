#pragma once
// Saved games written by the game's own save code (a real game controller on small boards),
// then the My puzzles screen built over them, with frames that also drive the picture loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/platform/platform.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/save_controller.h"
#include "mypuzzles/edit_puzzle_system.h"
#include "mypuzzles/my_puzzle_controller.h"
#include "scenes/my_puzzles_scene.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace mypuzzles::testing {

using engine::Json;

// A solid picture file, so a panel's texture tells which file it came from.
inline void WritePicture(const std::string& path, engine::Color32 color, int w = 8, int h = 6) {
    engine::Texture2D tex(w, h);
    tex.SetPixels32(std::vector<engine::Color32>(static_cast<size_t>(w * h), color));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(engine::Files::WriteAllBytes(path, tex.EncodeToPNG()));
}

class MyPuzzlesTest : public gameplay::testing::GameplayTest {
  protected:
    struct Played {
        int cols = 3, rows = 2;
        int placed = -1;  // pieces put home; -1: all (a finished game)
        double time = 10;
        bool timer = true;
        std::string url;
    };

    // Plays a game of the picture at url as far as asked and saves it the way the game does.
    // Returns the entry's name.
    std::string SaveGame(const Played& p) {
        engine::Prefs::SetString("Path", p.url);
        engine::Prefs::SetBool("Timer", p.timer);
        board::PuzzleController* pc = StartGame(p.cols, p.rows);
        EXPECT_NE(pc, nullptr);
        if (!pc) return {};
        // The test says when it is saved; the game's own finish would save again.
        gc->setEnabled(false);
        setup->pathToImage = p.url;
        if (p.placed < 0)
            pc->ReturnAll(0);
        else
            for (int i = 0; i < p.placed; ++i) pc->ReturnPiece(pc->movedPieces.front(), 0);
        gc->timerTime = static_cast<float>(p.time - engine::Time::time);
        gc->Save();
        return pc->gameObject()->name();
    }

    // Changes one entry of the file the game wrote, as an older or damaged file would hold it.
    static void EditEntry(const std::string& name, const std::function<void(Json&)>& edit) {
        Json doc = gameplay::SaveController::ReadDocument();
        for (Json& e : doc["saves"])
            if (e["name"] == name) edit(e);
        ASSERT_TRUE(gameplay::SaveController::WriteDocument(doc));
    }

    static std::vector<std::string> SavedNames() {
        std::vector<std::string> out;
        const Json doc = gameplay::SaveController::ReadDocument();
        for (const Json& e : doc["saves"]) out.push_back(e["name"].get<std::string>());
        return out;
    }

    // The screen, in place of the game objects that wrote the saves.
    void OpenScreen() {
        scenes::RegisterMyPuzzlesScene();
        if (!engine::SceneManager::Exists(kGameScene))
            engine::SceneManager::Register(kGameScene, [] { ++gameScenesBuilt(); });
        gameScenesBuilt() = 0;
        engine::SceneManager::LoadScene(scenes::kMyPuzzlesSceneName);
        Step(1);
    }
    // Until both lists are complete.
    void WaitForLists() {
        for (int i = 0; i < 200 && !(List(Role::Finished)->built && List(Role::Unfinished)->built);
             ++i)
            Step(1);
        ASSERT_TRUE(List(Role::Finished)->built && List(Role::Unfinished)->built);
        Step(3);  // the last pictures
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            if (onPlatform)
                engine::Platform::Step();
            else
                Frame();
            engine::WebRequest::PumpAll();
        }
    }
    bool onPlatform = false;  // frames through the headless window (drawn, input from it)

    static int& gameScenesBuilt() {
        static int n = 0;
        return n;
    }

    static MyPuzzleController* List(Role role) {
        for (auto* c : engine::GameObject::FindObjectsOfType<MyPuzzleController>(true))
            if (c->ScriptRole == role) return c;
        return nullptr;
    }
    static std::vector<engine::GameObject*> Panels(Role role) {
        std::vector<engine::GameObject*> out;
        engine::Transform* t = List(role)->transform();
        for (int i = 0; i < t->childCount(); ++i)
            if (!t->GetChild(i)->gameObject()->destroyRequested())
                out.push_back(t->GetChild(i)->gameObject());
        return out;
    }
    static std::vector<std::string> PanelNames(Role role) {
        std::vector<std::string> out;
        for (auto* p : Panels(role)) out.push_back(p->name());
        return out;
    }
    static engine::GameObject* Panel(const std::string& name) {
        for (Role r : {Role::Finished, Role::Unfinished})
            for (auto* p : Panels(r))
                if (p->name() == name) return p;
        return nullptr;
    }
    static engine::GameObject* Child(engine::GameObject* panel, const char* path) {
        engine::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    static std::string TextOf(engine::GameObject* panel, const char* path) {
        engine::GameObject* go = Child(panel, path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "(none)";
    }
    static bool Shown(engine::GameObject* go) { return go && go->activeInHierarchy(); }
    static void Click(engine::GameObject* panel, const char* path) {
        engine::GameObject* go = Child(panel, path);
        ASSERT_NE(go, nullptr) << path;
        go->GetComponent<engine::Button>()->onClick.Invoke();
    }
    static EditPuzzleSystem* System() {
        return engine::GameObject::FindObjectOfType<EditPuzzleSystem>();
    }
    static engine::GameObject* Canvas(const char* name) {
        for (auto* c : engine::GameObject::FindObjectsOfType<gameplay::CanvasUI>(true))
            if (c->gameObject()->name() == name) return c->gameObject();
        return nullptr;
    }

    std::string Url(const std::string& path) const { return "file://" + path; }
    std::string Data(const std::string& rel) const { return dataDir_.path() + "/" + rel; }
};

}  // namespace mypuzzles::testing
