#include "scenes/test_scene.h"

#include <algorithm>
#include <array>
#include <string>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/tab_pictures.h"
#include "content/money_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "gameplay/camera_controller.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_menu.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/loose_pieces_view.h"
#include "gameplay/panels_controller.h"
#include "gameplay/pause_button.h"
#include "gameplay/piece_feedback.h"
#include "gameplay/runtime_generation.h"
#include "scenes/scene_ui.h"
#include "scenes/test_scene_finish.h"
#include "scenes/test_scene_toolbar.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

const Color kPanelColor{0.13f, 0.15f, 0.2f, 0.94f};

RectTransform* Rect(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                    Vector2 size) {
    RectTransform* rt = RectTransform::Of(go);
    rt->setAnchors(anchorMin, anchorMax);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(pos);
    return rt;
}

// A canvas the canvas switcher shows and hides by name (switched = true), or an overlay it leaves
// alone.
GameObject* MakeCanvas(const std::string& name, int order, bool switched = true) {
    GameObject* go = GameObject::Create(name);
    if (switched) go->AddComponent<gameplay::CanvasUI>();
    auto* c = go->AddComponent<engine::Canvas>();
    c->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
    c->referenceResolution = {1080, 1920};
    // The portrait layout's box stays whole on a landscape screen too.
    c->screenMatchMode = engine::ScreenMatchMode::Expand;
    c->sortingOrder = order;
    return go;
}

engine::Image* Panel(const std::string& name, GameObject* parent, Color color) {
    GameObject* go = Node(name, parent);
    RectTransform::Of(go)->Stretch();
    auto* img = go->AddComponent<engine::Image>();
    img->color = color;
    return img;
}

engine::Text* Label(const std::string& name, GameObject* parent, const std::string& text, int size,
                    Vector2 pos, Vector2 box, Color color = Color::white()) {
    GameObject* go = Node(name, parent);
    Rect(go, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, box);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = engine::TextAnchor::MiddleCenter;
    return t;
}

engine::Button* MakeButton(const std::string& name, GameObject* parent, const std::string& text,
                           Vector2 anchor, Vector2 pos, Vector2 size, Color color = kAccent) {
    GameObject* go = Node(name, parent);
    Rect(go, anchor, anchor, pos, size);
    auto* img = go->AddComponent<engine::Image>();
    img->color = color;
    auto* b = go->AddComponent<engine::Button>();
    if (!text.empty()) {
        engine::Text* t = Label("Text", go, text, 44, {0, 0}, size, Color(0.1f, 0.1f, 0.12f));
        RectTransform::Of(t->gameObject())->Stretch();
    }
    return b;
}

// Zoom limits in proportion to the framing, the same for every device and orientation: closest a
// quarter of the framed height, farthest one and a half times it. Limits fixed in world units fit
// one board size only (a closest -3 turned a landscape view framed at 2.2 inside out). A pinch
// across a quarter of the screen's height changes the size by a quarter of the framing.
void FitZoomToFraming(gameplay::CameraController& c, float framedSize) {
    const Vector2 limits{0.5f * framedSize, -0.75f * framedSize};
    c.verticalZoomLimits = limits;
    c.horizontalZoomLimits = limits;
    c.tabletVerticalZoom = limits;
    c.tabletHorizontalZoom = limits;
    c.zoomSpeed = 100.f * framedSize / static_cast<float>(std::max(1, engine::Screen::height));
}

// The part of the screen through which the board is seen: the screen less the bands the active
// toolbar lays over its edges (the button strip, the tray's bar). A band as wide as the screen
// cuts from the top or the bottom, any other from the left or the right.
engine::Rect BoardArea(const std::array<engine::Ref<GameObject>, 3>& bars) {
    const float w = static_cast<float>(engine::Screen::width);
    const float h = static_cast<float>(engine::Screen::height);
    float x0 = 0, y0 = 0, x1 = w, y1 = h;
    for (const auto& bar : bars) {
        if (!bar || !bar->activeInHierarchy()) continue;
        for (const char* part : {"Strip", "Bottom"}) {
            engine::Transform* t = bar->transform()->Find(part);
            if (!t || !t->gameObject()->activeInHierarchy()) continue;
            const engine::Rect r = RectTransform::Of(t->gameObject())->worldRect();
            if (r.width >= 0.9f * w) {
                if (r.center().y < h / 2)
                    y0 = std::max(y0, r.yMax());
                else
                    y1 = std::min(y1, r.yMin());
            } else if (r.center().x < w / 2) {
                x0 = std::max(x0, r.xMax());
            } else {
                x1 = std::min(x1, r.xMin());
            }
        }
    }
    return engine::Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}
