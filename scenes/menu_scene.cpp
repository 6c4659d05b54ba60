#include "scenes/menu_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "content/builtin_pictures.h"
#include "content/coin_count_updater.h"
#include "content/money_manager.h"
#include "content/music_catalogue.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/toggle.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/unfinished_game.h"
#include "scenes/account_panel.h"
#include "scenes/import_scene.h"
#include "scenes/menu_art.h"
#include "scenes/play_code_panel.h"
#include "scenes/scene_kit.h"
#include "shell/language_parser.h"
#include "shell/main_menu.h"
#include "shell/menu_music.h"
#include "shell/rating_prompt.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/scroll_snap.h"
#include "shell/settings.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using engine::Transform;
using engine::Vector2;
using shell::ThemeRole;

namespace {

constexpr const char* kGameScene = "TestScene";
constexpr const char* kSettingsScene = "Settings";

struct PageEntry {
    std::string name;
    MenuPageMaker make;
};
std::vector<PageEntry>& pageMakers() {
    static std::vector<PageEntry> pages;
    return pages;
}

// ---- looks ----

shell::Theme* Themed(GameObject* go, Color dark, Color light, const char* type = "Image") {
    auto* t = go->AddComponent<shell::Theme>();
    t->typeObject = type;
    t->darkThemeAndroid = t->darkThemeIos = dark;
    t->lightThemeAndroid = t->lightThemeIos = light;
    t->UpdateColor();
    return t;
}
shell::Theme* Themed(GameObject* go, ThemeRole role, const char* type = "Image") {
    const shell::ThemeColors c = shell::PaletteColors(role);
    return Themed(go, c.dark, c.light, type);
}

// A soft shadow under a rounded ground: deep on the dark look, a faint warm one on paper.
void Shadow(GameObject* under, float spread) {
    GameObject* shadow = Node("Shadow", under);
    RectTransform* rt = Fill(shadow);
    rt->setOffsetMin({-spread, -spread * 1.4f});
    rt->setOffsetMax({spread, spread * 0.6f});
    Paint(shadow, Color(0, 0, 0, 0.5f), Rounded(64, spread))->raycastTarget = false;
    Themed(shadow, Color(0, 0, 0, 0.5f), Color(0.33f, 0.25f, 0.12f, 0.2f));
}

// A card that rises a little under the mouse and sinks under a finger, easing between the
// two over about a tenth of a second: the hovered and pressed look of the menu's cards.
class Lift : public engine::Component {
  public:
    Ref<engine::Selectable> control;
    void Update() override {
        engine::Selectable* c = control.get();
        if (!c) return;
        using State = engine::Selectable::SelectionState;
        const State st = c->currentSelectionState();
        const float want = st == State::Pressed ? 0.97f : st == State::Highlighted ? 1.03f : 1.f;
        const float t = std::min(1.f, static_cast<float>(engine::Time::unscaledDeltaTime) * 14);
        engine::Vector3 s = transform()->localScale();
        s.x += (want - s.x) * t;
        s.y += (want - s.y) * t;
        transform()->setLocalScale(s);
    }
};

// A rounded, themed ground with its shadow: the menu's card. The shadow and the ground are its
// first two children, so the shadow lies under the ground and the card's contents over both.
GameObject* MenuCard(const std::string& name, GameObject* parent, int radius = 36) {
    GameObject* card = Node(name, parent);
    RectTransform::Of(card);
    Shadow(card, 28);
    GameObject* face = Node("Face", card);
    Fill(face);
    shell::ThemeColors c = shell::PaletteColors(ThemeRole::Card);
    c.dark.a = c.light.a = 1;
    Paint(face, c.dark, Rounded(radius));
    Themed(face, c.dark, c.light);
    return card;
}

// A button over a whole card, its pressed look on the card's face.
engine::Button* CardButton(GameObject* card, engine::Graphic* face) {
    auto* button = card->AddComponent<engine::Button>();
    button->targetGraphic = face;
    card->AddComponent<Lift>()->control = button;
    return button;
}
engine::Button* CardButton(GameObject* card) {
    return CardButton(card,
                      card->transform()->Find("Face")->gameObject()->GetComponent<engine::Image>());
}

// A picture drawn at the size it is shown (see CrispArt).
engine::Image* Art(GameObject* go, std::function<std::shared_ptr<engine::Sprite>(int, int)> draw) {
    auto* image = go->AddComponent<engine::Image>();
    image->raycastTarget = false;
    auto* art = go->AddComponent<CrispArt>();
    art->draw = std::move(draw);
    return image;
}

// An icon filling `parent` (less `inset` on each side), tinted by the role's colour.
engine::Image* Icon(GameObject* parent, MenuIcon icon, ThemeRole role, float inset,
                    const std::string& name = "Icon", bool struck = false) {
    GameObject* go = Node(name, parent);
    Span(go, {0, 0}, {1, 1}, {inset, inset}, {-inset, -inset});
    engine::Image* image = Art(
        go, [icon, struck](int w, int h) { return MenuIconSprite(icon, std::min(w, h), struck); });
    image->preserveAspect = true;
    Themed(go, role);
    return image;
}

// Keeps an icon `share` of its parent's size away from each edge, at any size.
engine::Image* Inset(engine::Image* icon, float share) {
    Span(icon->gameObject(), {share, share}, {1 - share, 1 - share});
    return icon;
}

// A disc drawn at the size it is shown, in the role's colour.
engine::Image* Disc(GameObject* go, ThemeRole role) {
    engine::Image* image = Art(go, [](int w, int h) {
        const int side = std::min(w, h);
        return RoundedSprite(side, static_cast<float>(side) / 2);
    });
    image->preserveAspect = true;
    Themed(go, role);
    return image;
}

// A label in the role's colour.
engine::Text* ThemedLabel(GameObject* parent, const std::string& text, const TextLook& look,
                          const Anchors& anchors, const std::string& name, ThemeRole role) {
    engine::Text* t = Label(parent, text, look, anchors, name);
    Themed(t->gameObject(), role, "Text");
    return t;
}

// A round control with an icon on the look's control colour; the caller adds what it does.
// Pressed, it darkens well beyond the default tint, which hardly shows on the dark look.
GameObject* RoundControl(const std::string& name, GameObject* parent, MenuIcon icon) {
    GameObject* go = Node(name, parent);
    RectTransform::Of(go);
    Disc(go, ThemeRole::Choice)->raycastTarget = true;
    Inset(Icon(go, icon, ThemeRole::OnChoice, 0), 0.17f);
    return go;
}
void PressLook(engine::Selectable* control) {
    control->colors.pressedColor = {0.62f, 0.62f, 0.62f, 1};
    control->colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
}
engine::Button* RoundButton(const std::string& name, GameObject* parent, MenuIcon icon) {
    auto* button = RoundControl(name, parent, icon)->AddComponent<engine::Button>();
    PressLook(button);
    return button;
}

// Shows a switch's icon struck through while it is off, whoever changed it (a tap, or the
// stored value the menu's audio loads without notifying).
class SwitchFace : public engine::Component {
  public:
    Ref<engine::Toggle> toggle;
    Ref<GameObject> on, off;
    void Update() override {
        engine::Toggle* t = toggle.get();
        if (!t) return;
        if (GameObject* o = on.get(); o && o->activeSelf() != t->isOn()) o->SetActive(t->isOn());
        if (GameObject* o = off.get(); o && o->activeSelf() == t->isOn()) o->SetActive(!t->isOn());
    }
};

// ---- the arrangement ----

// Where everything goes, worked out again every frame from the canvas' size, so a turned phone
// or a resized window rearranges at once. Canvas units: the shorter screen side is 1080.
class MenuLayout : public engine::Component {
  public:
    Ref<engine::Canvas> canvas;
    Ref<RectTransform> safeArea;  // the parent of everything placed here
    Ref<RectTransform> header, emblem, wordmark, accountSlot, coins, controls;
    std::vector<Ref<RectTransform>> controlButtons;
    // The puzzle-code button, left out of a landscape tablet's header: there the account
    // buttons need its room (it shows again in portrait, in the footer).
    Ref<RectTransform> codeButton;
    Ref<RectTransform> body;
    Ref<RectTransform> continueCard;
    Ref<engine::Text> continueTitle, continueHint;
    Ref<RectTransform> pages, pageContent, pageBar;
    Ref<RectTransform> entries;
    std::vector<Ref<RectTransform>> entryTiles;
    Ref<RectTransform> builtinTitle;
    Ref<engine::Text> builtinName, builtinHint;
    std::vector<Ref<RectTransform>> thumbnails;
    float wordmarkAspect = 4.5f;

