#include "scenes/test_scene_snapshot.h"

#include <memory>
#include <string>

#include "board/puzzle_generator.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/ui.h"
#include "gameplay/generate_ui_controller.h"
#include "scenes/scene_kit.h"
#include "scenes/test_scene_look.h"
#include "shell/language_parser.h"
#include "snapshot/snapshot_mode.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using shell::ThemeRole;

// Opens and closes snapshot mode and keeps it to the finish screen: once the finish canvas
// goes (Play again, Leave), the camera draws unfiltered again.
class SnapshotView : public engine::Component {
  public:
    static inline engine::Ref<SnapshotView> instance;

    engine::Ref<snapshot::SnapshotMode> mode;
    engine::Ref<GameObject> card, opener, view;
    engine::Ref<board::PuzzleGenerator_Runtime> generator;

    void Awake() override { instance = this; }

    void Enter() {
        snapshot::SnapshotMode* m = mode.get();
        if (!m) return;
        if (GameObject* c = card.get()) c->SetActive(false);
        if (GameObject* o = opener.get()) o->SetActive(false);
        if (GameObject* v = view.get()) v->SetActive(true);
        m->setEnabled(true);
        if (snapshot::SnapshotCanvas* overlay = m->snapshotCanvas.get();
            overlay && !m->filters.empty())
            overlay->SetFilterProperties(*m->filters[static_cast<size_t>(m->filterIndex)]);
    }

    void Leave() {
        if (snapshot::SnapshotMode* m = mode.get()) m->setEnabled(false);
        if (GameObject* v = view.get()) v->SetActive(false);
        if (GameObject* c = card.get()) c->SetActive(true);
        if (GameObject* o = opener.get()) o->SetActive(true);
    }

    bool shown() const {
        const snapshot::SnapshotMode* m = mode.get();
        return m && m->enabled();
    }

    void LateUpdate() override {
        if (shown() && !gameplay::GenerateUIController::IsShown("Finish")) Leave();
    }
    void OnDisable() override {
        if (shown()) Leave();
    }

    std::shared_ptr<engine::Texture2D> Picture() const {
        board::PuzzleGenerator_Runtime* g = generator.get();
        snapshot::SnapshotMode* m = mode.get();
        engine::TexturePtr source = g ? g->GetSourceImage() : nullptr;
        if (!source || !m || m->filters.empty()) return nullptr;
        // A new picture every time: whoever shares it may draw into it.
        const size_t index = shown() ? static_cast<size_t>(m->filterIndex) : 0;
        return m->filters[index]->Apply(*source);
    }
};

// The portrait canvas shows its box whole on a landscape screen, at half its phone size and
// less: the bar's name and Done read small there, so they grow by half again.
class LandscapeGrow : public engine::Component {
  public:
    void LateUpdate() override {
        const bool landscape = engine::Screen::width > engine::Screen::height;
        const float k = landscape ? 1.5f : 1.f;
        if (transform()->localScale().x != k) transform()->setLocalScale({k, k, 1});
    }
};

// "Filters" over the picture's corner: top right above the card in portrait, top left in
// landscape, where the picture is and the card is not.
class OpenerPlace : public engine::Component {
  public:
    void LateUpdate() override {
        const bool landscape = engine::Screen::width > engine::Screen::height;
        if (landscape == landscape_ && known_) return;
        landscape_ = landscape;
        known_ = true;
        const engine::Vector2 corner = landscape ? engine::Vector2(0, 1) : engine::Vector2(1, 1);
        Place(gameObject(), corner, corner, corner, {landscape ? 36.f : -36.f, -36}, {300, 120});
        const float k = landscape ? 1.5f : 1.f;
        transform()->setLocalScale({k, k, 1});
    }

  private:
    bool landscape_ = false;
    bool known_ = false;
};

}  // namespace

