#include "scenes/test_scene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/tab_pictures.h"
#include "content/money_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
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
#include "scenes/menu_art.h"
#include "scenes/scene_kit.h"
#include "scenes/start_scene.h"
#include "scenes/test_scene_audio.h"
#include "scenes/test_scene_finish.h"
#include "scenes/test_scene_look.h"
#include "scenes/test_scene_snapshot.h"
#include "scenes/test_scene_toolbar.h"
#include "shell/language_parser.h"
#include "shell/scene_loader.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

using shell::ThemeRole;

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
        ShowChosen(gameObject(), chosen);
        if (engine::Transform* t = transform()->Find("Text"))
            if (auto* label = t->GetComponent<engine::Text>())
                label->fontStyle = chosen ? engine::FontStyle::Bold : engine::FontStyle::Normal;
    }

  private:
    bool shown_ = false;
    bool known_ = false;
};

// The "Turned pieces" switch: a track with a knob. Off, the track is a plain grey and the knob
// rests at its left; on, the track fills with the accent and the knob slides right (0.15 s).
// The state word beside it says which, so off never reads as on in either look.
class SwitchLook : public engine::Component {
  public:
    engine::Ref<engine::Toggle> toggle;
    engine::Ref<engine::RectTransform> knob;
    engine::Ref<engine::Text> state;
    std::string onText, offText;
    float travel = 0;  // from the knob's off place to its on place, canvas units

    void LateUpdate() override {
        engine::Toggle* t = toggle.get();
        if (!t) return;
        const bool on = t->isOn();
        const float target = on ? 1.f : 0.f;
        if (!known_) {
            at_ = target;
            known_ = true;
        }
        const float step = engine::Time::unscaledDeltaTime / 0.15f;
        at_ = at_ < target ? std::min(target, at_ + step) : std::max(target, at_ - step);
        if (engine::RectTransform* k = knob.get()) {
            const float eased = at_ * at_ * (3 - 2 * at_);
            k->setAnchoredPosition({eased * travel, 0});
        }
        if (engine::Text* s = state.get()) {
            const std::string& word = on ? onText : offText;
            if (s->text != word) s->text = word;
            if (on != shownOn_ || !shownKnown_) {
                ShowRole(s->gameObject(), on ? ThemeRole::Accent : ThemeRole::SoftInk);
                s->fontStyle = on ? engine::FontStyle::Bold : engine::FontStyle::Normal;
                shownOn_ = on;
                shownKnown_ = true;
            }
        }
    }
    // Where the knob is between off (0) and on (1).
    float position() const { return at_; }

  private:
    float at_ = 0;
    bool known_ = false;
    bool shownOn_ = false;
    bool shownKnown_ = false;
};

// The set-up screen is laid out as one portrait column. A landscape screen shows that column
// at half size (the canvas keeps the portrait box whole): buttons a few millimetres tall on a
// phone. There the picture and the piece counts go to the left half and the choices and Start to
// the right half, both as large as the screen leaves room for.
class SetupLayout : public engine::Component {
  public:
    struct Item {
        engine::Ref<RectTransform> rt;
        Vector2 home;  // its place in the portrait column
        bool left;     // in the picture's column on a landscape screen
    };
    std::vector<Item> items;
    // Middles of the two groups in the portrait column, canvas units up from the centre.
    float leftMiddle = 0, rightMiddle = 0;
    // Extents of the two groups there (width, height).
    Vector2 leftSize, rightSize;
    static constexpr float kLargest = 1.8f;
    static constexpr float kMargin = 40;