    void Update() override { Arrange(); }

    void Arrange() {
        engine::Canvas* c = canvas.get();
        if (!c) return;
        const float k = c->scaleFactor();
        if (!(k > 0)) return;
        // Everything but the ground keeps inside the safe area (clear of a notch or rounded
        // corners); the sizes below are the safe area's.
        const float sw = static_cast<float>(std::max(1, engine::Screen::width));
        const float sh = static_cast<float>(std::max(1, engine::Screen::height));
        engine::Rect safe = engine::Screen::safeArea;
        if (!(safe.width > 0 && safe.height > 0)) safe = {0, 0, sw, sh};
        if (RectTransform* area = safeArea.get())
            Span(area->gameObject(), {0, 0}, {1, 1}, {safe.x / k, safe.y / k},
                 {(safe.xMax() - sw) / k, (safe.yMax() - sh) / k});
        const float w = safe.width / k;
        const float h = safe.height / k;
        const bool portrait = h > w;
        const float margin = portrait ? 48 : 56;
        // A finger needs 9 mm; a mouse is content with less.
        const float unitsPerMm = engine::Screen::dpi / 25.4f / k;
        const float touchMin = engine::Application::isMobilePlatform() ? 9 * unitsPerMm : 0;
        const float button = std::max(portrait ? 112.f : 100.f, touchMin);
        const float bar = std::max(portrait ? 150.f : 160.f, button + 28);
        const float gap = 24;

        // The header: the logo at the left (in portrait it stands large under the bar instead),
        // the coins and the controls at the right.
        float right = w / 2 - margin;
        auto placeTopRight = [&](RectTransform* rt, float width, float height) {
            Place(rt->gameObject(), {0.5f, 1}, {0.5f, 1}, {1, 0.5f}, {right, -bar / 2},
                  {width, height});
            right -= width + gap;
        };
        const bool codeShown = portrait || gameplay::GreatScreenManager::GetDeviceType() !=
                                               gameplay::GreatScreenManager::Tablet;
        if (RectTransform* c = codeButton.get()) c->gameObject()->SetActive(codeShown);
        if (!portrait)
            for (auto it = controlButtons.rbegin(); it != controlButtons.rend(); ++it)
                if (RectTransform* b = it->get(); b && b->gameObject()->activeSelf())
                    placeTopRight(b, button, button);
        if (RectTransform* rt = coins.get()) placeTopRight(rt, portrait ? 250 : 240, button * 0.8f);
        const float coinsLeft = right + gap;

        // A landscape header puts the account buttons between the name and the coins. Where the
        // two leave them too little room (a tablet with a mouse has the quit button too), the
        // name steps aside: the emblem still says whose game this is, and a covered "Sign in"
        // would say nothing.
        const float emblemSide = bar * 0.7f;
        const float nameLeft = -w / 2 + margin + emblemSide + 22;
        const float nameRight = nameLeft + emblemSide * 0.42f * wordmarkAspect;
        const bool nameShown = portrait || coinsLeft - gap - (nameRight + 22) >= kAccountButtonsW;
        if (RectTransform* name = wordmark.get()) name->gameObject()->SetActive(nameShown);

        // In portrait the logo stands large above the sections, and the two are centred
        // together in the room between the bar and the footer (placed once the sections'
        // height is known, below).
        // With pages to show the logo steps back to a header mark: at full size it left the
        // pages a strip too low to read on a phone.
        const bool withPages = pages && pageContent && PageCount() > 0;
        const float logoSide = portrait ? std::min(360.f, h * (withPages ? 0.065f : 0.15f)) : 0.f;
        const float logoH = portrait ? logoSide * 1.3f + 28 : 0.f;
        if (RectTransform* e = emblem.get(); e && wordmark) {
            if (!portrait) {
                Place(e->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, 0.5f}, {-w / 2 + margin, -bar / 2},
                      {emblemSide, emblemSide});
                const float nameH = emblemSide * 0.42f;
                Place(wordmark->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, 0.5f}, {nameLeft, -bar / 2},
                      {nameH * wordmarkAspect, nameH});
            }
        }
        if (RectTransform* slot = accountSlot.get()) {
            // Between the name and the coins on a wide screen; left of the coins in portrait.
            const float left = portrait ? -w / 2 + margin : nameShown ? nameRight + 22 : nameLeft;
            const float width = std::max(0.f, coinsLeft - gap - left);
            // Its buttons take a finger like the round ones beside them.
            Place(slot->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, 0.5f}, {left, -bar / 2},
                  {width, std::max(button * 0.8f, touchMin)});
        }

        // The footer (portrait): the controls in a row at the bottom.
        float footer = 0;
        if (portrait && !controlButtons.empty()) {
            footer = button + 2 * margin;
            const float n = static_cast<float>(controlButtons.size());
            float x = -(n * button + (n - 1) * gap) / 2 + button / 2;
            for (const Ref<RectTransform>& b : controlButtons) {
                if (RectTransform* rt = b.get())
                    Place(rt->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f},
                          {x, margin + button / 2}, {button, button});
                x += button + gap;
            }
        }

        // The body: the sections one under another in a centred column, the whole stack centred
        // in the room between the header (or the portrait logo) and the footer.
        const float wide = w - 2 * margin;
        const float top = bar + (portrait ? logoH + 64 : 24);
        const float room = h - top - footer - margin;
        const float sectionGap = portrait ? 44 : 36;
        constexpr float kGridGap = 32, kTitleH = 70, kHintH = 50, kMinPagesH = 360,
                        kLeastPagesH = 260;

        struct Section {
            RectTransform* rt;
            float height;
        };
        std::vector<Section> stack;
        const bool hasEntries = entries && !entryTiles.empty();
        RectTransform* resume = continueCard.get();
        if (resume && !resume->gameObject()->activeSelf()) resume = nullptr;
        // A landscape screen has no height to spare for a row of its own: there the continue
        // card joins the entries' row, and the catalogue and the pictures keep their sizes.
        const bool resumeInRow = resume && hasEntries && !portrait;
        if (resume && !resumeInRow) stack.push_back({resume, portrait ? 190.f : 150.f});
        const float entriesH = portrait ? 220.f : 180.f;
        const bool hasPages = withPages;
        if (RectTransform* p = pages.get()) p->gameObject()->SetActive(hasPages);
        if (RectTransform* b = pageBar.get())
            b->gameObject()->SetActive(hasPages && PageCount() > 1);
        float fixed = 0;
        for (const Section& s : stack) fixed += s.height + sectionGap;
        if (hasEntries) fixed += entriesH + sectionGap;
        if (hasPages) fixed += kMinPagesH + sectionGap;

        // The pictures in two or four columns, whichever shows them larger in the room left.
        // Their heading and its hint share a row when both fit, else the hint goes under it.
        const int n = static_cast<int>(thumbnails.size());
        struct Grid {
            int columns = 1, rows = 0;
            float thumbW = 0, width = 0, height = 0;
        };
        auto fitGrid = [&](float titleH) {
            Grid g;
            if (!builtinTitle || n == 0) return g;
            // With no room left at all every size comes out nil or less; the larger still
            // chooses the columns, so the pictures keep their row rather than stand in one file.
            g.thumbW = -std::numeric_limits<float>::infinity();
            const float roomH = std::max(0.f, room - fixed - titleH);
            for (int cols : {2, 4}) {
                const int rows = (n + cols - 1) / cols;
                const float byWidth = (wide - static_cast<float>(cols - 1) * kGridGap) / cols;
                const float byHeight =
                    (roomH - static_cast<float>(rows - 1) * kGridGap) / rows / 0.75f;
                if (const float size = std::min(byWidth, byHeight); size > g.thumbW) {
                    g.thumbW = size;
                    g.columns = cols;
                }
            }
            // Never smaller than a picture one can still recognise; the stack then runs past
            // the room rather than shrinking the pictures to stamps.
            g.thumbW = std::max(g.thumbW, std::min(240.f, wide / 2));
            g.rows = (n + g.columns - 1) / g.columns;
            g.width = static_cast<float>(g.columns) * g.thumbW +
                      static_cast<float>(g.columns - 1) * kGridGap;
            g.height = static_cast<float>(g.rows) * g.thumbW * 0.75f +
                       static_cast<float>(g.rows - 1) * kGridGap;
            return g;
        };
        const float nameW = builtinName ? builtinName->preferredWidth() : 0;
        const float hintW = builtinHint ? builtinHint->preferredWidth() : 0;
        float titleH = kTitleH;
        Grid grid = fitGrid(titleH);
        const bool stacked = nameW + hintW + 48 > grid.width;
        if (stacked) grid = fitGrid(titleH = kTitleH + kHintH);
        const int columns = grid.columns;
        const float thumbW = grid.thumbW, thumbH = thumbW * 0.75f;
        // The sections share the pictures' width, so their edges line up.
        const float column = builtinTitle && n > 0 ? grid.width : std::min(wide, 1800.f);
        if (builtinTitle) fixed += titleH + grid.height;
        // A portrait phone's column is narrow: at 0.6 of its width the pages held cards too
        // small to read a category's name on, so there they may grow towards a square.
        const float pagesShare = portrait ? 0.9f : 0.6f;
        // Where the pictures at their least still run past the room (a heading on two lines
        // on a landscape screen), the pages give up that much of their height, to a point.
        const float pagesH =
            hasPages ? std::max(std::max(kLeastPagesH, kMinPagesH - std::max(0.f, fixed - room)),
                                std::min(room - fixed + kMinPagesH, column * pagesShare))
                     : 0.f;

        float total = fixed + (hasPages ? pagesH - kMinPagesH : 0);
        float y = top + std::max(0.f, (room - total) / 2);
        if (portrait && emblem && wordmark) {
            const float logoTop = std::max(bar, y - logoH - 64);
            Place(emblem->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -logoTop},
                  {logoSide, logoSide});
            const float nameH = logoSide * 0.3f;
            Place(wordmark->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1},
                  {0, -logoTop - logoSide - 28}, {nameH * wordmarkAspect, nameH});
        }
        auto put = [&](RectTransform* rt, float height) {
            Place(rt->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -y}, {column, height});
            y += height + sectionGap;
        };
        for (const Section& s : stack) put(s.rt, s.height);
        if (hasPages) {
            put(pages.get(), pagesH);
            ArrangePages(column, pagesH);
        }
        if (hasEntries) {
            const float rowTop = y;
            put(entries.get(), entriesH);
            const float n = static_cast<float>(entryTiles.size());
            // Wide enough for a name on one line, even where the pictures stand narrow.
            const float row = std::max(column, std::min(wide, 1200.f));
            float tileW = std::min(420.f, (row - (n - 1) * 32) / n);
            float x = -(n * tileW + (n - 1) * 32) / 2 + tileW / 2;
            if (resumeInRow) {
                // The card at the row's head: its badge beside its title and hint where the
                // tiles leave room for that, else beside the title alone (the tiles narrowing
                // to what their names need), else a tile like the others, badge over title.
                // Measured at the side form's size (the tile form shows it at 40).
                engine::Text* resumeTitle = continueTitle.get();
                const float titleW = resumeTitle && resumeTitle->fontSize > 0
                                         ? resumeTitle->preferredWidth() * 50 /
                                               static_cast<float>(resumeTitle->fontSize)
                                         : 0;
                const float hintW = continueHint ? continueHint->preferredWidth() : 0;
                float need = 0;
                for (const Ref<RectTransform>& t : entryTiles)
                    if (RectTransform* rt = t.get())
                        if (Transform* tt = rt->transform()->Find("Title"))
                            if (auto* label = tt->gameObject()->GetComponent<engine::Text>())
                                need = std::max(need, label->preferredWidth() + 48);
                const float least = std::min(tileW, need);
                const float full = kResumeTextLeft + std::max(titleW, hintW) + 48;
                const float side = kResumeTextLeft + titleW + 48;
                float cardW;
                ResumeForm form;
                if (full <= wide - n * (tileW + 32)) {
                    form = ResumeForm::Full;
                    cardW = full;
                } else if (side <= wide - n * (least + 32)) {
                    form = ResumeForm::Side;
                    cardW = side;
                    tileW = std::min(tileW, (wide - n * 32 - side) / n);
                } else {
                    form = ResumeForm::Tile;
                    // As wide as the others, or as its title needs when that is more.
                    const float even = std::min(tileW, (wide - n * 32) / (n + 1));
                    cardW = std::max(even, titleW * 40 / 50 + 48);
                    tileW = std::min(tileW, (wide - n * 32 - cardW) / n);
                }
                const float rowW = cardW + n * (tileW + 32);
                Place(resume->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f},
                      {-rowW / 2 + cardW / 2, -rowTop - entriesH / 2}, {cardW, entriesH});
                ShowResume(form);
                x = -rowW / 2 + cardW + 32 + tileW / 2;
            } else if (resume) {
                ShowResume(ResumeForm::Full);
            }
            for (const Ref<RectTransform>& t : entryTiles) {
                if (RectTransform* rt = t.get())
                    Place(rt->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0},
                          {tileW, entriesH});
                x += tileW + 32;
            }
        }
        if (RectTransform* title = builtinTitle.get()) {
            Place(title->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -y},
                  {column, titleH - 10});
            if (engine::Text* name = builtinName.get())
                Span(name->gameObject(), {0, 1}, {0, 1}, {8, -60},
                     {8 + std::min(nameW + 8, column - 16), 0});
            if (engine::Text* hint = builtinHint.get()) {
                hint->alignment =
                    stacked ? engine::TextAnchor::MiddleLeft : engine::TextAnchor::MiddleRight;
                if (stacked)
                    Span(hint->gameObject(), {0, 0}, {1, 0}, {8, 0}, {-8, kHintH});
                else
                    Span(hint->gameObject(), {0, 1}, {1, 1}, {nameW + 48, -60}, {-8, 0});
            }
            y += titleH;
            for (int i = 0; i < n; ++i) {
                RectTransform* rt = thumbnails[static_cast<size_t>(i)].get();
                if (!rt) continue;
                const int col = i % columns, row = i / columns;
                const float x =
                    -column / 2 + thumbW / 2 + static_cast<float>(col) * (thumbW + kGridGap);
                // Pivot at the centre, so a picture lifts about its middle.
                Place(rt->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f},
                      {x, -y - static_cast<float>(row) * (thumbH + kGridGap) - thumbH / 2},
                      {thumbW, thumbH});
            }
        }
    }

  private:
    // Where the continue card's texts begin, right of its badge.
    static constexpr float kResumeTextLeft = 172;
    // The account buttons' width (see AddAccountButtons).
    static constexpr float kAccountButtonsW = 300;

    enum class ResumeForm { Full, Side, Tile };
    // The continue card's badge at its left with the title and the hint under it (Full), with
    // the title alone (Side), or above the title like an entry's icon (Tile).
    void ShowResume(ResumeForm form) {
        engine::Text* hint = continueHint.get();
        engine::Text* title = continueTitle.get();
        RectTransform* card = continueCard.get();
        if (!hint || !title || !card) return;
        const bool withHint = form == ResumeForm::Full;
        if (hint->gameObject()->activeSelf() != withHint) hint->gameObject()->SetActive(withHint);
        Transform* badge = card->transform()->Find("Badge");
        if (form == ResumeForm::Tile) {
            title->alignment = engine::TextAnchor::MiddleCenter;
            title->fontSize = 40;
            Span(title->gameObject(), {0, 0}, {1, 0.38f}, {16, 12}, {-16, 0});
            if (badge)
                Place(badge->gameObject(), {0.5f, 0.69f}, {0.5f, 0.69f}, {0.5f, 0.5f}, {0, -12},
                      {84, 84});
            return;
        }
        title->alignment =
            withHint ? engine::TextAnchor::LowerLeft : engine::TextAnchor::MiddleLeft;
        title->fontSize = 50;
        Span(title->gameObject(), {0, withHint ? 0.5f : 0.f}, {1, 1}, {kResumeTextLeft, 0},
             {-36, withHint ? -14.f : 0.f});
        if (badge) Place(badge->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {36, 0}, {104, 104});
    }

    int PageCount() const {
        RectTransform* content = pageContent.get();
        if (!content) return 0;
        int n = 0;
        for (int i = 0; i < content->transform()->childCount(); ++i)
            if (content->transform()->GetChild(i)->gameObject()->activeSelf()) ++n;
        return n;
    }

    // One page per view width, side by side; the thin bar under them is the scrollbar the
    // snapping follows.
    void ArrangePages(float width, float height) {
        RectTransform* content = pageContent.get();
        const float barH = PageCount() > 1 ? 28.f : 0.f;
        const float pageH = height - barH;
        int n = 0;
        for (int i = 0; i < content->transform()->childCount(); ++i) {
            GameObject* page = content->transform()->GetChild(i)->gameObject();
            if (!page->activeSelf()) continue;
            Place(page, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f},
                  {width * (static_cast<float>(n) + 0.5f), 0}, {width, pageH});
            ++n;
        }
        const Vector2 pos = content->anchoredPosition();
        Place(content->gameObject(), {0, 0}, {0, 1}, {0, 0.5f}, {pos.x, barH / 2},
              {width * static_cast<float>(n), -barH});
        if (RectTransform* b = pageBar.get())
            Place(b->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0},
                  {std::min(width, 60.f * static_cast<float>(n)), 12});
    }
};

