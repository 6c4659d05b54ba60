#include "scenes/test_scene.h"

#include <string>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/tab_pictures.h"
#include "content/money_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "gameplay/board_framing.h"
#include "gameplay/camera_controller.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_menu.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/panels_controller.h"
#include "gameplay/pause_button.h"
#include "gameplay/piece_feedback.h"
#include "gameplay/runtime_generation.h"
#include "scenes/scene_kit.h"
#include "scenes/test_scene_finish.h"
#include "scenes/test_scene_toolbar.h"
#include "shell/language_parser.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

const Color kPanelColor{0.13f, 0.15f, 0.2f, 0.94f};

// A canvas the canvas switcher shows and hides by name (switched = true), or an overlay it leaves
// alone. The portrait layout's box stays whole on a landscape screen too.
GameObject* GameCanvas(const std::string& name, int order, bool switched = true) {
    GameObject* go = MakeCanvas(name, {1080, 1920}, order)->gameObject();
    if (switched) go->AddComponent<gameplay::CanvasUI>();
    return go;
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
    gameplay::FitZoomToFraming(*cameraController,
                               cam->orthographicSize);  // framed again per puzzle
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
    GameObject* setupCanvas = GameCanvas("Setup", 10);
    GameObject* gameCanvas = GameCanvas("Game", 10);
    GameObject* pauseCanvas = GameCanvas("Pause", 20);
    GameObject* finishCanvas = GameCanvas("Finish", 30);
    // Loading and failure cover whatever canvas is shown, so they live on their own.
    GameObject* overlayCanvas = GameCanvas("Overlay", 40, false);

    // ---- Set-up screen ----
    Backdrop("Backdrop", setupCanvas, kPanelColor);
    Label(setupCanvas, shell::Say("SetupTitle"), {.size = 64}, {0, 700}, {1000, 120}, "Title");
    GameObject* carouselObj = Node("PieceCounts", setupCanvas);
    // A portrait-wide strip at the centre, cut at its edges, so it centres a panel on any screen.
    Centred(carouselObj, {0, 380}, {1080, 360});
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
        Paint(panel, Color(0.95f, 0.95f, 0.95f));
        panel->AddComponent<engine::LayoutElement>()->preferredWidth = 300;
        Label(panel, "", {.size = 96, .color = Color::black(), .style = kBold}, {0, 40},
              {300, 140});
        GameObject* price = Node("Price", panel);
        Centred(price, {0, -80}, {300, 80});
        Label(price, "", {.size = 48, .color = Color(0.5f, 0.35f, 0.05f)}, {0, 0}, {300, 80});
        return panel;
    };

    // The chosen picture with the grid of the chosen count and shape drawn over it.
    GameObject* pictureObj = Node("Picture", setupCanvas);
    Centred(pictureObj, {0, -40}, {720, 420});
    auto* pictureImage = pictureObj->AddComponent<engine::RawImage>();
    pictureImage->raycastTarget = false;
    GameObject* previewObj = Node("GridPreview", setupCanvas);
    Centred(previewObj, {0, -40}, {720, 420});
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
    const char* shapeTexts[3] = {"ShapeSmooth", "ShapeSquare", "ShapeArrow"};
    for (int i = 0; i < 3; ++i) {
        engine::Button* b =
            MakeButton(std::string(shapes[i]) + "Button", setupCanvas, shell::Say(shapeTexts[i]));
        Centred(b, {-320.f + 320.f * i, -330}, {280, 110});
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
    Centred(rotationObj, {0, -480}, {600, 110});
    Paint(rotationObj, Color(0.85f, 0.87f, 0.92f));
    auto* rotation = rotationObj->AddComponent<engine::Toggle>();
    Label(rotationObj, shell::Say("TurnedPieces"), {.color = Color::black()}, {40, 0}, {500, 110});
    // The box shows where the mark goes while the switch is off.
    GameObject* box = Node("Box", rotationObj);
    Rect(box, {0, 0.5f}, {0, 0.5f}, {60, 0}, {70, 70});
    Paint(box, Color(0.45f, 0.48f, 0.55f))->raycastTarget = false;
    GameObject* boxInside = Node("Inside", box);
    Centred(boxInside, {0, 0}, {58, 58});
    Paint(boxInside, Color(0.95f, 0.96f, 0.98f))->raycastTarget = false;
    GameObject* check = Node("Checkmark", rotationObj);
    Rect(check, {0, 0.5f}, {0, 0.5f}, {60, 0}, {46, 46});
    rotation->graphic = Paint(check, kAccent);
    rotation->SetIsOnWithoutNotify(false);
    rotation->onValueChanged.AddPersistentListener([gen](bool on) {
        if (!gen) return;
        if (on)
            gen->EnableRandomizeRotation();
        else
            gen->DisableRandomizeRotation();
    });
    engine::Button* start = MakeButton("StartButton", setupCanvas, shell::Say("Start"), kAccent);
    Centred(start, {0, -680}, {520, 150});

    GameObject* loading =
        Backdrop("LoadingPanel", overlayCanvas, Color(0, 0, 0, 0.85f))->gameObject();
    Label(loading, shell::Say("Loading"), {.size = 64}, {0, 0}, {900, 140});

    // A card over a dimmed set-up screen: what went wrong, in words, and the way back.
    GameObject* failed =
        Backdrop("FailedPanel", overlayCanvas, Color(0.05f, 0.06f, 0.09f, 0.9f))->gameObject();
    GameObject* failedCard = Card(failed, {0, 0}, {960, 680});
    Label(failedCard, shell::Say("CannotPlayTitle"), {.size = 60, .color = kAccent, .style = kBold},
          {0, 230}, {880, 100}, "Title");
    engine::Text* failedText = Label(
        failedCard, "", {.size = 46, .color = Color(0.9f, 0.91f, 0.95f)}, {0, 40}, {860, 240});
    engine::Button* back = MakeButton("BackButton", failedCard, shell::Say("Back"), kAccent);
    Centred(back, {0, -210}, {520, 140});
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
    GameObject* hintsPanel =
        Backdrop("HintsPanel", gameCanvas, Color(0, 0, 0, 0.75f))->gameObject();
    hintsPanel->AddComponent<gameplay::Panel>();
    Label(hintsPanel, shell::Say("GetHints"), {.size = 72}, {0, 260}, {900, 120}, "Title");
    GameObject* notMoney = Node("NotMoneyPanel", hintsPanel);
    Centred(notMoney, {0, -430}, {900, 120});
    Paint(notMoney, Color(0.6f, 0.1f, 0.12f, 0.95f));
    Label(notMoney, shell::Say("NotEnoughCoins"), {.size = 48}, {-80, 0}, {700, 120});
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
    Backdrop("Backdrop", pauseCanvas, Color(0, 0, 0, 0.7f));
    GameObject* pauseCard = Card(pauseCanvas, {0, 0}, {720, 900});
    Label(pauseCard, shell::Say("Paused"), {.size = 80}, {0, 300}, {640, 140}, "Title");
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
    setup->say = [](const gameplay::Wording& w) {
        return shell::Fill(shell::Say(w.key), w.values);
    };
    setup->clearOldSaves = false;  // resuming from My puzzles needs the save
    gc->money = money;
    gc->generator = generator;
    gc->runtimeGeneration = setup;
    gc->screenManager = screenManager;
    gc->gameCamera = cam;
    gc->findByTag = true;
    gc->parkEnabled = true;
    gc->fitToScreenAnchor = board::ScreenAnchor::None;  // BoardFraming frames it
    auto* framing = controllerObj->AddComponent<gameplay::BoardFraming>();
    framing->camera = cam;
    framing->cameraController = cameraController;
    // The board is seen past each toolbar's button strip and the tray's bar behind it.
    for (GameObject* bar : bars.bars)
        for (const char* band : {"Strip", "Bottom"})
            if (engine::Transform* t = bar ? bar->transform()->Find(band) : nullptr)
                framing->bands.emplace_back(t->gameObject());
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
    gc->soundGrab = engine::AudioClip::Load("Audio/Effects/Grab");
    gc->soundDrop = engine::AudioClip::Load("Audio/Effects/Drop");
    gc->soundAssemble = engine::AudioClip::Load("Audio/Effects/Assemble");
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
        setupRef->GeneratePuzzle(true);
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