// A shape button shows whether its shape is the one the puzzle will be cut with: the accent
// ground and a bold label when chosen. It reads the generator, so a shape set by a resumed game
// or by another control shows too.
class ShapeChoice : public engine::Component {
  public:
    engine::Ref<board::PuzzleGenerator_Runtime> generator;
    int pieceType = 0;

    void LateUpdate() override {
        const bool chosen = generator && generator->GetPieceType() == pieceType;
        if (chosen == shown_ && known_) return;
        shown_ = chosen;
        known_ = true;
        if (auto* img = GetComponent<engine::Image>()) img->color = chosen ? kAccent : kChoice;
        if (engine::Transform* t = transform()->Find("Text"))
            if (auto* label = t->GetComponent<engine::Text>())
                label->fontStyle = chosen ? engine::FontStyle::Bold : engine::FontStyle::Normal;
    }

  private:
    bool shown_ = false;
    bool known_ = false;
};

// Frames the board for the screen it is played on, when a puzzle arrives and whenever the screen
// turns: the whole board in view, centred in what the toolbars and the tray's bar leave of the
// screen (below the board in portrait, beside it in landscape), with a small margin. Centring on
// the screen instead put the board's right side under the tray's bar wherever the bar is wider
// than the button strip (a tablet, a desktop window). The board's own fit matches the board's
// width to the screen's, which on a landscape screen leaves most of the board above and below.
// Loose pieces the new view leaves out come back into it; that runs for a few frames, since a
// resumed game's pieces and the toolbar of the new layout settle in the frames after the turn,
// and the framing follows the toolbar while it settles.
class BoardFraming : public engine::Component {
  public:
    engine::Ref<engine::Camera> camera;
    engine::Ref<gameplay::CameraController> cameraController;
    std::array<engine::Ref<GameObject>, 3> bars;

    void LateUpdate() override {
        engine::GameObject* root = GameObject::FindWithTag("Puzzle_Main");
        auto* pc = root ? root->GetComponent<board::PuzzleController>() : nullptr;
        if (!pc || !camera || pc->pieces.empty()) return;
        const bool same = framed_.get() == pc && width_ == engine::Screen::width &&
                          height_ == engine::Screen::height;
        if (!same) {
            settleFrames_ = kSettleFrames;
            frame(*pc);
        }
        if (settleFrames_ > 0) {
            --settleFrames_;
            if (BoardArea(bars) != area_) frame(*pc);
            gameplay::BringLoosePiecesIntoView(*camera, *pc, area_);
        }
    }

  private:
    void frame(board::PuzzleController& pc) {
        framed_ = &pc;
        width_ = engine::Screen::width;
        height_ = engine::Screen::height;
        area_ = BoardArea(bars);
        const float w = static_cast<float>(width_);
        const float h = static_cast<float>(height_);
        const engine::Vector3 size = pc.puzzleBounds.size();
        if (!(w > 0) || !(h > 0) || !(size.x > 0) || !(size.y > 0)) return;
        // Bars that leave no room (a window shrunk to a strip) frame on the whole screen.
        const engine::Rect area = area_.width >= 0.25f * w && area_.height >= 0.25f * h
                                      ? area_
                                      : engine::Rect(0, 0, w, h);
        // World half-height that shows `extent` world units across `pixels` of an h-pixel-high
        // screen: the camera's size is half the world height the screen shows.
        const bool portrait = width_ < height_;
        const float byWidth = size.x * (portrait ? 1.02f : 1.08f) * h / (2 * area.width);
        const float byHeight = size.y * (portrait ? 1.2f : 1.08f) * h / (2 * area.height);
        camera->orthographicSize = std::max(byWidth, byHeight);
        // The board's centre under the area's centre: the camera stands off the board's centre
        // by what the area's centre is off the screen's, in world units at the new size.
        const float unit = 2 * camera->orthographicSize / h;
        const engine::Vector2 off = (area.center() - engine::Vector2(w / 2, h / 2)) * unit;
        const engine::Vector3 c = pc.puzzleBounds.center;
        const engine::Vector3 at(c.x - off.x, c.y - off.y, camera->transform()->position().z);
        if (cameraController) {
            cameraController->defaultPositions = at;
            cameraController->ReInit();
            FitZoomToFraming(*cameraController, camera->orthographicSize);
            // A pan box in world units at size 6 suits one board size only: at a landscape
            // framing (a size of 2 to 3) it let the camera go 20 units and more, boards away.
            cameraController->FitPanToArea(pc.puzzleBounds);
        } else {
            camera->transform()->setPosition(at);
        }
    }