// ---- the parts of the screen ----

struct Menu {
    GameObject* canvas = nullptr;
    GameObject* root = nullptr;  // the safe area, where everything but the ground goes
    MenuLayout* layout = nullptr;
    shell::SceneLoader* loader = nullptr;
    shell::MainMenu* mainMenu = nullptr;
};

// A click sound, then the scene.
void Opens(engine::Button* button, const Menu& menu, std::string scene) {
    Ref<shell::SceneLoader> loader(menu.loader);
    Ref<shell::MainMenu> sounds(menu.mainMenu);
    button->onClick.AddPersistentListener([loader, sounds, scene] {
        if (shell::MainMenu* m = sounds.get()) m->PlayClick();
        if (shell::SceneLoader* l = loader.get()) l->LoadScene(scene);
    });
}

void BuildHeader(const Menu& menu) {
    MenuLayout& layout = *menu.layout;
    GameObject* header = Node("Header", menu.root);
    Fill(header);
    layout.header = RectTransform::Of(header);

    GameObject* emblem = Node("Emblem", header);
    Art(emblem, [](int w, int h) { return EmblemSprite(std::min(w, h)); })->preserveAspect = true;
    layout.emblem = RectTransform::Of(emblem);
    GameObject* name = Node("Wordmark", header);
    Art(name, [](int, int h) { return WordmarkSprite(h); })->preserveAspect = true;
    Themed(name, ThemeRole::Ink);
    layout.wordmark = RectTransform::Of(name);
    if (auto probe = WordmarkSprite(64); probe && probe->rect().height > 0)
        layout.wordmarkAspect = probe->rect().width / probe->rect().height;

    // The accounts fill this slot with their buttons; it shows nothing until they do.
    GameObject* slot = Node("AccountSlot", header);
    layout.accountSlot = RectTransform::Of(slot);

    GameObject* coins = Node("Coins", header);
    RectTransform::Of(coins);
    Paint(coins, shell::PaletteColors(ThemeRole::Choice).dark, Rounded(40));
    Themed(coins, ThemeRole::Choice);
    GameObject* coin = Node("Coin", coins);
    Place(coin, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {14, 0}, {64, 64});
    Art(coin, [](int w, int h) { return CoinSprite(std::min(w, h)); })->preserveAspect = true;
    const int balance = content::MoneyManager::Money();
    engine::Text* count =
        Label(coins, balance >= 0 ? std::to_string(balance) : "\xE2\x80\x93",
              {.size = 44, .style = kBold}, {{0, 0}, {1, 1}, {88, 0}, {-24, 0}}, "CoinCount");
    Themed(count->gameObject(), ThemeRole::Ink, "Text");
    auto* money = coins->AddComponent<content::MoneyManager>();
    auto* updater = coins->AddComponent<content::CoinCountUpdater>();
    updater->money = money;
    updater->label = count;
    layout.coins = RectTransform::Of(coins);
    AddAccountButtons(slot, money);
}

