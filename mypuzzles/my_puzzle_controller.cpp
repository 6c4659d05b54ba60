#include "mypuzzles/my_puzzle_controller.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "content/picture_panel.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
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
    if (engine::Transform* t = panel->transform()->Find(path))
        if (auto* label = t->gameObject()->GetComponent<engine::Text>()) label->text = text;
}

void SetShown(engine::GameObject* panel, const char* path, bool shown) {
    if (engine::Transform* t = panel->transform()->Find(path)) t->gameObject()->SetActive(shown);
}

const engine::Json* Member(const engine::Json& e, const char* key) {
    const auto it = e.find(key);
    return it == e.end() ? nullptr : &*it;
}

}  // namespace

std::string FormatPlayTime(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    // Past this the hours would not fit the integer; no game is played that long.
    constexpr double kMax = 1e15;
    const auto s = static_cast<int64_t>(std::nearbyint(std::min(seconds, kMax)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60));
    return buf;
}

std::optional<ListedPuzzle> ReadEntry(const engine::Json& e, Role role) {
    if (!e.is_object()) return std::nullopt;
    const engine::Json* name = Member(e, "name");
    const engine::Json* path = Member(e, "img_path");
    const engine::Json* pieces = Member(e, "pieces");
    const engine::Json* progress = Member(e, "game_progress");
    if (!name || !name->is_string() || !path || !path->is_string() || !pieces ||
        !pieces->is_number() || !progress || !progress->is_number())
        return std::nullopt;
    ListedPuzzle p;
    p.name = name->get<std::string>();
    p.imgPath = path->get<std::string>();
    // Truncated as the save truncates; a value no game writes is held to the integer's range.
    const auto whole = [](const engine::Json& v) -> int64_t {
        if (v.is_number_integer()) return v.get<int64_t>();
        const double d = v.get<double>();
        constexpr auto lo = static_cast<double>(std::numeric_limits<int32_t>::min());
        constexpr auto hi = static_cast<double>(std::numeric_limits<int32_t>::max());
        return static_cast<int64_t>(std::trunc(std::clamp(d, lo, hi)));
    };
    p.pieces = whole(*pieces);
    p.progress = whole(*progress);
    if (role == Role::Finished) {
        const engine::Json* time = Member(e, "time");
        const engine::Json* timer = Member(e, "timer_enabled");
        if (!time || !time->is_number() || !timer || !timer->is_boolean()) return std::nullopt;
        p.time = time->get<double>();
        p.timerEnabled = timer->get<bool>();
    }
    return p;
}

engine::Routine ShowEntryPicture(std::string url, engine::Ref<engine::RawImage> target) {
    if (url.rfind(kFileScheme, 0) != 0) {
        co_await content::PicturePanel::Fill(std::move(url), target);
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
        image->texture = load->texture();
    else
        engine::Log::Warning("The picture of a saved game cannot be shown: " + url +
                             (load->error().empty() ? "" : " (" + load->error() + ")"));
}

void MyPuzzleController::Start() {
    StartCoroutine(InstPieces());
}

engine::Routine MyPuzzleController::InstPieces() {
    co_await engine::NextFrame{};
    const engine::Json saves = saveController.GetSaves();
    for (const engine::Json& e : saves) {
        const std::optional<ListedPuzzle> p = ReadEntry(e, ScriptRole);
        if (!p) {
            const engine::Json* name = e.is_object() ? Member(e, "name") : nullptr;
            engine::Log::Warning(
                "A saved game lacks what My puzzles shows and is not listed: " +
                (name && name->is_string() ? name->get<std::string>() : std::string("(no name)")));
            continue;
        }
        const bool finished = p->progress == 100;
        if (finished != (ScriptRole == Role::Finished)) continue;
        if (!PanelPrefab) break;
        engine::GameObject* panel = PanelPrefab(transform());
        panel->setName(p->name);
        engine::Ref<engine::GameObject> panelRef(panel);
        ++panelCount;
        if (auto* picture = panel->GetComponent<engine::RawImage>())
            StartCoroutine(ShowEntryPicture(p->imgPath, engine::Ref<engine::RawImage>(picture)));
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        panel = panelRef.get();
        if (!panel) continue;  // deleted in the two frames it waited
        Fill(panel, *p);
    }
    built = true;
    listBuilt.Invoke();
}

void MyPuzzleController::Fill(engine::GameObject* panel, const ListedPuzzle& p) {
    SetText(panel, "default/PieceCountText", std::to_string(p.pieces));
    engine::Button* overlay = nullptr;
    if (engine::Transform* t = panel->transform()->Find("background/Overlay"))
        overlay = t->gameObject()->GetComponent<engine::Button>();
    const std::string path = p.imgPath;
    if (ScriptRole == Role::Unfinished) {
        SetText(panel, "default/PercentText", std::to_string(p.progress) + "%");
        auto* start = panel->AddComponent<MyPuzzleUncompletedButton>();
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
    engine::Prefs::SetString("StartGame", gameObject()->name());
    Load(loadScene);
}

}  // namespace mypuzzles
