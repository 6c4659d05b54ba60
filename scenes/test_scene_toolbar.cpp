#include "scenes/test_scene_toolbar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "board/grid_controller.h"
#include "content/ads_manager.h"
#include "content/money_manager.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/ui.h"
#include "gameplay/camera_controller.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_menu.h"
#include "gameplay/generate_backgrounds.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/panels_controller.h"
#include "gameplay/pause_button.h"
#include "scenes/scene_kit.h"
#include "scenes/test_scene_look.h"
#include "scenes/toolbar_glyphs.h"
#include "server/server_properties.h"
#include "shell/house_ad_overlay.h"
#include "shell/language_parser.h"
#include "shell/theme.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using shell::ThemeRole;

// A toolbar button: its picture above, its name below, clear of each other. iconMax is the
// top-right anchor of the picture's area, so that a badge can keep a corner free. The name
// stands off the bottom edge: on the short tools of a 720 pixel high window, descenders and
// CJK glyphs (which fill their em box) otherwise met the edge and merged with the dark bar.
engine::Button* ToolButton(const std::string& name, GameObject* parent, const std::string& text,
                           Glyph glyph, int fontSize, bool accent = false,
                           Vector2 iconMax = {0.96f, 0.95f}) {
    engine::Button* b = MakeButton(name, parent, "", accent ? kAccent : kChoice, {}, Rounded(14));
    GameObject* icon = Node("Icon", b->gameObject());
    Span(icon, {0.04f, 0.4f}, iconMax);
    engine::Image* img = Paint(icon, kInk);
    img->sprite = GlyphSprite(glyph);
    img->preserveAspect = true;
    img->raycastTarget = false;
    engine::Text* t = Label(b->gameObject(), text, {fontSize, kInk}, "Caption");
    Span(t->gameObject(), {0, 0.09f}, {1, 0.37f});
    t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    DressButton(b, accent ? ThemeRole::Accent : ThemeRole::Choice,
                accent ? ThemeRole::OnAccent : ThemeRole::OnChoice);
    return b;
}

// Theme backgrounds made in code when the resources hold none: soft two-colour gradients.
std::vector<std::shared_ptr<engine::Sprite>> BuiltInThemes() {
    const std::pair<Color, Color> pairs[] = {
        {Color(0.16f, 0.2f, 0.3f), Color(0.3f, 0.36f, 0.5f)},
        {Color(0.12f, 0.26f, 0.18f), Color(0.3f, 0.48f, 0.34f)},
        {Color(0.34f, 0.2f, 0.14f), Color(0.6f, 0.42f, 0.3f)},
        {Color(0.86f, 0.84f, 0.8f), Color(0.66f, 0.64f, 0.62f)},
    };
    std::vector<std::shared_ptr<engine::Sprite>> out;
    for (const auto& [a, b] : pairs)
        out.push_back(DrawnSprite(96, 160, [a = a, b = b](float u, float v) {
            const float t = 0.75f * v + 0.25f * u;
            return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1);
        }));
    return out;
}

// Keeps a layer of the toolbar at the size it was laid out for, whatever scale mode its canvas
// uses: a toolbar unit is a pixel times the geometric mean of the screen's ratios to 1080 x 1920,
// at most the short side over 1080 (a phone's bar is as wide in both orientations). The game
// canvas keeps the portrait set-up box whole, so on a landscape screen it shrinks everything by
// half, and the bar would shrink with it. A stretched layer keeps covering its parent; a centred
// panel keeps its own box.
class KeepToolbarScale : public engine::Component {
  public:
    bool stretch = true;
    // Toolbar units the layer needs across and up the screen: on a screen too short for it (a
    // desktop window) it shrinks until it fits rather than letting buttons overlap.
    Vector2 needs;

    // Screen pixels per toolbar unit before any shrinking to fit.
    static float Unit() {
        const float w = static_cast<float>(std::max(1, engine::Screen::width));
        const float h = static_cast<float>(std::max(1, engine::Screen::height));
        return std::min(std::min(w, h) / 1080.f, std::sqrt((w / 1080.f) * (h / 1920.f)));
    }

    // Not on waking: the builder sets `stretch` after adding the component.
    void Start() override { Apply(); }
    void Update() override { Apply(); }

