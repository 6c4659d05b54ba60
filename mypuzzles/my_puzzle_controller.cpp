/*
 * Builds one list of saved games, panel by panel over many frames, and starts the game whose panel
 * is pressed. InstPieces reads the entries, keeps those of its own role, makes a panel for each
 * and lets ShowEntryPicture load the picture alongside, while Fill adds the texts and the start
 * action. A press hands the choice to the game scene through Prefs, which must be written before
 * the scene loads. Panels can be deleted during any wait, so what outlasts one holds an
 * engine::Ref and checks it afterwards.
 */
#include "mypuzzles/my_puzzle_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "content/picture_panel.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/render/image_ops.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace mypuzzles {
namespace {

constexpr std::string_view kFileScheme = "file://";

void Load(const std::function<void(const std::string&)>& loadScene) {
    if (loadScene)
        loadScene(kGameScene);
    else
        engine::SceneManager::LoadScene(kGameScene);
}

void SetText(engine::GameObject* panel, const char* path, const std::string& text) {
    // A child or label the panel lacks is passed over, so a prefab may leave parts out.
    if (engine::Transform* t = panel->transform()->Find(path))
        if (auto* label = t->gameObject()->GetComponent<engine::Text>()) label->text = text;
}

void SetShown(engine::GameObject* panel, const char* path, bool shown) {
    if (engine::Transform* t = panel->transform()->Find(path)) t->gameObject()->SetActive(shown);
}

// A panel is a few hundred units wide: a thumbnail of about this many pixels looks the same and
// keeps a long list of 1024-pixel photos from holding megabytes of pixels each.
constexpr int kThumbnailSide = 512;

void ShowThumbnail(engine::RawImage& image, std::shared_ptr<engine::Texture2D> picture) {
    const int side = std::max(picture->width(), picture->height());
    // Rounded up so that the longer side ends at no more than kThumbnailSide: 1024 gives 1535 /
    // 512 = 2 and a side of 512, 600 also gives 2 and a side of 300, while 512 gives 1 and is
    // shown as it is.
    const int factor = (side + kThumbnailSide - 1) / kThumbnailSide;
    image.texture = factor >= 2 ? engine::ImageOps::ShrinkBy(*picture, factor) : std::move(picture);
}

}  // namespace

engine::Routine ShowEntryPicture(std::string url, engine::Ref<engine::RawImage> target) {
    if (url.rfind(kFileScheme, 0) != 0) {
        co_await content::PicturePanel::Fill(std::move(url), target);
        // The picture is reduced only once Fill has finished; the panel may be gone by then, or
        // have no texture if none was loaded.
        if (engine::RawImage* image = target.get())
            if (auto picture = image->texture) ShowThumbnail(*image, std::move(picture));
        co_return;
    }
    auto load = engine::WebRequest::GetTexture(url);
    load->Send();
    co_await *load;
    engine::RawImage* image = target.get();
    if (!image) co_return;  // the panel was deleted while its picture was on its way
    if (engine::Transform* loading = image->transform()->Find("loading"))
        loading->gameObject()->SetActive(false);
    if (load->result() == engine::WebResult::Success && load->texture())
        ShowThumbnail(*image, load->texture());
    else
        engine::Log::Warning("The picture of a saved game cannot be shown: " + url +
                             (load->error().empty() ? "" : " (" + load->error() + ")"));
}

void MyPuzzleController::Start() {
    StartCoroutine(InstPieces());
}