void BuildControls(const Menu& menu) {
    MenuLayout& layout = *menu.layout;
    GameObject* controls = Node("Controls", menu.root);
    Fill(controls);
    layout.controls = RectTransform::Of(controls);
    shell::MainMenu* mm = menu.mainMenu;

    // A switch: the icon, struck through while off.
    auto addSwitch = [&](const char* name, MenuIcon icon) {
        GameObject* go = RoundControl(name, controls, icon);
        auto* toggle = go->AddComponent<engine::Toggle>();
        PressLook(toggle);
        toggle->SetIsOnWithoutNotify(true);
        auto* face = go->AddComponent<SwitchFace>();
        face->toggle = toggle;
        face->on = go->transform()->Find("Icon")->gameObject();
        face->off = Inset(Icon(go, icon, ThemeRole::SoftInk, 0, "Off", true), 0.17f)->gameObject();
        face->Update();
        layout.controlButtons.emplace_back(RectTransform::Of(go));
        return toggle;
    };
    if (shell::MenuMusic::playerInstance) {
        // The same switch as the settings' one: the menus' and the game's music follow it.
        engine::Toggle* music = addSwitch("MusicToggle", MenuIcon::Music);
        music->SetIsOnWithoutNotify(engine::Prefs::TryGetBool(shell::kMusicKey).value_or(true));
        music->gameObject()->GetComponent<SwitchFace>()->Update();
        music->onValueChanged.AddPersistentListener([](bool on) {
            engine::Prefs::SetString(shell::kMusicKey, on ? "True" : "False");
            if (shell::MenuMusic* player = shell::MenuMusic::playerInstance.get())
                player->CheckToggle();
        });
    }
    if (mm->soundClick) {
        engine::Toggle* sound = addSwitch("SoundToggle", MenuIcon::Sound);
        mm->soundToggleUI = sound;
        Ref<shell::MainMenu> m(mm);
        sound->onValueChanged.AddPersistentListener([m](bool on) {
            if (shell::MainMenu* x = m.get()) {
                x->SetSoundActive(on);
                x->PlayClick();
            }
        });
    }
    if (engine::SceneManager::Exists(kGameScene)) {
        engine::Button* code = RoundButton("PlayCodeButton", controls, MenuIcon::Code);
        Ref<shell::SceneLoader> loader(menu.loader);
        Ref<GameObject> panel(BuildPlayCodePanel(menu.canvas, [loader] {
            if (shell::SceneLoader* l = loader.get()) l->LoadScene(kGameScene);
        }));
        code->onClick.AddPersistentListener([panel] {
            if (panel) panel->SetActive(true);
        });
        layout.controlButtons.emplace_back(RectTransform::Of(code->gameObject()));
        layout.codeButton = RectTransform::Of(code->gameObject());
    }
    if (engine::SceneManager::Exists(kSettingsScene)) {
        engine::Button* settings = RoundButton("SettingsButton", controls, MenuIcon::Settings);
        Opens(settings, menu, kSettingsScene);
        layout.controlButtons.emplace_back(RectTransform::Of(settings->gameObject()));
    }
    // Phones and tablets leave an app from the system; a desktop window needs the button.
    if (!engine::Application::isMobilePlatform()) {
        engine::Button* quit = RoundButton("QuitButton", controls, MenuIcon::Quit);
        Ref<shell::SceneLoader> loader(menu.loader);
        quit->onClick.AddPersistentListener([loader] {
            if (shell::SceneLoader* l = loader.get()) l->Exit();
        });
        layout.controlButtons.emplace_back(RectTransform::Of(quit->gameObject()));
    }
}

