#pragma once
// Three pictures drawn at random from the whole catalogue, on a carousel of the menu; a tap on
// the front panel starts a game with its picture, a tap on a side panel brings it forward.
#include <functional>
#include <random>
#include <string>

#include "content/offer_day.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "server/server_talker.h"

namespace content {

class PanelProperties;
class PuzzlePanel;

class RandomPuzzle : public engine::Component, public Carousel {
  public:
    // A category drawn for a slot may hold no pictures; the slot draws again, this many times
    // in all, before it is left empty.
    static constexpr int kDraws = 4;

    std::function<engine::GameObject*(engine::Transform* parent)> PanelPrefab;
    engine::Ref<engine::Transform> scrollSnap;
    std::function<void(const std::string&)> loadScene;
    Server::ServerTalker talker;
    std::mt19937 random{std::random_device{}()};

    bool finished = false;
    int panelCount = 0;

    void Start() override;
    void SelectPanel(engine::GameObject* panel);
    void StartGame(const std::string& path, engine::GameObject* panel, PuzzlePanel* puzzlePanel);

  private:
    engine::Routine Build();
    void InstImage(const engine::Json& picture, int i);
    engine::Ref<PanelProperties> open_;
};

}  // namespace content