    static constexpr int kSettleFrames = 5;
    engine::Ref<board::PuzzleController> framed_;
    int width_ = 0;
    int height_ = 0;
    int settleFrames_ = 0;
    engine::Rect area_;
};

std::function<std::string()>& fallbackPicture() {
    static std::function<std::string()> provider;
    return provider;
}

// Back on the failure panel: the game goes on with a picture that can be played, or returns to
// the set-up screen (a picture that did not arrive may arrive on a second try). Never a quit:
// the player asked to go back, not to leave.
void LeaveFailedPicture(GameObject* failedPanel) {
    const std::string current = engine::Prefs::GetString("Path");
    const std::string fallback = fallbackPicture() ? fallbackPicture()() : std::string();
    if (!fallback.empty() && fallback != current &&
        gameplay::RuntimeGeneration::PictureProblem(fallback).empty()) {
        engine::Prefs::SetString("Path", fallback);
        engine::Prefs::DeleteKey("StartGame");
        engine::SceneManager::LoadScene(kTestSceneName);
        return;
    }
    if (failedPanel) failedPanel->SetActive(false);
    gameplay::GenerateUIController::Instance()->ShowCanvas("Setup");
}

}  // namespace

void SetFallbackPicture(std::function<std::string()> provider) {
    fallbackPicture() = std::move(provider);
}