    void LateUpdate() override {
        const Vector2 canvas = RectTransform::Of(gameObject())->rect().size();
        const bool portrait = engine::Screen::height >= engine::Screen::width;
        if (canvas == shownFor_ && portrait == shownPortrait_) return;
        shownFor_ = canvas;
        shownPortrait_ = portrait;
        float k = 1;
        if (!portrait && leftSize.x > 0 && rightSize.x > 0)
            k = std::clamp(std::min({kLargest, (canvas.x / 2 - kMargin) / leftSize.x,
                                     (canvas.x / 2 - kMargin) / rightSize.x,
                                     (canvas.y - 2 * kMargin) / leftSize.y,
                                     (canvas.y - 2 * kMargin) / rightSize.y}),
                           1.f, kLargest);
        for (const Item& it : items) {
            RectTransform* rt = it.rt.get();
            if (!rt) continue;
            if (portrait) {
                rt->setAnchoredPosition(it.home);
                rt->transform()->setLocalScale({1, 1, 1});
                continue;
            }
            const float column = (it.left ? -1.f : 1.f) * canvas.x / 4;
            const float middle = it.left ? leftMiddle : rightMiddle;
            rt->setAnchoredPosition({column + it.home.x * k, (it.home.y - middle) * k});
            rt->transform()->setLocalScale({k, k, 1});
        }
    }

  private:
    Vector2 shownFor_{-1, -1};
    bool shownPortrait_ = true;
};

// A count panel's price reads on whatever ground the carousel gives the panel: brown on the
// pale panels beside the chosen one, near-white on the chosen one's accent.
class PriceInk : public engine::Component {
  public:
    void LateUpdate() override {
        const auto* ground = GetComponent<engine::Image>();
        engine::Transform* t = transform()->Find("Price/Text");
        auto* price = t ? t->GetComponent<engine::Text>() : nullptr;
        if (!ground || !price) return;
        const Color g = ground->color;
        const bool pale = 0.2126f * g.r + 0.7152f * g.g + 0.0722f * g.b > 0.75f;
        price->color = pale ? Color(0.5f, 0.35f, 0.05f) : Color(1, 1, 1, 0.9f);
    }
};

std::function<std::string()>& fallbackPicture() {
    static std::function<std::string()> provider;
    return provider;
}