    void Apply() {
        engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
        if (!canvas) return;
        const float have = canvas->rootCanvas()->scaleFactor();
        const float w = static_cast<float>(std::max(1, engine::Screen::width));
        const float h = static_cast<float>(std::max(1, engine::Screen::height));
        float want = Unit();
        if (needs.x > 0) want = std::min(want, w / needs.x);
        if (needs.y > 0) want = std::min(want, h / needs.y);
        if (have <= 0) return;
        const float k = want / have;
        RectTransform* rt = RectTransform::Of(gameObject());
        Vector2 parentSize;
        if (auto* parent = transform()->parent())
            if (auto* prt = parent->gameObject()->GetComponent<RectTransform>())
                parentSize = prt->rect().size();
        if (k == lastScale_ && parentSize == lastParentSize_) return;
        lastScale_ = k;
        lastParentSize_ = parentSize;
        transform()->setLocalScale({k, k, 1});
        if (stretch) {
            rt->setAnchors({0, 0}, {1, 1});
            rt->setPivot({0.5f, 0.5f});
            rt->setSizeDelta(parentSize * (1 / k) - parentSize);
            rt->setAnchoredPosition({0, 0});
        }
    }

  private:
    float lastScale_ = 0;
    Vector2 lastParentSize_;
};

// Keeps the theme background covering the camera's whole view at every zoom, whatever the
// picture's shape.
class CoverView : public engine::Component {
  public:
    void LateUpdate() override {
        auto* r = GetComponent<engine::SpriteRenderer>();
        engine::Camera* cam = engine::Camera::main();
        if (!r || !r->sprite || !cam) return;
        const Vector2 size = r->sprite->size();
        if (size.x <= 0 || size.y <= 0) return;
        const float h = 2 * cam->orthographicSize;
        const float w = h * cam->aspect();
        const float k = std::max(w / size.x, h / size.y) * 1.02f;
        transform()->setLocalScale({k, k, 1});
    }
};

// The bar behind the tray, drawn in the world between the board and the tray's pieces: a UI
// picture would be drawn after every sprite and cover the pieces it is meant to carry. The
// bar's UI picture (the toolbar's `bottom`) still holds its place and colour; it is not drawn
// itself. Held pieces are lifted nearer than the bar, so a piece dragged over it stays on top.
class BarUnderTray : public engine::Component {
  public:
    // World distance in front of the puzzle root: beyond every resting board piece (ids stack
    // 0.001 apart), short of a held piece (lifted by the board's dragOffsetZ, 2).
    static constexpr float kLift = 1.5f;

    void Awake() override {
        if (auto* img = GetComponent<engine::Image>()) img->setEnabled(false);
    }
    void OnEnable() override { sync(); }
    void OnDisable() override {
        if (engine::SpriteRenderer* r = renderer_.get()) r->setEnabled(false);
    }
    void OnDestroy() override {
        if (renderer_) engine::Destroy(renderer_->gameObject());
    }
    void LateUpdate() override { sync(); }

  private:
    void sync() {
        auto* img = GetComponent<engine::Image>();
        engine::Camera* cam = engine::Camera::main();
        if (!img || !cam) return;
        engine::SpriteRenderer* r = renderer_.get();
        if (!r || r->transform()->parent() != cam->transform()) {
            if (r) engine::Destroy(r->gameObject());
            GameObject* go = GameObject::Create("TrayBar", cam->transform());
            r = go->AddComponent<engine::SpriteRenderer>();
            r->sprite = DrawnSprite(2, 2, [](float, float) { return Color::white(); });
            renderer_ = r;
        }
        engine::Vector3 c[4];
        RectTransform::Of(gameObject())->GetWorldCorners(c);
        const engine::Transform* ct = cam->transform();
        float rootZ = 0;
        if (GameObject* root = GameObject::FindWithTag("Puzzle_Main"))
            rootZ = root->transform()->position().z;
        // Screen points at the depth of the bar, in the camera's own space.
        const float depth = rootZ - kLift - ct->position().z;
        const engine::Vector3 a =
            ct->InverseTransformPoint(cam->ScreenToWorldPoint({c[0].x, c[0].y, depth}));
        const engine::Vector3 b =
            ct->InverseTransformPoint(cam->ScreenToWorldPoint({c[2].x, c[2].y, depth}));
        const Vector2 size = r->sprite->size();
        r->transform()->setLocalPosition((a + b) * 0.5f);
        r->transform()->setLocalScale(
            {std::fabs(b.x - a.x) / size.x, std::fabs(b.y - a.y) / size.y, 1});
        r->color = img->color;
        r->setEnabled(isActiveAndEnabled());
    }
    engine::Ref<engine::SpriteRenderer> renderer_;
};