void BuildContinue(const Menu& menu, GameObject* body) {
    const std::optional<gameplay::UnfinishedGame> game = gameplay::LastUnfinishedGame();
    if (!game || !engine::SceneManager::Exists(kGameScene)) return;
    GameObject* card = MenuCard("ContinueButton", body);
    engine::Button* button = CardButton(card);
    GameObject* badge = Node("Badge", card);
    Place(badge, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {36, 0}, {104, 104});
    Disc(badge, ThemeRole::Accent);
    Inset(Icon(badge, MenuIcon::Play, ThemeRole::OnAccent, 0), 0.2f);
    menu.layout->continueTitle =
        ThemedLabel(card, shell::Say("Menu.Continue"),
                    {.size = 50, .align = engine::TextAnchor::LowerLeft, .style = kBold},
                    {{0, 0.5f}, {1, 1}, {172, 0}, {-36, -14}}, "Title", ThemeRole::Ink);
    menu.layout->continueHint = ThemedLabel(
        card, shell::Say("Menu.ContinueHint"), {.size = 36, .align = engine::TextAnchor::UpperLeft},
        {{0, 0}, {1, 0.5f}, {172, 14}, {-36, 0}}, "Hint", ThemeRole::SoftInk);
    Ref<shell::SceneLoader> loader(menu.loader);
    Ref<shell::MainMenu> sounds(menu.mainMenu);
    const gameplay::UnfinishedGame g = *game;
    button->onClick.AddPersistentListener([loader, sounds, g] {
        if (shell::MainMenu* m = sounds.get()) {
            m->PlayClick();
            m->SetPath(g.path);
        }
        engine::Prefs::SetString("StartGame", g.name);
        if (shell::SceneLoader* l = loader.get()) l->LoadScene(kGameScene);
    });
    menu.layout->continueCard = RectTransform::Of(card);
}