void BuildFinishSnapshot(const SnapshotInputs& in) {
    if (!in.finishCanvas || !in.card || !in.camera) return;

    engine::Button* open =
        MakeButton("FiltersButton", in.finishCanvas, shell::Say("Snapshot.Enter"), kAccent,
                   {.size = 44, .color = kInk, .style = kBold}, Rounded(34));
    Place(open->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-36, -36}, {300, 120});
    DressButton(open, ThemeRole::Accent, ThemeRole::OnAccent);
    open->gameObject()->AddComponent<OpenerPlace>();

    GameObject* view = Node("SnapshotView", in.finishCanvas);
    Fill(view);
    // The filter's name on a pill at the top, with a dot in the filter's colour.
    GameObject* bar = Node("FilterBar", view);
    Place(bar, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -36}, {620, 120});
    Themed(Paint(bar, Color::white(), Rounded(60))->gameObject(), ThemeRole::Card);
    bar->GetComponent<engine::Image>()->raycastTarget = false;
    GameObject* dot = Node("Dot", bar);
    Place(dot, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {34, 0}, {52, 52});
    engine::Image* dotImage = Paint(dot, Color::white(), Rounded(26));
    dotImage->raycastTarget = false;
    engine::Text* name = Label(bar, "None", {.size = 48, .style = kBold},
                               Anchors{{0, 0}, {1, 1}, {100, 0}, {-40, 0}}, "Name");
    name->raycastTarget = false;
    Themed(name, ThemeRole::Ink);
    // Under the bar, growing with it.
    GameObject* hintPill = Node("HintPill", bar);
    Place(hintPill, {0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0, -14}, {760, 70});
    Themed(Paint(hintPill, Color::white(), Rounded(35))->gameObject(), ThemeRole::Card);
    hintPill->GetComponent<engine::Image>()->raycastTarget = false;
    // A mouse has two buttons to step with; a finger has taps.
    engine::Text* hint =
        Label(hintPill,
              shell::Say(engine::Input::touchSupported() ? "Snapshot.Hint" : "Snapshot.HintMouse"),
              {.size = 32}, "Hint");
    hint->raycastTarget = false;
    Themed(hint, ThemeRole::SoftInk);
    engine::Button* done = MakeButton("DoneButton", view, shell::Say("Snapshot.Leave"), kChoice,
                                      {.size = 48, .color = kInk, .style = kBold}, Rounded(34));
    Place(done->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {480, 130});
    DressButton(done);
    for (GameObject* go : {bar, done->gameObject()}) go->AddComponent<LandscapeGrow>();
    view->SetActive(false);

    // The mode goes on the camera, configured before it wakes: the camera's object is off for
    // the moment it takes (nothing of it has started yet; the scene is being built).
    GameObject* camObj = in.camera->gameObject();
    const bool wasActive = camObj->activeSelf();
    camObj->SetActive(false);
    auto* mode = camObj->AddComponent<snapshot::SnapshotMode>();
    engine::Ref<engine::Text> nameRef(name);
    engine::Ref<engine::Image> dotRef(dotImage);
    mode->snapshotCanvasPrefab = [view, nameRef, dotRef]() -> snapshot::SnapshotCanvas* {
        auto* overlay = view->AddComponent<snapshot::SnapshotCanvas>();
        overlay->filterEffectText = nameRef;
        overlay->graphics.emplace_back(engine::Ref<engine::Graphic>(dotRef.get()));
        return overlay;
    };
    mode->setEnabled(false);
    camObj->SetActive(wasActive);

    auto* logic = in.finishCanvas->AddComponent<SnapshotView>();
    logic->mode = mode;
    logic->card = in.card;
    logic->opener = open->gameObject();
    logic->view = view;
    logic->generator = in.generator;
    engine::Ref<SnapshotView> ref(logic);
    open->onClick.AddPersistentListener([ref] {
        if (ref) ref->Enter();
    });
    done->onClick.AddPersistentListener([ref] {
        if (ref) ref->Leave();
    });
}

std::shared_ptr<engine::Texture2D> ShownFinishPicture() {
    SnapshotView* view = SnapshotView::instance.get();
    return view ? view->Picture() : nullptr;
}

bool SnapshotModeShown() {
    SnapshotView* view = SnapshotView::instance.get();
    return view && view->shown();
}

}  // namespace scenes