// Shows whether a toggling tool is on: the button takes the accent ground while its state is
// not the first one, and its caption names the state when there are several looks.
class ToolState : public engine::Component {
  public:
    std::function<int()> read;
    std::vector<std::string> captions;  // one per state; empty: the caption stays

    void LateUpdate() override {
        const int state = read ? read() : 0;
        if (state == shown_) return;
        shown_ = state;
        ShowChosen(gameObject(), state != 0);
        if (state >= 0 && static_cast<size_t>(state) < captions.size())
            if (engine::Transform* c = transform()->Find("Caption"))
                if (auto* t = c->GetComponent<engine::Text>())
                    t->text = captions[static_cast<size_t>(state)];
    }

  private:
    int shown_ = -1;
};

// The Undo button is usable exactly when its toolbar's Undo would take something back: greyed
// (its ButtonLook fades it whole) while there is nothing to undo, the game is paused or over.
class UndoButtonState : public engine::Component {
  public:
    engine::Ref<gameplay::GameMenu> menu;
    engine::Ref<engine::Button> button;

    void Update() override {
        const bool can = menu && menu->CanUndo();
        if (button && button->interactable() != can) button->setInteractable(can);
    }
};

// The bar behind the tray shows the first bar colour, which follows the look, for as long as the
// player has not picked another: a bar still showing that swatch's colour follows its fades.
class FollowFirstSwatch : public engine::Component {
  public:
    engine::Ref<engine::Image> swatch;
    Color shown;  // the swatch's colour the bar was last given

    void LateUpdate() override {
        auto* bar = GetComponent<engine::Image>();
        engine::Image* s = swatch.get();
        if (!bar || !s) return;
        if (bar->color == shown && s->color != shown) bar->color = s->color;
        shown = s->color;
    }
};

// Marks which look the player has, and switches it: the chosen one in the accent.
class LookChoice : public engine::Component {
  public:
    engine::Ref<GameObject> dark, light;

    void LateUpdate() override {
        const int isDark = shell::ThemeAnimationProperties::IsDark() ? 1 : 0;
        if (isDark == shown_) return;
        shown_ = isDark;
        ShowChosen(dark.get(), isDark == 1);
        ShowChosen(light.get(), isDark == 0);
    }

  private:
    int shown_ = -1;
};

struct Metrics {
    float button;  // square button side, canvas units
    float gap;
    int font;
};

// A landscape column of pause, clock, tools and hint. On a screen too short for it (a 720 pixel
// high desktop window) the tools get shorter, down to kShortest of their height, captions with
// them, before the whole bar shrinks to fit: a bar shrunk as a whole left the hint's count too
// small to read. Pause and hint keep their size; they are the buttons hit in a hurry.
class ColumnFit : public engine::Component {
  public:
    static constexpr float kTallest = 0.8f;  // of the button's side
    static constexpr float kShortest = 0.55f;

    std::vector<engine::Ref<GameObject>> tools;  // top to bottom
    engine::Ref<KeepToolbarScale> scale;
    float button = 0;
    float gap = 0;
    float top = 0;  // where the first tool starts, below pause and the clock
    int font = 0;

    void Start() override { Apply(); }
    void Update() override { Apply(); }

    void Apply() {
        const float unit = KeepToolbarScale::Unit();
        if (tools.empty() || !(unit > 0)) return;
        const float n = static_cast<float>(tools.size());
        const float room = static_cast<float>(std::max(1, engine::Screen::height)) / unit;
        const float foot = button + gap;  // the hint's slot at the strip's foot
        const float each = (room - top - foot) / n - gap;
        const float height = std::clamp(each, kShortest * button, kTallest * button);
        if (height == shown_) return;
        shown_ = height;
        for (size_t i = 0; i < tools.size(); ++i) {
            GameObject* t = tools[i].get();
            if (!t) continue;
            RectTransform* rt = RectTransform::Of(t);
            rt->setSizeDelta({button, height});
            rt->setAnchoredPosition({gap, -top - static_cast<float>(i) * (height + gap)});
            if (engine::Transform* c = t->transform()->Find("Caption"))
                if (auto* text = c->GetComponent<engine::Text>())
                    text->fontSize = std::max(
                        1, static_cast<int>(std::round(font * height / (kTallest * button))));
        }
        if (KeepToolbarScale* k = scale.get()) {
            k->needs = {0, top + n * (height + gap) + foot};
            k->Apply();
        }
    }

  private:
    float shown_ = 0;
};