// Back on the failure panel: to the screen the game was opened from, or home. With neither, the
// game goes on with a picture that can be played, or returns to the set-up screen (a picture
// that did not arrive may arrive on a second try). Never a quit: the player asked to go back,
// not to leave.
void LeaveFailedPicture(GameObject* failedPanel, shell::SceneLoader* loader) {
    if (loader && loader->LoadPreviousOr(kHomeSceneName)) return;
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
    Themed(Backdrop("Backdrop", setupCanvas, Color::white())->gameObject(), ThemeRole::Ground);
    Themed(Label(setupCanvas, shell::Say("SetupTitle"), {.size = 64, .style = kBold}, {0, 700},
                 {1000, 120}, "Title"),
           ThemeRole::Ink);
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
    // The chosen count in the look's accent (white reads on the light look's deeper one).
    carousel->colorPanel = shell::ThemeAnimationProperties::IsDark()
                               ? shell::PaletteColors(ThemeRole::Accent).dark
                               : shell::PaletteColors(ThemeRole::Accent).light;
    carousel->changeSize = true;
    carousel->changeScale = 0.1f;
    auto* counts = carouselObj->AddComponent<gameplay::PieceCountCarousel>();
    counts->puzzleGenerator = generator;
    auto* countController = carouselObj->AddComponent<gameplay::CountPieceController>();
    countController->scroll = carousel;
    countController->prefab = [] {
        GameObject* panel = GameObject::Create("CountPanel");
        RectTransform::Of(panel)->setSizeDelta({300, 300});
        // The carousel tints the panels by their distance from the chosen one.
        Paint(panel, Color(0.95f, 0.95f, 0.95f), Rounded(36));
        panel->AddComponent<engine::LayoutElement>()->preferredWidth = 300;
        Label(panel, "", {.size = 96, .color = Color::black(), .style = kBold}, {0, 40},
              {300, 140});
        GameObject* price = Node("Price", panel);
        Centred(price, {0, -80}, {300, 80});
        Label(price, "", {.size = 48, .color = Color(0.5f, 0.35f, 0.05f)}, {0, 0}, {300, 80});
        panel->AddComponent<PriceInk>();
        return panel;
    };

    // The chosen picture with the grid of the chosen count and shape drawn over it, on a
    // mount that takes the picture's shape once it has arrived: a passe-partout in both looks.
    GameObject* mount = Node("PictureMount", setupCanvas);
    Centred(mount, {0, -40}, {720, 420});
    GameObject* mountShadow = Node("Shadow", mount);
    Span(mountShadow, {0, 0}, {1, 1}, {-34, -44}, {34, 22});
    Paint(mountShadow, Color::white(), Rounded(40, 30))->raycastTarget = false;
    Themed(mountShadow, GameLook::CardShadow());
    GameObject* mountGround = Node("Ground", mount);
    Span(mountGround, {0, 0}, {1, 1}, {-14, -14}, {14, 14});
    Paint(mountGround, Color::white(), Rounded(18))->raycastTarget = false;
    Themed(mountGround, ThemeRole::Card);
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
    chosen->fitted.emplace_back(RectTransform::Of(mount));
    chosen->fittedChanged.AddPersistentListener([previewRef] {
        if (previewRef) previewRef->SetGrid();
    });

    engine::Ref<board::PuzzleGenerator_Runtime> gen(generator);
    const char* shapes[3] = {"Smooth", "Square", "Arrow"};
    const char* shapeTexts[3] = {"ShapeSmooth", "ShapeSquare", "ShapeArrow"};
    for (int i = 0; i < 3; ++i) {
        engine::Button* b = MakeButton(std::string(shapes[i]) + "Button", setupCanvas,
                                       shell::Say(shapeTexts[i]), kChoice, {44, kInk}, Rounded(28));
        Centred(b, {-320.f + 320.f * i, -330}, {280, 110});
        DressButton(b);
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
    // A row with the name at the left and the switch at the right; the whole row toggles it.
    GameObject* rotationObj = Node("RotationToggle", setupCanvas);
    Centred(rotationObj, {0, -480}, {760, 120});
    Paint(rotationObj, Color::white(), Rounded(28));
    Themed(rotationObj, ThemeRole::Choice);
    auto* rotation = rotationObj->AddComponent<engine::Toggle>();
    rotationObj->AddComponent<ButtonLook>();
    Themed(Label(rotationObj, shell::Say("TurnedPieces"), {.align = engine::TextAnchor::MiddleLeft},
                 {{0, 0}, {1, 1}, {40, 0}, {-300, 0}}),
           ThemeRole::OnChoice);
    engine::Text* stateWord = Label(rotationObj, shell::Say("SwitchOff"),
                                    {.size = 38, .align = engine::TextAnchor::MiddleRight},
                                    {{1, 0}, {1, 1}, {-300, 0}, {-170, 0}}, "State");
    Themed(stateWord, ThemeRole::SoftInk);
    GameObject* track = Node("Track", rotationObj);
    Place(track, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-36, 0}, {116, 64});
    Paint(track, Color::white(), Rounded(32))->raycastTarget = false;
    Themed(track, GameLook::SwitchTrack());
    GameObject* fill = Node("Checkmark", track);
    Fill(fill);
    rotation->graphic = Paint(fill, Color::white(), Rounded(32));
    rotation->graphic->raycastTarget = false;
    Themed(fill, ThemeRole::Accent);
    GameObject* knob = Node("Knob", track);
    Place(knob, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {64, 64});
    GameObject* knobFace = Node("Face", knob);
    Span(knobFace, {0, 0}, {1, 1}, {6, 6}, {-6, -6});
    Paint(knobFace, Color::white(), Rounded(26))->raycastTarget = false;
    Themed(knobFace, GameLook::SwitchKnob());
    auto* switchLook = rotationObj->AddComponent<SwitchLook>();
    switchLook->toggle = rotation;
    switchLook->knob = RectTransform::Of(knob);
    switchLook->state = stateWord;
    switchLook->onText = shell::Say("SwitchOn");
    switchLook->offText = shell::Say("SwitchOff");
    switchLook->travel = 116 - 64;
    rotation->SetIsOnWithoutNotify(false);
    rotation->onValueChanged.AddPersistentListener([gen](bool on) {
        if (!gen) return;
        if (on)
            gen->EnableRandomizeRotation();
        else
            gen->DisableRandomizeRotation();
    });
    engine::Button* start = MakeButton("StartButton", setupCanvas, shell::Say("Start"), kAccent,
                                       {.size = 52, .color = kInk, .style = kBold}, Rounded(36));
    Centred(start, {0, -680}, {520, 150});
    DressButton(start, ThemeRole::Accent, ThemeRole::OnAccent);

    // Back to where the picture was chosen, in the screen's top left corner on every layout.
    engine::Button* setupBack =
        MakeButton("BackButton", setupCanvas, "", Color::white(), {}, Rounded(36));
    Place(setupBack->gameObject(), {0, 1}, {0, 1}, {0, 1}, {30, -30}, {120, 120});
    DressButton(setupBack);
    GameObject* setupBackIcon = Node("Icon", setupBack->gameObject());
    Centred(setupBackIcon, {0, 0}, {64, 64});
    auto* setupBackImg = setupBackIcon->AddComponent<engine::Image>();
    setupBackImg->sprite = ChevronSprite(96, true);
    setupBackImg->raycastTarget = false;
    Themed(setupBackImg, ThemeRole::OnChoice);

    // The title, counts and picture from the title's top (760) to the mount's foot (-264); the
    // shape buttons, the switch and Start from -275 to -755.
    auto* setupLayout = setupCanvas->AddComponent<SetupLayout>();
    setupLayout->leftMiddle = (760.f - 264.f) / 2;
    setupLayout->leftSize = {1080, 760.f + 264.f};
    setupLayout->rightMiddle = (-275.f - 755.f) / 2;
    setupLayout->rightSize = {920, 755.f - 275.f};
    for (const char* name :
         {"Title", "PieceCounts", "PictureMount", "Picture", "GridPreview", "SmoothButton",
          "SquareButton", "ArrowButton", "RotationToggle", "StartButton"}) {
        engine::Transform* t = setupCanvas->transform()->Find(name);
        if (!t) continue;
        RectTransform* rt = RectTransform::Of(t->gameObject());
        const bool left = rt->anchoredPosition().y > -100;
        setupLayout->items.push_back({rt, rt->anchoredPosition(), left});
    }

    GameObject* loading = Backdrop("LoadingPanel", overlayCanvas, Color::white())->gameObject();
    Themed(loading, GameLook::Cover());
    Themed(Label(loading, shell::Say("Loading"), {.size = 64}, {0, 0}, {900, 140}), ThemeRole::Ink);

    // A card over a dimmed set-up screen: what went wrong, in words, and the way back.
    GameObject* failed = Backdrop("FailedPanel", overlayCanvas, Color::white())->gameObject();
    Themed(failed, GameLook::Dim());
    GameObject* failedCard = Card(failed, {0, 0}, {960, 680});
    ThemeCard(failedCard);
    Themed(Label(failedCard, shell::Say("CannotPlayTitle"), {.size = 60, .style = kBold}, {0, 230},
                 {880, 100}, "Title"),
           ThemeRole::Accent);
    engine::Text* failedText = Label(failedCard, "", {.size = 46}, {0, 40}, {860, 240});
    Themed(failedText, ThemeRole::Ink);
    engine::Button* back =
        MakeButton("BackButton", failedCard, shell::Say("Back"), kAccent, {44, kInk}, Rounded(34));
    Centred(back, {0, -210}, {520, 140});
    DressButton(back, ThemeRole::Accent, ThemeRole::OnAccent);
    engine::Ref<GameObject> failedRef(failed);
    GameObject* flow = GameObject::Create("SceneLoader");
    auto* loader = flow->AddComponent<shell::SceneLoader>();
    // The back key goes back from the set-up screen; once the game runs it pauses the game
    // instead, and it waits while the puzzle is being made.
    engine::Ref<GameObject> loadingRef(loading);
    loader->backKeyWhile = [loadingRef] {
        return gameplay::GenerateUIController::IsShown("Setup") &&
               !(loadingRef && loadingRef->activeInHierarchy());
    };
    engine::Ref<shell::SceneLoader> loaderRef(loader);
    setupBack->onClick.AddPersistentListener([loaderRef] {
        if (loaderRef) loaderRef->LoadPreviousOr(kHomeSceneName);
    });
    back->onClick.AddPersistentListener(
        [failedRef, loaderRef] { LeaveFailedPicture(failedRef.get(), loaderRef.get()); });
    failed->SetActive(false);

    // ---- Game controller and set-up, configured before they wake ----
    GameObject* controllerObj = GameObject::Create("GameController");
    controllerObj->SetActive(false);
    auto* setup = controllerObj->AddComponent<gameplay::RuntimeGeneration>();
    auto* gc = controllerObj->AddComponent<gameplay::GameController>();
    gc->setEnabled(false);
    engine::Ref<gameplay::GameController> gcRef(gc);
    engine::Ref<gameplay::RuntimeGeneration> setupRef(setup);
    auto leave = [gcRef, loaderRef] {
        // Leaving keeps the game in progress, as quitting does, and goes back to where the game
        // was opened from (home when it was opened straight); only a game without a home
        // screen quits.
        if (gcRef && !gcRef->gameFinished) gcRef->Save();
        engine::Prefs::Save();
        if (!loaderRef || !loaderRef->LoadPreviousOr(kHomeSceneName)) engine::Application::Quit();
    };

    // ---- Game canvas: the three toolbars and the hints panel ----
    GameObject* hintsPanel = Backdrop("HintsPanel", gameCanvas, Color::white())->gameObject();
    Themed(hintsPanel, GameLook::Dim());
    hintsPanel->AddComponent<gameplay::Panel>();
    Themed(Label(hintsPanel, shell::Say("GetHints"), {.size = 72, .style = kBold}, {0, 260},
                 {900, 120}, "Title"),
           ThemeRole::Ink);
    GameObject* notMoney = Node("NotMoneyPanel", hintsPanel);
    Centred(notMoney, {0, -570}, {900, 120});
    // A warning reads the same in both looks: white on a deep red.
    Paint(notMoney, Color(0.6f, 0.1f, 0.12f, 0.95f), Rounded(24));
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
    Themed(Backdrop("Backdrop", pauseCanvas, Color::white())->gameObject(), GameLook::Dim());
    GameObject* pauseCard = Card(pauseCanvas, {0, 0}, {720, 980});
    ThemeCard(pauseCard);
    Themed(Label(pauseCard, shell::Say("Paused"), {.size = 80, .style = kBold}, {0, 370},
                 {640, 140}, "Title"),
           ThemeRole::Ink);
    BuildPauseButtons(pauseCard, menu, leave);
    const engine::AudioClipPtr gameMusic = engine::AudioClip::Load("Audio/Music/GameMusic");
    BuildAudioPanels({.pauseCanvas = pauseCanvas,
                      .pauseCard = pauseCard,
                      .rowY = 215,
                      .gameController = gc,
                      .defaultMusic = gameMusic});

    // ---- Finish canvas: a card beside the finished picture, which stays in view ----
    FinishInputs finishIn;
    finishIn.finishCanvas = finishCanvas;
    finishIn.gameController = gc;
    finishIn.menu = menu;
    finishIn.generator = generator;
    finishIn.money = money;
    finishIn.leaveGame = leave;
    const SharePanelParts sharing = BuildFinishScreen(finishIn);
    if (engine::Transform* finishCard = finishCanvas->transform()->Find("Card"))
        BuildFinishSnapshot({.finishCanvas = finishCanvas,
                             .card = finishCard->gameObject(),
                             .camera = cam,
                             .generator = generator});
    // Shared from snapshot mode, the picture goes out as the filter shows it.
    if (engine::Transform* view = finishCanvas->transform()->Find("SnapshotView"))
        AddShareButton(view->gameObject(), sharing);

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
    gc->musicMain = gameMusic;
    gc->hintLimit = 3;
    gc->timer = 0;
    for (engine::Button* pauseButton : bars.pauseButtons) {
        if (!pauseButton) continue;
        engine::Ref<gameplay::PauseButton> face(
            pauseButton->GetComponentInChildren<gameplay::PauseButton>());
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