void BuildPages(const Menu& menu, GameObject* body) {
    MenuLayout& layout = *menu.layout;
    GameObject* pages = Node("CataloguePages", body);
    RectTransform::Of(pages);
    pages->AddComponent<engine::RectMask2D>();
    // A clear ground takes the swipe wherever a page leaves the view empty.
    Paint(pages, Color(0, 0, 0, 0));
    auto* scroll = pages->AddComponent<engine::ScrollRect>();
    scroll->vertical = false;
    // The snap carries the pages after a release; a glide of their own would pull against it.
    scroll->inertia = false;
    GameObject* content = Node("Pages", pages);
    RectTransform::Of(content);
    scroll->content = RectTransform::Of(content);
    auto* snap = content->AddComponent<shell::ScrollSnap>();
    // A wheel notch turns a page; the view's own nudge would only be pulled back.
    scroll->scrollSensitivity = 0;
    pages->AddComponent<shell::ScrollSnapWheel>()->snap = snap;

    GameObject* barGo = Node("PageBar", pages);
    RectTransform::Of(barGo);
    Paint(barGo, shell::PaletteColors(ThemeRole::Choice).dark, Rounded(6));
    Themed(barGo, ThemeRole::Choice);
    auto* bar = barGo->AddComponent<engine::Scrollbar>();
    GameObject* handle = Node("Handle", barGo);
    Fill(handle);
    Paint(handle, shell::PaletteColors(ThemeRole::Accent).dark, Rounded(6));
    Themed(handle, ThemeRole::Accent);
    bar->handleRect = RectTransform::Of(handle);
    scroll->horizontalScrollbar = bar;
    snap->scroll = bar;

    for (const PageEntry& p : pageMakers()) {
        GameObject* page = Node(p.name, content);
        RectTransform::Of(page);
        if (p.make) p.make(page);
    }
    layout.pages = RectTransform::Of(pages);
    layout.pageContent = RectTransform::Of(content);
    layout.pageBar = RectTransform::Of(barGo);
    pages->SetActive(!pageMakers().empty());
}