// Binds a button to a handler of one toolbar.
void Bind(engine::Button* b, gameplay::GameMenu* menu, void (gameplay::GameMenu::*handler)()) {
    engine::Ref<gameplay::GameMenu> ref(menu);
    b->onClick.AddPersistentListener([ref, handler] {
        if (gameplay::GameMenu* m = ref.get()) (m->*handler)();
    });
}

}  // namespace

ToolbarParts BuildToolbars(const ToolbarInputs& in) {
    ToolbarParts out;
    if (!in.gameCanvas) return out;

    // The theme background behind the board: a sprite under the camera, drawn first.
    if (engine::Camera* cam = engine::Camera::main()) {
        GameObject* bg = GameObject::Create("ThemeBackground", cam->transform());
        bg->setTag("Background");
        bg->transform()->setLocalPosition({0, 0, 40});
        bg->AddComponent<engine::SpriteRenderer>();
        bg->AddComponent<CoverView>();
    }

    // ---- The themes panel ----
    GameObject* themes = Node("ThemesPanel", in.gameCanvas);
    Centred(themes, {0, 0}, {900, 900});
    DressCard(themes);
    ThemeCard(themes);
    themes->AddComponent<gameplay::Panel>();
    themes->AddComponent<KeepToolbarScale>()->stretch = false;
    GameObject* title = Node("Title", themes);
    Place(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {0, 90});
    Themed(Label(title, shell::Say("Themes"), {.size = 56, .style = kBold}), ThemeRole::Ink);
    // The parent of the theme buttons is tagged too: the buttons start at index 1.
    GameObject* content = Node("Backgrounds", themes);
    content->setTag("ThemePanel");
    Place(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, -130}, {-60, 330});
    auto* grid = content->AddComponent<engine::GridLayoutGroup>();
    grid->cellSize = {180, 300};
    grid->spacing = {20, 20};
    GameObject* templ = Node("Theme", themes);
    templ->setTag("ThemePanel");
    templ->SetActive(false);
    auto* generated = themes->AddComponent<gameplay::GenerateBackgrounds>();
    generated->pathToImage = in.themesFolder;
    generated->panel = templ;
    generated->content = content;
    int themeCount = in.themesFolder.empty() ? 0 : generated->Generate();
    if (themeCount == 0) {
        for (const auto& sprite : BuiltInThemes()) {
            GameObject* t = Node("Theme" + std::to_string(themeCount++), content);
            t->setTag("ThemePanel");
            RectTransform::Of(t);
            t->AddComponent<engine::Image>()->sprite = sprite;
        }
    }
    engine::Destroy(templ);

    // The light or dark look, switched here too: every themed element fades to it in 0.4 s.
    GameObject* lookRow = Node("LookRow", themes);
    Place(lookRow, {0, 1}, {1, 1}, {0.5f, 1}, {0, -490}, {-60, 100});
    engine::Text* lookCaption =
        Label(lookRow, shell::Say("LookTitle"),
              {.size = 40, .align = engine::TextAnchor::MiddleLeft}, {{0, 0}, {0.4f, 1}});
    Themed(lookCaption, ThemeRole::SoftInk);
    auto* lookChoice = lookRow->AddComponent<LookChoice>();
    for (int dark = 1; dark >= 0; --dark) {
        engine::Button* b = MakeButton(dark ? "DarkLook" : "LightLook", lookRow,
                                       shell::Say(dark ? "LookDark" : "LookLight"), kChoice,
                                       {40, kInk}, Rounded(24));
        Span(b->gameObject(), {dark ? 0.4f : 0.7f, 0}, {dark ? 0.68f : 0.98f, 1});
        DressButton(b);
        b->onClick.AddPersistentListener([dark] {
            if (shell::ThemeAnimationProperties::IsDark() != (dark == 1))
                shell::ThemeAnimationProperties::StartAnimation(dark == 1);
        });
        (dark ? lookChoice->dark : lookChoice->light) = b->gameObject();
    }
    // Bottom-bar colours, under their caption.
    GameObject* caption = Node("BarColourTitle", themes);
    Place(caption, {0, 0}, {1, 0}, {0.5f, 0}, {0, 195}, {0, 60});
    Themed(Label(caption, shell::Say("BarColour"), {.size = 40}), ThemeRole::SoftInk);
    GameObject* swatches = Node("BottomColors", themes);
    Place(swatches, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-60, 140});
    auto* row = swatches->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 20;
    row->childForceExpandWidth = true;
    const Color colors[] = {Color(0.1f, 0.11f, 0.15f, 0.88f), Color(0.95f, 0.95f, 0.95f, 0.9f),
                            Color(0.2f, 0.45f, 0.75f, 0.9f), Color(0.85f, 0.35f, 0.3f, 0.9f),
                            Color(0.3f, 0.65f, 0.4f, 0.9f)};

    // ---- The three toolbars ----
    auto* layouts = in.gameCanvas->AddComponent<LayoutSwitch>();
    const char* names[3] = {"ToolBar", "ToolBarHorizontal", "ToolBarHorizontalTablet"};
    const Metrics metrics[3] = {{130, 16, 30}, {110, 8, 26}, {140, 14, 32}};
    std::vector<gameplay::GameMenu*> menus;
    std::vector<GameObject*> bottoms;
    for (int L = 0; L < 3; ++L) {
        const Metrics m = metrics[L];
        const bool portrait = L == kPortraitPhone;
        GameObject* bar = Node(names[L], in.gameCanvas);
        // The toolbar object carries no picture of its own; its strips do.
        RectTransform::Of(bar)->Stretch();
        auto* scale = bar->AddComponent<KeepToolbarScale>();
        out.bars[static_cast<size_t>(L)] = bar;
        layouts->variants[L] = bar;
        auto* menu = bar->AddComponent<gameplay::GameMenu>();
        menu->gameController = in.gameController;
        menu->money = in.money;
        menu->cameraController = in.cameraController;
        menu->notMoneyPanel = in.notMoneyPanel;
        out.menus[static_cast<size_t>(L)] = menu;
        menus.push_back(menu);

        // The strip holding the buttons: along the top in portrait, the left edge otherwise.
        GameObject* strip = Node("Strip", bar);
        const float across = m.button + 2 * m.gap;
        if (portrait)
            Place(strip, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2 * across - m.gap});
        else
            Place(strip, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {across, 0});
        strip->AddComponent<engine::Image>();
        Themed(strip, GameLook::Bar());
        // A hairline where the bar meets the board: a paper bar by day needs it to frame the
        // board, and at night it lifts the bar off a dark board.
        GameObject* edge = Node("Edge", strip);
        if (portrait)
            Place(edge, {0, 0}, {1, 0}, {0.5f, 1}, {0, 0}, {0, 3});
        else
            Place(edge, {1, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {3, 0});
        edge->AddComponent<engine::Image>()->raycastTarget = false;
        Themed(edge, ThemeRole::Edge);

        // The bottom bar behind the tray (bottom edge in portrait, right edge otherwise).
        GameObject* bottom = Node("Bottom", bar);
        if (portrait)
            Place(bottom, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 330});
        else
            Place(bottom, {1, 0}, {1, 1}, {1, 0.5f}, {0, 0},
                  {L == kLandscapeTablet ? 330.f : 300.f, 0});
        auto* bottomImage = bottom->AddComponent<engine::Image>();
        bottomImage->color = colors[0];
        bottomImage->raycastTarget = false;
        bottom->AddComponent<BarUnderTray>();
        bottoms.push_back(bottom);
        bottom->transform()->SetAsFirstSibling();
        menu->bottom = bottomImage;
        out.bottoms[static_cast<size_t>(L)] = bottomImage;

        struct Item {
            const char* name;
            const char* text;
            Glyph glyph;
            void (gameplay::GameMenu::*handler)();
        };
        const Item items[] = {
            {"ShuffleButton", "ToolMix", Glyph::Shuffle, &gameplay::GameMenu::Shuffle},
            {"AssembleButton", "ToolTray", Glyph::Tray, &gameplay::GameMenu::Assemble},
            {"GridButton", "ToolGrid", Glyph::Grid, &gameplay::GameMenu::Grid},
            {"BorderButton", "ToolEdge", Glyph::Edge, &gameplay::GameMenu::Border},
            {"ViewButton", "ToolView", Glyph::View, &gameplay::GameMenu::View},
            {"ThemesButton", "ToolTheme", Glyph::Theme, nullptr}};
        // Slot positions: portrait puts pause, clock and hint on the first row and the six tools
        // on the second; landscape stacks pause, clock, the tools and hint down the strip.
        auto slot = [&](GameObject* go, int index, int rowIndex, Vector2 size) {
            if (portrait) {
                const float x = m.gap + static_cast<float>(index) * (m.button + m.gap);
                const float y = -m.gap - static_cast<float>(rowIndex) * (m.button + m.gap);
                Place(go, {0, 1}, {0, 1}, {0, 1}, {x, y}, size);
            } else {
                const float y = -m.gap - static_cast<float>(index) * (m.button + m.gap);
                Place(go, {0, 1}, {0, 1}, {0, 1}, {m.gap, y}, size);
            }
        };

        engine::Button* pause = MakeButton("PauseButton", strip, "", kChoice, {}, Rounded(14));
        // The face is a picture on the themed ground, in the look's ink.
        GameObject* faceObj = Node("Icon", pause->gameObject());
        Span(faceObj, {0.1f, 0.1f}, {0.9f, 0.9f});
        auto* faceImage = Paint(faceObj, kInk);
        faceImage->preserveAspect = true;
        faceImage->raycastTarget = false;
        auto* face = faceObj->AddComponent<gameplay::PauseButton>();
        face->pauseSprite = PauseFace();
        face->playSprite = PlayFace();
        faceImage->sprite = face->pauseSprite;
        DressButton(pause);
        slot(pause->gameObject(), 0, 0, {m.button, m.button});
        // Its face follows the game's pause state (the back key resumes too).
        Bind(pause, menu, &gameplay::GameMenu::Pause);
        out.pauseButtons[static_cast<size_t>(L)] = pause;

        GameObject* timer = Node("Timer", strip);
        engine::Text* clock =
            Label(timer, "0:00", {.size = portrait ? 56 : static_cast<int>(m.button * 0.3f)});
        Themed(clock, ThemeRole::Ink);
        if (portrait) {
            Place(timer, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -m.gap}, {300, m.button});
        } else {
            slot(timer, 1, 0, {m.button, m.button * 0.6f});
        }
        out.timerObjects[static_cast<size_t>(L)] = timer;
        out.timerTexts[static_cast<size_t>(L)] = clock;

        // The landscape column below pause and the clock: the tools' heights are its own.
        ColumnFit* column = nullptr;
        if (!portrait) {
            column = strip->AddComponent<ColumnFit>();
            column->scale = scale;
            column->button = m.button;
            column->gap = m.gap;
            column->top = m.gap + (m.button + m.gap) + (0.6f * m.button + m.gap);
            column->font = m.font;
        }

        // Undo beside the pause button in the portrait bar's first row; at the head of the
        // landscape column, right under the clock.
        engine::Button* undo =
            ToolButton("UndoButton", strip, shell::Say("ToolUndo"), Glyph::Undo, m.font);
        Bind(undo, menu, &gameplay::GameMenu::Undo);
        if (portrait) {
            slot(undo->gameObject(), 1, 0, {m.button, m.button});
        } else {
            slot(undo->gameObject(), 2, 0, {m.button, m.button * ColumnFit::kTallest});
            column->tools.emplace_back(undo->gameObject());
        }
        auto* undoState = undo->gameObject()->AddComponent<UndoButtonState>();
        undoState->menu = menu;
        undoState->button = undo;
        out.undoButtons[static_cast<size_t>(L)] = undo;

        int index = 0;
        for (const Item& item : items) {
            engine::Button* b =
                ToolButton(item.name, strip, shell::Say(item.text), item.glyph, m.font);
            if (portrait) {
                slot(b->gameObject(), index, 1, {m.button, m.button});
            } else {
                slot(b->gameObject(), index + 2, 0, {m.button, m.button * ColumnFit::kTallest});
                column->tools.emplace_back(b->gameObject());
            }
            if (item.glyph == Glyph::Grid || item.glyph == Glyph::Edge ||
                item.glyph == Glyph::View) {
                auto* state = b->gameObject()->AddComponent<ToolState>();
                engine::Ref<gameplay::GameMenu> ref(menu);
                if (item.glyph == Glyph::Grid) {
                    state->read = [] {
                        GameObject* root = GameObject::FindWithTag("Puzzle_Main");
                        auto* grid = root ? root->GetComponent<board::GridController>() : nullptr;
                        return grid && grid->click ? 1 : 0;
                    };
                } else if (item.glyph == Glyph::Edge) {
                    state->read = [] { return gameplay::GameMenu::BorderModeOn() ? 1 : 0; };
                } else {
                    state->read = [ref] { return ref ? ref->viewState : 0; };
                    // The guide picture's looks in the order the button cycles them.
                    state->captions = {shell::Say("ToolView"), shell::Say("ToolShade"),
                                       shell::Say("ToolFull")};
                }
            }
            if (item.handler) {
                Bind(b, menu, item.handler);
            } else {
                b->onClick.AddPersistentListener(
                    [] { gameplay::PanelsController::Instance()->SetActivePanel("ThemesPanel"); });
            }
            ++index;
        }

        // Back to the whole board after zooming and panning: the last of the tools, in the
        // portrait row and down the landscape column alike.
        engine::Button* fit =
            ToolButton("FitButton", strip, shell::Say("ToolFit"), Glyph::Fit, m.font);
        if (portrait) {
            slot(fit->gameObject(), index, 1, {m.button, m.button});
            // The row of tools and Fit across the screen; a narrower one shrinks the bar.
            scale->needs = {m.gap + static_cast<float>(index + 1) * (m.button + m.gap), 0};
        } else {
            slot(fit->gameObject(), index + 2, 0, {m.button, m.button * ColumnFit::kTallest});
            column->tools.emplace_back(fit->gameObject());
            column->Apply();
        }

        if (in.cameraController) {
            engine::Ref<gameplay::CameraController> camera(in.cameraController);
            fit->onClick.AddPersistentListener([camera] {
                if (camera) camera->FitBoard();
            });
        }

        // The picture keeps left of the top-right corner, where the badge with the count sits
        // inside the button (a badge across the edge would be cut by the screen's edge).
        engine::Button* hint = ToolButton("HintButton", strip, shell::Say("ToolHint"), Glyph::Hint,
                                          m.font, true, {0.58f, 0.95f});
        if (portrait) {
            Place(hint->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-m.gap, -m.gap},
                  {m.button * 1.4f, m.button});
        } else {
            Place(hint->gameObject(), {0, 0}, {0, 0}, {0, 0}, {m.gap, m.gap}, {m.button, m.button});
        }
        Bind(hint, menu, &gameplay::GameMenu::Hint);
        GameObject* badge = Node("Badge", hint->gameObject());
        const float badgeSide = std::round(m.button * 0.36f);
        Place(badge, {1, 1}, {1, 1}, {1, 1}, {-4, -4}, {badgeSide, badgeSide});
        // The count reads white on red in both looks, as a notification does.
        auto* badgeImage = Paint(badge, Color(0.85f, 0.15f, 0.2f), Rounded(12));
        badgeImage->raycastTarget = false;
        out.hintCounters[static_cast<size_t>(L)] =
            Label(badge, "0", {.size = static_cast<int>(badgeSide * 0.62f)});
    }

    // The swatches and theme buttons act on every toolbar, so each layout's bar follows.
    std::vector<engine::Ref<gameplay::GameMenu>> refs(menus.begin(), menus.end());
    for (const Color& c : colors) {
        engine::Button* s = MakeButton("Color", swatches, "", c, {}, Rounded(16));
        s->gameObject()->AddComponent<ButtonLook>();
        engine::Ref<GameObject> swatch(s->gameObject());
        if (&c == &colors[0]) {
            Themed(s->gameObject(), GameLook::TrayBar());
            for (GameObject* bottom : bottoms) {
                auto* follow = bottom->AddComponent<FollowFirstSwatch>();
                follow->swatch = s->GetComponent<engine::Image>();
                follow->shown = c;
            }
        }
        s->onClick.AddPersistentListener([refs, swatch] {
            for (const auto& r : refs)
                if (r && swatch) r->ChangeColorBottom(swatch.get());
        });
    }
    for (int i = 0; i < content->transform()->childCount(); ++i) {
        GameObject* t = content->transform()->GetChild(i)->gameObject();
        auto* b = t->AddComponent<engine::Button>();
        t->AddComponent<ButtonLook>();
        b->onClick.AddPersistentListener([refs, i] {
            // The bar of the layout on screen found the theme buttons at this press.
            for (const auto& r : refs)
                if (r && r->gameObject()->activeInHierarchy()) {
                    r->SetBackground(i);
                    break;
                }
        });
    }
    // The toolbars find the theme buttons by tag only while the panel is open; they need them
    // at the start too, to put the remembered theme back.
    std::vector<engine::Ref<GameObject>> themeButtons{engine::Ref<GameObject>(content)};
    for (int i = 0; i < content->transform()->childCount(); ++i)
        themeButtons.emplace_back(content->transform()->GetChild(i)->gameObject());
    for (gameplay::GameMenu* menu : menus) menu->_backgrounds = themeButtons;
    themes->SetActive(false);
    out.themesPanel = themes;
    layouts->Apply();
    return out;
}

