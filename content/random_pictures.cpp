/*
 * Fills a carousel of three slots with pictures picked from the server's catalogue and starts a
 * game from the one tapped. A coroutine asks for the category list, then, for each draw, for the
 * pictures of one randomly chosen category, and turns the pick into a panel. The requests share
 * one talker, so they run one after another, and each answer is read before the next request goes
 * out. The panels' button listeners lead back into the selecting and starting methods.
 */
#include "content/random_pictures.h"

#include <string>
#include <utility>

#include "content/catalogue.h"
#include "content/picture_panel.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "server/image_downloader.h"
#include "server/json_values.h"
#include "server/server_properties.h"

namespace content {
namespace {

using engine::Json;
using engine::Prefs;
using Server::ServerProperties;

// Gives null unless the answer is an object whose "result" is an array. The pointer leads into the
// answer itself, so it must not be used once another request has replaced that answer.
const Json* ResultArray(const Json& answer) {
    if (!answer.is_object() || !answer.contains("result") || !answer["result"].is_array())
        return nullptr;
    return &answer["result"];
}

}  // namespace

void RandomPuzzle::Start() {
    // Every random picture is open, whatever its category.
    auto* open = gameObject()->AddComponent<PanelProperties>();
    open->isBought = true;
    // Set before Build starts, because InstImage gives it to each panel as buyData.
    open_ = open;
    StartCoroutine(Build());
}

engine::Routine RandomPuzzle::Build() {
    const std::string token = ServerProperties::authToken();
    while (talker.isBusy) co_await engine::NextFrame{};
    // Marked busy before the coroutine starts, so the wait below holds even if PostJson has not
    // run yet.
    talker.isBusy = true;
    StartCoroutine(talker.PostJson(
        ServerProperties::GetCategoriesAction,
        Json{{"language", Prefs::GetString("Language", "en")}, {"token", token}}, -1, true, true));
    while (talker.isBusy) co_await engine::NextFrame{};
    // Only categories with a readable id are kept, because the picture request below dereferences
    // that id untested. Without a usable list the slots are skipped, yet finished is still set.
    Json categories = Json::array();
    if (const Json* list = ResultArray(talker.resp))
        for (const Json& c : *list)
            if (c.is_object() && Server::ReadString(c.value("id", Json()))) categories.push_back(c);

    // Draws are independent, so two slots can show the same picture. At most 3 x 4 = 12 picture
    // requests are made.
    for (int slot = 0; slot < 3 && !categories.empty(); ++slot) {
        for (int draw = 0; draw < kDraws; ++draw) {
            std::uniform_int_distribution<size_t> pickCategory(0, categories.size() - 1);
            const Json& category = categories[pickCategory(random)];
            while (talker.isBusy) co_await engine::NextFrame{};
            talker.isBusy = true;
            StartCoroutine(talker.PostJson(
                ServerProperties::GetImagesFromCatalogAction,
                Json{{"catalogs_id", *Server::ReadString(category["id"])}, {"token", token}}, -1,
                true, true));
            while (talker.isBusy) co_await engine::NextFrame{};
            const Json* pictures = ResultArray(talker.resp);
            // An empty list has to be skipped before the distribution is built, since size() - 1
            // would wrap around to a huge index. The skip uses up one of the slot's draws.
            if (!pictures || pictures->empty()) continue;
            std::uniform_int_distribution<size_t> pickPicture(0, pictures->size() - 1);
            const Json picture = (*pictures)[pickPicture(random)];
            if (!picture.is_object()) continue;
            InstImage(picture, slot);
            break;
        }
    }
    SetBanners(scrollSnap.get());
    finished = true;
}

void RandomPuzzle::InstImage(const Json& picture, int i) {
    if (!PanelPrefab || !scrollSnap) return;
    engine::GameObject* panel = PanelPrefab(transform());
    if (!panel) return;
    // Named after the slot, not the position: if slot 1 stays empty, the panels are "0" and "2"
    // and panelCount ends at 2.
    panel->setName(std::to_string(i));
    auto* puzzle = panel->GetComponent<PuzzlePanel>();
    if (!puzzle) puzzle = panel->AddComponent<PuzzlePanel>();
    puzzle->buyData = open_;
    puzzle->id = Server::ReadInt(picture.value("id", Json())).value_or(0);
    puzzle->loadScene = loadScene;
    puzzle->UpdateElement();
    if (engine::Transform* t = panel->transform()->Find("Text"))
        if (auto* text = t->gameObject()->GetComponent<engine::Text>())
            text->text = Server::ReadString(picture.value("name", Json())).value_or("");
    panel->transform()->SetParent(scrollSnap.get(), false);
    const std::string url = Server::ReadString(picture.value("image", Json())).value_or("");
    if (auto* image = panel->GetComponent<engine::RawImage>())
        StartCoroutine(PicturePanel::Fill(url, engine::Ref<engine::RawImage>(image)));
    if (auto* button = panel->GetComponent<engine::Button>()) {
        // The listeners outlive this call, so they hold Refs and test them before use.
        engine::Ref<RandomPuzzle> self(this);
        engine::Ref<engine::GameObject> held(panel);
        engine::Ref<PuzzlePanel> heldPuzzle(puzzle);
        const std::string path = Server::ImageDownloader::LocalPictureUrl(url);
        button->onClick.AddPersistentListener([self, held] {
            if (self && held) self->SelectPanel(held.get());
        });
        button->onClick.AddPersistentListener([self, held, heldPuzzle, path] {
            if (self && held && heldPuzzle) self->StartGame(path, held.get(), heldPuzzle.get());
        });
    }
    ++panelCount;
}

void RandomPuzzle::SelectPanel(engine::GameObject* panel) {
    Select(scrollSnap.get(), panel);
}

void RandomPuzzle::StartGame(const std::string& path, engine::GameObject* panel,
                             PuzzlePanel* puzzlePanel) {
    // A tap that BringForward has used up ends here; only a later one can start the game.
    if (BringForward(scrollSnap.get(), panel)) return;
    if (!puzzlePanel || !puzzlePanel->TryStartGame()) return;
    Prefs::SetString("Path", path);
    if (loadScene)
        loadScene(PuzzlePanel::kGameScene);
    else
        engine::SceneManager::LoadScene(PuzzlePanel::kGameScene);
}

}  // namespace content