void BuildEntries(const Menu& menu, GameObject* body) {
    struct Entry {
        const char* scene;
        const char* key;
        MenuIcon icon;
    };
    constexpr Entry kEntries[] = {{kMenuEntryScenes[0], "Menu.MyPuzzles", MenuIcon::MyPuzzles},
                                  {kMenuEntryScenes[1], "Menu.Import", MenuIcon::Import},
                                  {kMenuEntryScenes[2], "Menu.Gifts", MenuIcon::Gifts}};
    GameObject* row = nullptr;
    for (const Entry& e : kEntries) {
        if (!engine::SceneManager::Exists(e.scene)) continue;
        if (!row) {
            row = Node("Entries", body);
            menu.layout->entries = RectTransform::Of(row);
        }
        GameObject* tile = MenuCard(std::string(e.scene) + "Button", row);
        engine::Button* button = CardButton(tile);
        GameObject* iconBox = Node("IconBox", tile);
        Span(iconBox, {0, 0.38f}, {1, 1}, {0, 0}, {0, -24});
        Icon(iconBox, e.icon, ThemeRole::Accent, 0);
        ThemedLabel(tile, shell::Say(e.key), {.size = 40, .style = kBold},
                    {{0, 0}, {1, 0.38f}, {16, 12}, {-16, 0}}, "Title", ThemeRole::Ink);
        Opens(button, menu, e.scene);
        menu.layout->entryTiles.emplace_back(RectTransform::Of(tile));
    }
}

// A thumbnail with rounded corners, drawn at the size it is shown.
std::shared_ptr<engine::Sprite> Thumbnail(unsigned index, int w, int h) {
    auto tex = content::BuiltinPictureThumbnail(index, w, h);
    const float r = static_cast<float>(std::min(w, h)) * 0.07f;
    std::vector<engine::Color32>& px = tex->pixels32();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float cx = std::clamp(x + 0.5f, r, static_cast<float>(w) - r);
            const float cy = std::clamp(y + 0.5f, r, static_cast<float>(h) - r);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
            const float a = std::clamp(0.5f - d, 0.f, 1.f);
            px[static_cast<size_t>(y) * w + x].a = static_cast<uint8_t>(std::lround(a * 255));
        }
    tex->Apply();
    return engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), {0.5f, 0.5f});
}