engine::Routine MyPuzzleController::InstPieces() {
    // The role, the prefab and the saves are read only after this frame, so values set just after
    // the component starts still count.
    co_await engine::NextFrame{};
    // A copy of its own, because the loop runs over many frames and a deletion may change the
    // saves meanwhile.
    const engine::Json saves = saveController.GetSaves();
    for (const engine::Json& e : saves) {
        const std::optional<ListedPuzzle> p = ReadEntry(e, ScriptRole);
        if (!p) {
            const bool named = e.is_object() && e.contains("name") && e["name"].is_string();
            engine::Log::Warning("A saved game lacks what My puzzles shows and is not listed: " +
                                 (named ? e["name"].get<std::string>() : std::string("(no name)")));
            continue;
        }
        // Only exactly 100 counts as finished. ReadEntry cuts fractions off, so 99.9 becomes 99
        // and stays in the unfinished list.
        const bool finished = p->progress == 100;
        if (finished != (ScriptRole == Role::Finished)) continue;
        // Leaves the loop but not the routine: without a prefab the list still reports itself
        // built, with no panels.
        if (!PanelPrefab) break;
        engine::GameObject* panel = PanelPrefab(transform());
        // The name is the key to the save entry: the unfinished start action passes it on, and
        // deletion looks entries up by it.
        panel->setName(p->name);
        engine::Ref<engine::GameObject> panelRef(panel);
        ++panelCount;
        // Runs as a routine of its own, so a slow picture does not hold up the panels after it.
        if (auto* picture = panel->GetComponent<engine::RawImage>())
            StartCoroutine(ShowEntryPicture(p->imgPath, engine::Ref<engine::RawImage>(picture)));
        // Each panel takes two frames, so a list of 50 needs about 100 to complete.
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        // The raw pointer may dangle after the wait and is taken anew from the reference.
        panel = panelRef.get();
        if (!panel) continue;  // deleted in the two frames it waited
        Fill(panel, *p);
    }
    // Set before the event, so a listener that looks at built already sees true.
    built = true;
    listBuilt.Invoke();
}

void MyPuzzleController::Fill(engine::GameObject* panel, const ListedPuzzle& p) {
    SetText(panel, "default/PieceCountText", std::to_string(p.pieces));
    engine::Button* overlay = nullptr;
    if (engine::Transform* t = panel->transform()->Find("background/Overlay"))
        overlay = t->gameObject()->GetComponent<engine::Button>();
    // Copied for the listeners below, since p is gone long before the player presses the button.
    const std::string path = p.imgPath;
    if (ScriptRole == Role::Unfinished) {
        SetText(panel, "default/PercentText", std::to_string(p.progress) + "%");
        auto* start = panel->AddComponent<MyPuzzleUncompletedButton>();
        // Copied now, so replacing the controller's loadScene later does not reach panels already
        // filled.
        start->loadScene = loadScene;
        engine::Ref<MyPuzzleUncompletedButton> ref(start);
        if (overlay)
            overlay->onClick.AddListener([ref, path] {
                if (MyPuzzleUncompletedButton* b = ref.get()) b->StartGame(path);
            });
    } else {
        auto* start = panel->AddComponent<MyPuzzleCompletedButton>();
        start->loadScene = loadScene;
        engine::Ref<MyPuzzleCompletedButton> ref(start);
        if (overlay)
            overlay->onClick.AddListener([ref, path] {
                if (MyPuzzleCompletedButton* b = ref.get()) b->StartGame(path);
            });
        SetText(panel, "default/TimeText", FormatPlayTime(p.time));
        SetShown(panel, "default/TimeText", p.timerEnabled);
        SetShown(panel, "default/TimeIcon", p.timerEnabled);
    }
}

void MyPuzzleCompletedButton::StartGame(const std::string& path) {
    engine::Prefs::SetString("Path", path);
    // A resume left over from elsewhere would open that game instead of a new one with this
    // picture.
    engine::Prefs::DeleteKey("StartGame");
    Load(loadScene);
}

void MyPuzzleUncompletedButton::StartGame(const std::string& path) {
    engine::Prefs::SetString("Path", path);
    // The component sits on the panel itself, so this is the saved game's name that InstPieces
    // gave it; it marks the start as a resume of that game.
    engine::Prefs::SetString("StartGame", gameObject()->name());
    Load(loadScene);
}

}  // namespace mypuzzles
