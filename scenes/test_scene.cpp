#include "scenes/test_scene.h"

#include <string>

#include "board/puzzle_generator.h"
#include "board/tab_pictures.h"
#include "content/money_manager.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "gameplay/camera_controller.h"
#include "gameplay/finish_game_manager.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_menu.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/panels_controller.h"
#include "gameplay/runtime_generation.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

const Color kPanelColor{0.13f, 0.15f, 0.2f, 0.94f};
const Color kAccent{0.98f, 0.62f, 0.2f, 1};

RectTransform* Rect(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                    Vector2 size) {
    RectTransform* rt = RectTransform::Of(go);
    rt->setAnchors(anchorMin, anchorMax);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(pos);
    return rt;
}

GameObject* Node(const std::string& name, GameObject* parent) {
    return GameObject::Create(name, parent ? parent->transform() : nullptr);
}

// A canvas the canvas switcher shows and hides by name (switched = true), or an overlay it leaves
// alone.
GameObject* MakeCanvas(const std::string& name, int order, bool switched = true) {
    GameObject* go = GameObject::Create(name);
    if (switched) go->AddComponent<gameplay::CanvasUI>();
    auto* c = go->AddComponent<engine::Canvas>();
    c->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
    c->referenceResolution = {1080, 1920};
    c->matchWidthOrHeight = 0.5f;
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

}  // namespace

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
    // Zooming in stops at half the framed size, so the view never shrinks to nothing.
    cameraController->verticalZoomLimits = {4, -3};
    cameraController->horizontalZoomLimits = {6, -3};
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
    Rect(carouselObj, {0, 0.5f}, {1, 0.5f}, {0, 380}, {0, 360});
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

    GameObject* previewObj = Node("GridPreview", setupCanvas);
    Rect(previewObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {420, 300});
    auto* previewImage = previewObj->AddComponent<engine::RawImage>();
    previewImage->color = Color(1, 1, 1, 0.9f);
    auto* preview = previewObj->AddComponent<gameplay::GridPreview>();
    preview->puzzleGenerator = generator;
    preview->rawImage = previewImage;
    engine::Ref<gameplay::GridPreview> previewRef(preview);
    counts->panelChanged.AddPersistentListener([previewRef](int) {
        if (previewRef) previewRef->SetGrid();
    });

    engine::Ref<board::PuzzleGenerator_Runtime> gen(generator);
    const char* shapes[3] = {"Smooth", "Square", "Arrow"};
    for (int i = 0; i < 3; ++i) {
        engine::Button* b =
            MakeButton(std::string(shapes[i]) + "Button", setupCanvas, shapes[i], {0.5f, 0.5f},
                       {-320.f + 320.f * i, -330}, {280, 110}, Color(0.85f, 0.87f, 0.92f));
        b->onClick.AddPersistentListener([gen, i] {
            if (!gen) return;
            if (i == 0) gen->SetSmoothPiece();
            if (i == 1) gen->SetSquarePiece();
            if (i == 2) gen->SetArrowPiece();
        });
    }
    GameObject* rotationObj = Node("RotationToggle", setupCanvas);
    Rect(rotationObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -480}, {600, 110});
    rotationObj->AddComponent<engine::Image>()->color = Color(0.85f, 0.87f, 0.92f);
    auto* rotation = rotationObj->AddComponent<engine::Toggle>();
    Label("Text", rotationObj, "Turned pieces", 44, {40, 0}, {500, 110}, Color::black());
    GameObject* check = Node("Checkmark", rotationObj);
    Rect(check, {0, 0.5f}, {0, 0.5f}, {60, 0}, {70, 70});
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

    GameObject* failed = Node("FailedPanel", overlayCanvas);
    RectTransform::Of(failed)->Stretch();
    failed->AddComponent<engine::Image>()->color = Color(0.1f, 0.05f, 0.05f, 0.95f);
    engine::Text* failedText = Label("Text", failed, "", 52, {0, 120}, {950, 300});
    engine::Button* back =
        MakeButton("BackButton", failed, "Back", {0.5f, 0.5f}, {0, -150}, {420, 140});
    back->onClick.AddPersistentListener([] { engine::Application::Quit(); });
    failed->SetActive(false);

    // ---- Game canvas ----
    GameObject* topBar = Node("TopBar", gameCanvas);
    Rect(topBar, {0, 1}, {1, 1}, {0, -70}, {0, 140});
    topBar->AddComponent<engine::Image>()->color = Color(0.1f, 0.11f, 0.15f, 0.85f);
    GameObject* timerObj = Node("Timer", topBar);
    Rect(timerObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 120});
    engine::Text* timeText = Label("TimeText", timerObj, "0:00", 56, {0, 0}, {300, 120});
    engine::Button* hintButton =
        MakeButton("HintButton", topBar, "Hint", {1, 0.5f}, {-130, 0}, {200, 110});
    GameObject* badge = Node("Badge", hintButton->gameObject());
    Rect(badge, {1, 1}, {1, 1}, {-10, -10}, {70, 70});
    badge->AddComponent<engine::Image>()->color = Color(0.85f, 0.15f, 0.2f);
    engine::Text* hintCount = Label("Count", badge, "0", 40, {0, 0}, {70, 70});
    engine::Button* pauseButton =
        MakeButton("PauseButton", topBar, "II", {0, 0.5f}, {110, 0}, {160, 110});
    auto* menu = topBar->AddComponent<gameplay::GameMenu>();
    menu->money = money;
    menu->cameraController = cameraController;

    // The hints panel, opened by the hint button once no hints are left.
    GameObject* hintsPanel = Node("HintsPanel", gameCanvas);
    RectTransform::Of(hintsPanel)->Stretch();
    hintsPanel->AddComponent<engine::Image>()->color = Color(0, 0, 0, 0.75f);
    hintsPanel->AddComponent<gameplay::Panel>();
    Label("Title", hintsPanel, "Get hints", 72, {0, 260}, {900, 120});
    Label("Offer", hintsPanel, "5 hints for 90 coins", 52, {0, 120}, {900, 100});
    engine::Button* buyHints =
        MakeButton("BuyButton", hintsPanel, "Buy", {0.5f, 0.5f}, {0, -40}, {520, 150});
    engine::Button* closeHints = MakeButton("CloseButton", hintsPanel, "Close", {0.5f, 0.5f},
                                            {0, -230}, {520, 150}, Color(0.85f, 0.87f, 0.92f));
    GameObject* notMoney = Node("NotMoneyPanel", hintsPanel);
    Rect(notMoney, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -430}, {900, 120});
    notMoney->AddComponent<engine::Image>()->color = Color(0.6f, 0.1f, 0.12f, 0.95f);
    Label("Text", notMoney, "Not enough coins", 48, {0, 0}, {900, 120});
    notMoney->SetActive(false);
    menu->notMoneyPanel = notMoney;
    engine::Ref<gameplay::GameMenu> menuRef(menu);
    buyHints->onClick.AddPersistentListener([menuRef] {
        if (menuRef) menuRef->BuyHints();
    });
    closeHints->onClick.AddPersistentListener([menuRef] {
        if (menuRef) menuRef->HideNotMoneyPanel();
        gameplay::PanelsController::Instance()->HideAll();
    });
    hintsPanel->SetActive(false);

    // ---- Pause canvas ----
    Panel("Backdrop", pauseCanvas, Color(0, 0, 0, 0.7f));
    Label("Title", pauseCanvas, "Paused", 80, {0, 300}, {900, 140});
    engine::Button* continueButton =
        MakeButton("ContinueButton", pauseCanvas, "Continue", {0.5f, 0.5f}, {0, 60}, {520, 150});
    engine::Button* restartButton =
        MakeButton("RestartButton", pauseCanvas, "Restart", {0.5f, 0.5f}, {0, -130}, {520, 150});
    engine::Button* leaveButton =
        MakeButton("LeaveButton", pauseCanvas, "Leave", {0.5f, 0.5f}, {0, -320}, {520, 150});

    // ---- Finish canvas ----
    Panel("Backdrop", finishCanvas, Color(0.05f, 0.08f, 0.12f, 0.8f));
    Label("Title", finishCanvas, "Puzzle complete!", 80, {0, 400}, {1000, 160}, kAccent);
    Label("Won", finishCanvas, "Coins won", 48, {0, 220}, {900, 90});
    engine::Text* coins = Label("CoinsText", finishCanvas, "0", 120, {0, 90}, {600, 170});
    engine::Button* bag =
        MakeButton("BonusBag", finishCanvas, "Bonus bag", {0.5f, 0.5f}, {0, -120}, {520, 150});
    engine::Text* bagCoins = Label("BagCoinsText", finishCanvas, "", 64, {0, -260}, {600, 110});
    engine::Button* finishLeave =
        MakeButton("LeaveButton", finishCanvas, "Leave", {0.5f, 0.5f}, {0, -450}, {520, 150});
    auto* finishManager = finishCanvas->AddComponent<gameplay::FinishGameManager>();
    finishManager->generator = generator;
    finishManager->money = money;
    finishManager->coinsText = coins;
    finishManager->bagCoinsText = bagCoins;
    engine::Ref<gameplay::FinishGameManager> fm(finishManager);
    engine::Ref<engine::Button> bagRef(bag);
    bag->onClick.AddPersistentListener([fm, bagRef] {
        if (fm) fm->AddMoneyFromGift();
        if (bagRef) bagRef->setInteractable(false);  // one bag per puzzle
    });

    // ---- Game controller and set-up, configured before they wake ----
    GameObject* controllerObj = GameObject::Create("GameController");
    controllerObj->SetActive(false);
    auto* setup = controllerObj->AddComponent<gameplay::RuntimeGeneration>();
    auto* gc = controllerObj->AddComponent<gameplay::GameController>();
    gc->setEnabled(false);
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
    gc->fitToScreenAnchor = board::ScreenAnchor::Center;
    gc->pauseUI = pauseCanvas;
    gc->timerGameObject = timerObj;
    gc->timerCounterUI = timeText;
    gc->hintCounterUI = hintCount;
    gc->hintLimit = 3;
    gc->timer = 0;
    menu->gameController = gc;
    engine::Ref<gameplay::GameController> gcRef(gc);
    engine::Ref<gameplay::RuntimeGeneration> setupRef(setup);
    gc->FinishGame.AddPersistentListener([fm] {
        if (fm) fm->SetCoinsText();
    });
    start->onClick.AddPersistentListener([setupRef] {
        if (!setupRef) return;
        gameplay::GenerateUIController::Instance()->ShowCanvas("Game");
        setupRef->GeneratePuzzle();
    });
    setup->shuffleButton = nullptr;
    hintButton->onClick.AddPersistentListener([menuRef] {
        if (menuRef) menuRef->Hint();
    });
    pauseButton->onClick.AddPersistentListener([menuRef] {
        if (menuRef) menuRef->Pause();
    });
    continueButton->onClick.AddPersistentListener([menuRef] {
        if (menuRef) menuRef->Continue();
    });
    restartButton->onClick.AddPersistentListener([gcRef] {
        if (gcRef) gcRef->Restart();
    });
    auto leave = [gcRef] {
        // Leaving keeps the game in progress, as quitting does.
        if (gcRef && !gcRef->gameFinished) gcRef->Save();
        engine::Application::Quit();
    };
    leaveButton->onClick.AddPersistentListener(leave);
    finishLeave->onClick.AddPersistentListener(leave);
    // The switchers gather the canvases and panels made above when they wake. The set-up screen
    // shows for a new game; resuming (the controller wakes next) goes straight to "Game".
    GameObject* switchers = GameObject::Create("Switchers");
    switchers->AddComponent<gameplay::PanelsController>();
    auto* canvases = switchers->AddComponent<gameplay::GenerateUIController>();
    canvases->ShowCanvas("Setup");

    controllerObj->SetActive(true);
}

void RegisterTestScene() {
    if (!engine::SceneManager::Exists(kTestSceneName))
        engine::SceneManager::Register(kTestSceneName, &BuildTestScene);
}

}  // namespace scenes