void BuildTestScene() {
    // Camera with the generator, as the carousel and the set-up expect it.
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform()->setPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->orthographicSize = 6;
    cam->backgroundColor = Color(0.2f, 0.23f, 0.3f, 1);
    auto* generator = camObj->AddComponent<board::PuzzleGenerator_Runtime>();
    board::AssignTabPictures(*generator);
    generator->anchoring = board::PuzzleAnchor::Center;
    generator->rows = 2;
    generator->cols = 3;
    auto* cameraController = camObj->AddComponent<gameplay::CameraController>();
    cameraController->defaultPositions = engine::Vector3(0, 0, -10);  // where the camera stands
    FitZoomToFraming(*cameraController, cam->orthographicSize);       // framed again per puzzle
    // Taps on the set-up screen are not meant for the board; the game controller switches the
    // camera on once the game runs.
    cameraController->setEnabled(false);

    GameObject* sys = GameObject::Create("EventSystem");
    sys->AddComponent<engine::EventSystem>();
    GameObject* screenObj = GameObject::Create("ScreenManager");
    auto* screenManager = screenObj->AddComponent<gameplay::GreatScreenManager>();
    GameObject* moneyObj = GameObject::Create("Money");
    auto* money = moneyObj->AddComponent<content::MoneyManager>();

    // Canvases.
    GameObject* setupCanvas = MakeCanvas("Setup", 10);
    GameObject* gameCanvas = MakeCanvas("Game", 10);
    GameObject* pauseCanvas = MakeCanvas("Pause", 20);
    GameObject* finishCanvas = MakeCanvas("Finish", 30);
    // Loading and failure cover whatever canvas is shown, so they live on their own.
    GameObject* overlayCanvas = MakeCanvas("Overlay", 40, false);

    // ---- Set-up screen ----
    Panel("Backdrop", setupCanvas, kPanelColor);
    Label("Title", setupCanvas, "How many pieces?", 64, {0, 700}, {1000, 120});
    GameObject* carouselObj = Node("PieceCounts", setupCanvas);
    // A portrait-wide strip at the centre, cut at its edges, so it centres a panel on any screen.
    Rect(carouselObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 380}, {1080, 360});
    carouselObj->AddComponent<engine::RectMask2D>();
    auto* scroll = carouselObj->AddComponent<engine::ScrollRect>();
    scroll->vertical = false;
    GameObject* content = Node("Content", carouselObj);
    RectTransform* contentRt = Rect(content, {0, 0}, {0, 1}, {0, 0}, {0, 0});
    contentRt->setPivot({0, 0.5f});
    auto* row = content->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 40;
    row->padding = {390, 390, 30, 30};
    content->AddComponent<engine::ContentSizeFitter>()->horizontalFit =
        engine::ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = contentRt;
    auto* carousel = carouselObj->AddComponent<engine::Carousel>();
    carousel->changeColor = true;
    carousel->colorPanel = kAccent;
    carousel->changeSize = true;
    carousel->changeScale = 0.1f;
    auto* counts = carouselObj->AddComponent<gameplay::PieceCountCarousel>();
    counts->puzzleGenerator = generator;
    auto* countController = carouselObj->AddComponent<gameplay::CountPieceController>();
    countController->scroll = carousel;
    countController->prefab = [] {
        GameObject* panel = GameObject::Create("CountPanel");
        RectTransform::Of(panel)->setSizeDelta({300, 300});
        panel->AddComponent<engine::Image>()->color = Color(0.95f, 0.95f, 0.95f);
        panel->AddComponent<engine::LayoutElement>()->preferredWidth = 300;
        engine::Text* n = Label("Text", panel, "", 96, {0, 40}, {300, 140}, Color::black());
        n->fontStyle = engine::FontStyle::Bold;
        GameObject* price = Node("Price", panel);
        Rect(price, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -80}, {300, 80});
        Label("Text", price, "", 48, {0, 0}, {300, 80}, Color(0.5f, 0.35f, 0.05f));
        return panel;
    };

    // The chosen picture with the grid of the chosen count and shape drawn over it.
    GameObject* pictureObj = Node("Picture", setupCanvas);
    Rect(pictureObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {720, 420});
    auto* pictureImage = pictureObj->AddComponent<engine::RawImage>();
    pictureImage->raycastTarget = false;
    GameObject* previewObj = Node("GridPreview", setupCanvas);
    Rect(previewObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {720, 420});
    auto* previewImage = previewObj->AddComponent<engine::RawImage>();
    previewImage->raycastTarget = false;
    auto* preview = previewObj->AddComponent<gameplay::GridPreview>();
    preview->puzzleGenerator = generator;
    preview->rawImage = previewImage;
    preview->drawShape = true;
    engine::Ref<gameplay::GridPreview> previewRef(preview);
    counts->panelChanged.AddPersistentListener([previewRef](int) {
        if (previewRef) previewRef->SetGrid();
    });
    auto* chosen = pictureObj->AddComponent<gameplay::SetupPicture>();
    chosen->picture = pictureImage;
    chosen->fitted.emplace_back(RectTransform::Of(previewObj));
    chosen->fittedChanged.AddPersistentListener([previewRef] {
        if (previewRef) previewRef->SetGrid();
    });

    engine::Ref<board::PuzzleGenerator_Runtime> gen(generator);
    const char* shapes[3] = {"Smooth", "Square", "Arrow"};
    for (int i = 0; i < 3; ++i) {
        engine::Button* b =
            MakeButton(std::string(shapes[i]) + "Button", setupCanvas, shapes[i], {0.5f, 0.5f},
                       {-320.f + 320.f * i, -330}, {280, 110}, kChoice);
        b->onClick.AddPersistentListener([gen, i, previewRef] {
            if (!gen) return;
            if (i == 0) gen->SetSmoothPiece();
            if (i == 1) gen->SetSquarePiece();
            if (i == 2) gen->SetArrowPiece();
            if (previewRef) previewRef->SetGrid();
        });
        auto* look = b->gameObject()->AddComponent<ShapeChoice>();
        look->generator = generator;
        look->pieceType = i;
    }
    GameObject* rotationObj = Node("RotationToggle", setupCanvas);
    Rect(rotationObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -480}, {600, 110});
    rotationObj->AddComponent<engine::Image>()->color = Color(0.85f, 0.87f, 0.92f);
    auto* rotation = rotationObj->AddComponent<engine::Toggle>();
    Label("Text", rotationObj, "Turned pieces", 44, {40, 0}, {500, 110}, Color::black());
    // The box shows where the mark goes while the switch is off.
    GameObject* box = Node("Box", rotationObj);
    Rect(box, {0, 0.5f}, {0, 0.5f}, {60, 0}, {70, 70});
    auto* boxImg = box->AddComponent<engine::Image>();
    boxImg->color = Color(0.45f, 0.48f, 0.55f);
    boxImg->raycastTarget = false;
    GameObject* boxInside = Node("Inside", box);
    Rect(boxInside, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {58, 58});
    auto* insideImg = boxInside->AddComponent<engine::Image>();
    insideImg->color = Color(0.95f, 0.96f, 0.98f);
    insideImg->raycastTarget = false;
    GameObject* check = Node("Checkmark", rotationObj);
    Rect(check, {0, 0.5f}, {0, 0.5f}, {60, 0}, {46, 46});
    auto* checkImg = check->AddComponent<engine::Image>();
    checkImg->color = kAccent;
    rotation->graphic = checkImg;
    rotation->SetIsOnWithoutNotify(false);
    rotation->onValueChanged.AddPersistentListener([gen](bool on) {
        if (!gen) return;
        if (on)
            gen->EnableRandomizeRotation();
        else
            gen->DisableRandomizeRotation();
    });
    engine::Button* start =
        MakeButton("StartButton", setupCanvas, "Start", {0.5f, 0.5f}, {0, -680}, {520, 150});

    GameObject* loading = Node("LoadingPanel", overlayCanvas);
    RectTransform::Of(loading)->Stretch();
    loading->AddComponent<engine::Image>()->color = Color(0, 0, 0, 0.85f);
    Label("Text", loading, "Loading...", 64, {0, 0}, {900, 140});

    // A card over a dimmed set-up screen: what went wrong, in words, and the way back.
    GameObject* failed = Node("FailedPanel", overlayCanvas);
    RectTransform::Of(failed)->Stretch();
    failed->AddComponent<engine::Image>()->color = Color(0.05f, 0.06f, 0.09f, 0.9f);
    GameObject* failedCard = RoundedCard(failed, {0, 0}, {960, 680});
    Label("Title", failedCard, "Can't play this picture", 60, {0, 230}, {880, 100}, kAccent)
        ->fontStyle = engine::FontStyle::Bold;
    engine::Text* failedText =
        Label("Text", failedCard, "", 46, {0, 40}, {860, 240}, Color(0.9f, 0.91f, 0.95f));
    engine::Button* back =
        MakeButton("BackButton", failedCard, "Back", {0.5f, 0.5f}, {0, -210}, {520, 140});
    engine::Ref<GameObject> failedRef(failed);
    back->onClick.AddPersistentListener([failedRef] { LeaveFailedPicture(failedRef.get()); });
    failed->SetActive(false);

    // ---- Game controller and set-up, configured before they wake ----
    GameObject* controllerObj = GameObject::Create("GameController");
    controllerObj->SetActive(false);
    auto* setup = controllerObj->AddComponent<gameplay::RuntimeGeneration>();
    auto* gc = controllerObj->AddComponent<gameplay::GameController>();
    gc->setEnabled(false);
    engine::Ref<gameplay::GameController> gcRef(gc);
    engine::Ref<gameplay::RuntimeGeneration> setupRef(setup);
    auto leave = [gcRef] {
        // Leaving keeps the game in progress, as quitting does.
        if (gcRef && !gcRef->gameFinished) gcRef->Save();
        engine::Application::Quit();
    };

    // ---- Game canvas: the three toolbars and the hints panel ----
    GameObject* hintsPanel = Node("HintsPanel", gameCanvas);
    RectTransform::Of(hintsPanel)->Stretch();
    hintsPanel->AddComponent<engine::Image>()->color = Color(0, 0, 0, 0.75f);
    hintsPanel->AddComponent<gameplay::Panel>();
    Label("Title", hintsPanel, "Get hints", 72, {0, 260}, {900, 120});
    GameObject* notMoney = Node("NotMoneyPanel", hintsPanel);
    Rect(notMoney, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -430}, {900, 120});
    notMoney->AddComponent<engine::Image>()->color = Color(0.6f, 0.1f, 0.12f, 0.95f);
    Label("Text", notMoney, "Not enough coins", 48, {-80, 0}, {700, 120});
    notMoney->SetActive(false);

    ToolbarInputs toolbarIn;
    toolbarIn.gameCanvas = gameCanvas;
    toolbarIn.notMoneyPanel = notMoney;
    toolbarIn.gameController = gc;
    toolbarIn.money = money;
    toolbarIn.cameraController = cameraController;
    const ToolbarParts bars = BuildToolbars(toolbarIn);
    gameplay::GameMenu* menu = bars.menus[kPortraitPhone];
    BuildHintsPanelButtons(hintsPanel, notMoney, menu);
    hintsPanel->SetActive(false);

    // ---- Pause canvas ----
    // A card over the dimmed board, as the scene's other messages: buttons floating on the
    // backdrop read as part of the board.
    Panel("Backdrop", pauseCanvas, Color(0, 0, 0, 0.7f));
    GameObject* pauseCard = RoundedCard(pauseCanvas, {0, 0}, {720, 900});
    Label("Title", pauseCard, "Paused", 80, {0, 300}, {640, 140});
    BuildPauseButtons(pauseCard, menu, leave);

    // ---- Finish canvas: a card beside the finished picture, which stays in view ----
    FinishInputs finishIn;
    finishIn.finishCanvas = finishCanvas;
    finishIn.gameController = gc;
    finishIn.menu = menu;
    finishIn.generator = generator;
    finishIn.money = money;
    finishIn.leaveGame = leave;
    BuildFinishScreen(finishIn);

    setup->puzzleGenerator = generator;
    setup->gameController = gc;
    setup->loadingPanel = loading;
    setup->failedPanel = failed;
    setup->failedMessage = failedText;
    setup->clearOldSaves = false;  // resuming from My puzzles needs the save
    gc->money = money;
    gc->generator = generator;
    gc->runtimeGeneration = setup;
    gc->screenManager = screenManager;
    gc->gameCamera = cam;
    gc->findByTag = true;
    gc->parkEnabled = true;
    gc->fitToScreenAnchor = board::ScreenAnchor::None;  // BoardFraming frames it
    auto* framing = controllerObj->AddComponent<BoardFraming>();
    framing->camera = cam;
    framing->cameraController = cameraController;
    for (size_t i = 0; i < bars.bars.size(); ++i) framing->bars[i] = bars.bars[i];
    gc->pauseUI = pauseCanvas;
    gc->timerGameObject = bars.timerObjects[kPortraitPhone];
    gc->timerGameObjectHorizontal = bars.timerObjects[kLandscapePhone];
    gc->timerGameObjectHorizontalTablet = bars.timerObjects[kLandscapeTablet];
    gc->timerCounterUI = bars.timerTexts[kPortraitPhone];
    gc->timerCounterUIHorizontal = bars.timerTexts[kLandscapePhone];
    gc->timerCounterUIHorizontalTablet = bars.timerTexts[kLandscapeTablet];
    gc->hintCounterUI = bars.hintCounters[kPortraitPhone];
    gc->hintCounterUIHorizontal = bars.hintCounters[kLandscapePhone];
    gc->hintCounterUIHorizontalTablet = bars.hintCounters[kLandscapeTablet];
    gc->soundGrab = engine::AudioClip::Load("Audio/Sounds/Grab");
    gc->soundDrop = engine::AudioClip::Load("Audio/Sounds/Drop");
    gc->soundAssemble = engine::AudioClip::Load("Audio/Sounds/Assemble");
    gc->musicMain = engine::AudioClip::Load("Audio/Music/GameMusic");
    gc->hintLimit = 3;
    gc->timer = 0;
    for (engine::Button* pauseButton : bars.pauseButtons) {
        if (!pauseButton) continue;
        engine::Ref<gameplay::PauseButton> face(pauseButton->GetComponent<gameplay::PauseButton>());
        gc->pauseChanged.AddPersistentListener([face](bool paused) {
            if (face) face->Show(paused);
        });
    }
    start->onClick.AddPersistentListener([setupRef] {
        if (!setupRef) return;
        gameplay::GenerateUIController::Instance()->ShowCanvas("Game");
        setupRef->GeneratePuzzle();
    });

    // The switchers gather the canvases and panels made above when they wake. The set-up screen
    // shows for a new game; resuming (the controller wakes next) goes straight to "Game".
    GameObject* switchers = GameObject::Create("Switchers");
    switchers->AddComponent<gameplay::PanelsController>();
    auto* canvases = switchers->AddComponent<gameplay::GenerateUIController>();
    canvases->ShowCanvas("Setup");

    // Lifting, settling and snapping looks; drawn after every other update of the frame.
    GameObject::Create("PieceFeedback")->AddComponent<gameplay::PieceFeedback>();

    controllerObj->SetActive(true);
}

void RegisterTestScene() {
    if (!engine::SceneManager::Exists(kTestSceneName))
        engine::SceneManager::Register(kTestSceneName, &BuildTestScene);
}

}  // namespace scenes