void BuildPauseButtons(GameObject* pausePanel, gameplay::GameMenu* menu,
                       std::function<void()> leaveGame) {
    if (!pausePanel || !menu) return;
    struct Row {
        const char* name;
        const char* text;
        float y;
    };
    const Row rows[] = {{"ContinueButton", "Continue", 60},
                        {"RestartButton", "Restart", -130},
                        {"LeaveButton", "Leave", -320}};
    engine::Button* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = MakeButton(rows[i].name, pausePanel, shell::Say(rows[i].text),
                                i == 0 ? kAccent : kChoice, {48, kInk}, Rounded(34));
        Centred(buttons[i], {0, rows[i].y}, {520, 150});
        if (i == 0)
            DressButton(buttons[i], ThemeRole::Accent, ThemeRole::OnAccent);
        else
            DressButton(buttons[i]);
    }
    Bind(buttons[0], menu, &gameplay::GameMenu::Continue);
    Bind(buttons[1], menu, &gameplay::GameMenu::Restart);
    buttons[2]->onClick.AddPersistentListener([leave = std::move(leaveGame)] {
        if (leave) leave();
    });
}

namespace {

// The hints video: its reward goes through VideoReward, which adds the hints a frame later; then
// the counters show the new stock and the panel closes.
void BuildHintsVideoButton(GameObject* hintsPanel, gameplay::GameMenu* menu) {
    engine::Button* watch = MakeButton("VideoButton", hintsPanel, shell::Say("Video.Hints"),
                                       kChoice, {44, kInk}, Rounded(34));
    Centred(watch, {0, -220}, {760, 150});
    DressButton(watch);
    auto* reward = watch->gameObject()->AddComponent<content::VideoReward>();
    reward->money = menu->money;
    engine::Ref<content::VideoReward> rewardRef(reward);
    engine::Ref<gameplay::GameController> gc = menu->gameController;
    reward->finish.AddPersistentListener([gc] {
        if (gc) gc->UpdateHint();
        gameplay::PanelsController::Instance()->HideAll();
    });
    auto* video = watch->gameObject()->AddComponent<content::VideoButton>();
    video->button = watch;
    video->reward = [rewardRef, gc] {
        content::VideoReward* r = rewardRef.get();
        if (!r) return;
        if (gc && gc->hintLimit >= 0) r->defaultHints = gc->hintLimit;
        r->isCallbackedHints = true;
    };
    video->onUnavailable.AddPersistentListener([] { shell::SayVideoUnavailable(); });
    engine::Ref<content::VideoButton> videoRef(video);
    watch->onClick.AddPersistentListener([videoRef] {
        if (videoRef) videoRef->Click();
    });
}

}  // namespace