void PlayBuiltin(unsigned index, shell::SceneLoader* loader, shell::MainMenu* menu) {
    std::string error;
    const std::string url = content::BuiltinPictureUrl(index, &error);
    if (url.empty()) {
        engine::Log::Error("The built-in picture cannot be played: " + error);
        return;
    }
    // A resume left over from earlier would open that game instead of this picture.
    engine::Prefs::DeleteKey("StartGame");
    if (menu) {
        menu->PlayClick();
        menu->SetPath(url);
    } else {
        engine::Prefs::SetString(shell::kPathKey, url);
    }
    if (loader) loader->LoadScene(kGameScene);
}

void BuildBuiltin(const Menu& menu, GameObject* body) {
    if (!engine::SceneManager::Exists(kGameScene)) return;
    MenuLayout& layout = *menu.layout;
    GameObject* title = Node("BuiltinTitle", body);
    RectTransform::Of(title);
    layout.builtinName =
        ThemedLabel(title, shell::Say("Menu.Builtin"),
                    {.size = 44, .align = engine::TextAnchor::MiddleLeft, .style = kBold},
                    {{0, 0}, {1, 1}}, "Title", ThemeRole::Ink);
    layout.builtinHint = ThemedLabel(title, shell::Say("Menu.BuiltinHint"),
                                     {.size = 34, .align = engine::TextAnchor::MiddleRight},
                                     {{0, 0}, {1, 1}}, "Hint", ThemeRole::SoftInk);
    layout.builtinTitle = RectTransform::Of(title);

    for (int i = 0; i < content::BuiltinPictureCount(); ++i) {
        const unsigned index = static_cast<unsigned>(i);
        GameObject* go = Node("OfflinePicture" + std::to_string(i), body);
        RectTransform::Of(go);
        Shadow(go, 24);
        GameObject* face = Node("Picture", go);
        Fill(face);
        engine::Image* picture =
            Art(face, [index](int w, int h) { return Thumbnail(index, w, h); });
        picture->raycastTarget = true;
        engine::Button* button = CardButton(go, picture);
        // The badge says what a tap does.
        GameObject* badge = Node("Play", go);
        Place(badge, {1, 0}, {1, 0}, {1, 0}, {-18, 18}, {84, 84});
        Disc(badge, ThemeRole::Accent);
        Inset(Icon(badge, MenuIcon::Play, ThemeRole::OnAccent, 0), 0.2f);
        Ref<shell::SceneLoader> loader(menu.loader);
        Ref<shell::MainMenu> sounds(menu.mainMenu);
        button->onClick.AddPersistentListener(
            [index, loader, sounds] { PlayBuiltin(index, loader.get(), sounds.get()); });
        layout.thumbnails.emplace_back(RectTransform::Of(go));
    }
}

}  // namespace

void AddMenuPage(const std::string& name, MenuPageMaker make) {
    pageMakers().push_back({name, std::move(make)});
}

void ClearMenuPages() {
    pageMakers().clear();
}

void BuildMenuScene() {
    const bool dark = shell::ThemeAnimationProperties::IsDark();
    const shell::ThemeColors ground = shell::PaletteColors(ThemeRole::Ground);
    engine::Camera* camera = MakeScreenCamera(dark ? ground.dark : ground.light);
    Themed(camera->gameObject(), ThemeRole::Ground, "Camera");
    {
        const Color g = dark ? ground.dark : ground.light;
        shell::SceneTransition::Create(g.r, g.g, g.b);
    }

    Menu menu;
    GameObject* logic = GameObject::Create("MenuLogic");
    menu.loader = logic->AddComponent<shell::SceneLoader>();
    AddPhotoDropToImport(logic, menu.loader);  // a picture dropped on the window
    menu.mainMenu = logic->AddComponent<shell::MainMenu>();
    // The menus' music: one lasting player, following the "Music" setting (MainMenu gets no
    // clip, so it plays none of its own).
    if (!shell::MenuMusic::playerInstance) {
        GameObject* music = GameObject::Create("MenuMusic");
        music->AddComponent<engine::AudioSource>()->clip =
            engine::AudioClip::Load("Audio/Music/GameMusic");
        music->AddComponent<shell::MenuMusic>();
    }
    menu.mainMenu->soundClick = engine::AudioClip::Load("Audio/Effects/Drop");
    // The game's music panel lists what this keeps in step with the server, once a run; every
    // later menu's copy removes itself.
    GameObject::Create("GetMusic")->AddComponent<content::GetMusic>();

    engine::Canvas* canvas = MakeCanvas("Menu", {1080, 1080});
    menu.canvas = canvas->gameObject();
    menu.layout = menu.canvas->AddComponent<MenuLayout>();
    menu.layout->canvas = canvas;
    Themed(Backdrop("Ground", menu.canvas, ground.dark)->gameObject(), ThemeRole::Ground);
    menu.root = Node("SafeArea", menu.canvas);
    menu.layout->safeArea = Fill(menu.root);

    BuildHeader(menu);
    GameObject* body = Node("Body", menu.root);
    Fill(body);
    menu.layout->body = RectTransform::Of(body);
    BuildContinue(menu, body);
    BuildPages(menu, body);
    BuildEntries(menu, body);
    BuildBuiltin(menu, body);
    BuildControls(menu);
    shell::AttachRatingPrompt(menu.canvas);
    menu.layout->Arrange();
}

void RegisterMenuScene() {
    if (!engine::SceneManager::Exists(kMenuSceneName))
        engine::SceneManager::Register(kMenuSceneName, &BuildMenuScene);
}

}  // namespace scenes