void BuildHintsPanelButtons(GameObject* hintsPanel, GameObject* notMoneyPanel,
                            gameplay::GameMenu* menu) {
    if (!hintsPanel || !menu) return;
    // The offer is said once, above the button that takes it.
    GameObject* offer = Node("Offer", hintsPanel);
    Centred(offer, {0, 120}, {900, 100});
    Themed(Label(offer,
                 shell::Fill(shell::Say("HintOffer"),
                             {{"count", std::to_string(Server::ServerProperties::HintBuyCount)},
                              {"price", std::to_string(Server::ServerProperties::HintPrice)}}),
                 {.size = 52}),
           ThemeRole::Ink);
    engine::Button* buy =
        MakeButton("BuyButton", hintsPanel, shell::Say("Buy"), kAccent, {48, kInk}, Rounded(34));
    Centred(buy, {0, -40}, {620, 150});
    DressButton(buy, ThemeRole::Accent, ThemeRole::OnAccent);
    Bind(buy, menu, &gameplay::GameMenu::BuyHints);
    BuildHintsVideoButton(hintsPanel, menu);
    engine::Button* close = MakeButton("CloseButton", hintsPanel, shell::Say("Close"), kChoice,
                                       {48, kInk}, Rounded(34));
    Centred(close, {0, -400}, {520, 150});
    DressButton(close);
    engine::Ref<gameplay::GameMenu> ref(menu);
    close->onClick.AddPersistentListener([ref] {
        if (ref) ref->HideNotMoneyPanel();
        gameplay::PanelsController::Instance()->HideAll();
    });
    if (notMoneyPanel) {
        menu->notMoneyPanel = notMoneyPanel;
        engine::Button* ok = MakeButton("OkButton", notMoneyPanel, shell::Say("OK"), kChoice,
                                        {40, kInk}, Rounded(20));
        DressButton(ok);
        Place(ok->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {160, 100});
        Bind(ok, menu, &gameplay::GameMenu::HideNotMoneyPanel);
    }
}

}  // namespace scenes
