/*
 * Builds the screen of saved games in code: small drawn icons, two scrolling grids of picture
 * panels, and the bars for editing and deleting. BuildMyPuzzlesScene makes and wires the objects
 * once. After that the buttons act through ListSwitcher and EditPuzzleSystem, and the small
 * components below read that state and the current sizes each frame to restyle tabs, title, grid
 * and notes. Both lists come from BuildList, which hands EntryPanel to its controller as the maker
 * of panels. Button callbacks capture Ref handles and test them before use, because they can
 * outlive what they point to.
 */
#include "scenes/my_puzzles_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "mypuzzles/edit_puzzle_system.h"
#include "mypuzzles/my_puzzle_controller.h"
#include "scenes/catalogue_page.h"
#include "scenes/menu_art.h"
#include "scenes/scene_kit.h"
#include "scenes/start_scene.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using mypuzzles::Role;
using shell::ThemeRole;

namespace {

// Heights of the strips stacked down from the top edge, in canvas units. Header and tabs end at
// 150 + 112 = 262, where the lists begin, and the edit bar's strip runs on to 372.
constexpr float kMargin = 40, kHeaderH = 150, kTabsH = 112, kEditBarH = 110, kDeleteBarH = 150;

// ---- drawn marks, white on clear, tinted by their Image ----

float Cover(float d) {
    // Turns a signed distance in pixels, negative inside the shape, into alpha. It is 1 from half
    // a pixel inside, 0.5 on the outline and 0 from half a pixel outside, which gives a soft edge
    // one pixel wide.
    return std::clamp(0.5f - d, 0.f, 1.f);
}

// Distance from (x, y) to the segment a-b.
float Segment(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // t is how far along a-b the nearest point lies. Clamping it to 0..1 makes the ends of a
    // stroke round. The two ends must differ, or this divides by zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

std::shared_ptr<engine::Sprite> CheckSprite(int px) {
    const float s = static_cast<float>(px);
    return DrawnSprite(px, px, [s](float u, float v) {
        const float x = u * s, y = v * s, w = s * 0.075f;
        // The two strokes share the corner at (0.43, 0.34), and the smaller distance joins them
        // into one shape. w is half the stroke, so at 96 pixels w is 7.2 and the line is 14.4
        // pixels thick.
        const float d = std::min(Segment(x, y, s * 0.27f, s * 0.52f, s * 0.43f, s * 0.34f),
                                 Segment(x, y, s * 0.43f, s * 0.34f, s * 0.74f, s * 0.67f));
        return Color(1, 1, 1, Cover(d - w));
    });
}

std::shared_ptr<engine::Sprite> RingSprite(int px, float width) {
    const float s = static_cast<float>(px);
    return DrawnSprite(px, px, [s, width](float u, float v) {
        const float d = std::hypot((u - 0.5f) * s, (v - 0.5f) * s);
        // The middle of the ring's line lies width inside the sprite's edge, with half of width on
        // either side. For 96 pixels and width 7 the radius is 41 and the line covers 37.5 to
        // 44.5, so the soft edge is not cut off at 48.
        return Color(1, 1, 1, Cover(std::abs(d - (s / 2 - width)) - width / 2));
    });
}

std::shared_ptr<engine::Sprite> DiscSprite(int px) {
    const float s = static_cast<float>(px);
    return DrawnSprite(px, px, [s](float u, float v) {
        // The radius stops one pixel short of the sprite's edge, which leaves room for the soft
        // rim that Cover draws.
        return Color(1, 1, 1, Cover(std::hypot((u - 0.5f) * s, (v - 0.5f) * s) - (s / 2 - 1)));
    });
}

std::shared_ptr<engine::Sprite> ClockSprite(int px) {
    const float s = static_cast<float>(px);
    return DrawnSprite(px, px, [s](float u, float v) {
        const float x = u * s, y = v * s, c = s / 2, w = s * 0.07f;
        // Distance to a circle of radius 0.4 s, less the half width w. The ring reaches 0.47 s
        // from the centre, about 30 of the 32 pixels there are at size 64.
        const float ring = std::abs(std::hypot(x - c, y - c) - s * 0.4f) - w;
        // Both hands start at the centre, one straight along v and a shorter one to the side.
        // Taking w off after the min gives them the same thickness as the ring.
        const float hands = std::min(Segment(x, y, c, c, c, c + s * 0.26f),
                                     Segment(x, y, c, c, c + s * 0.2f, c - s * 0.06f)) -
                            w;
        return Color(1, 1, 1, Cover(std::min(ring, hands)));
    });
}

// Four tiles of a 2 x 2 grid: the mark before a piece count.
std::shared_ptr<engine::Sprite> PiecesSprite(int px) {
    const float s = static_cast<float>(px);
    return DrawnSprite(px, px, [s](float u, float v) {
        // half is half a tile's side and r its corner radius. Around centres at 0.29 and 0.71 the
        // tiles cover 0.10 to 0.48 and 0.52 to 0.90 of the width, so a gap of 0.04 stays between
        // them.
        const float x = u * s, y = v * s, half = s * 0.19f, r = s * 0.05f;
        float best = 1e9f;
        for (const float cx : {s * 0.29f, s * 0.71f})
            for (const float cy : {s * 0.29f, s * 0.71f}) {
                // The box is first shrunk by r, and taking r off the distance below grows it back
                // with rounded corners. The min term counts inside the box, the hypot term outside
                // it, and one of the two is zero at any point.
                const float bx = std::abs(x - cx) - (half - r), by = std::abs(y - cy) - (half - r);
                const float d = std::min(std::max(bx, by), 0.f) +
                                std::hypot(std::max(bx, 0.f), std::max(by, 0.f)) - r;
                best = std::min(best, d);
            }
        return Color(1, 1, 1, Cover(best));
    });
}

engine::Image* Mark(GameObject* parent, const std::string& name,
                    const std::shared_ptr<engine::Sprite>& sprite, Color color) {
    GameObject* go = Node(name, parent);
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->color = color;
    // Marks are decoration on top of buttons. If they took the pointer, a press on the icon would
    // not reach the button's own graphic.
    image->raycastTarget = false;
    return image;
}

// ---- the screen's own layout rules ----

// Columns that keep a panel about the size it has on a phone, cells that fill the width.
class PuzzleGridFit : public engine::Component {
  public:
    Ref<engine::GridLayoutGroup> grid;
    // Runs each frame, so the grid follows a resized window or a turned screen without being told.
    void LateUpdate() override {
        engine::GridLayoutGroup* g = grid.get();
        // The width comes from the parent, the list's view, because the cells are to be derived
        // from the space on offer and not from the grid's own content.
        RectTransform* view = g ? g->rectTransform()->parentRect() : nullptr;
        if (!view) return;
        const float width = view->rect().width - g->padding.left - g->padding.right;
        // Before the first layout the view may have no width yet. The grid then keeps its settings
        // until a later frame.
        if (width <= 0) return;
        // One column for each full 440 units, but at least 2 and at most 6. A view 1080 wide
        // leaves 1000 after the padding, so floor(2.27) gives 2 columns. With spacing 28 the cell
        // is (1000 - 28) / 2 = 486 wide and round(388.8) = 389 high.
        const int cols = std::clamp(static_cast<int>(std::floor(width / 440.f)), 2, 6);
        const float cell =
            (width - g->spacing.x * static_cast<float>(cols - 1)) / static_cast<float>(cols);
        g->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
        g->constraintCount = cols;
        g->cellSize = {cell, std::round(cell * 0.8f)};
    }
};

// The picture fills its panel without being stretched: the middle of a picture of another shape
// is shown, as a photo frame would crop it.
class PictureCover : public engine::Component {
  public:
    void LateUpdate() override {
        auto* image = GetComponent<engine::RawImage>();
        // The texture may be set long after the panel is made, so this looks again each frame and
        // does nothing until there is one.
        if (!image || !image->texture) return;
        const engine::Rect r = engine::RectTransform::Of(gameObject())->rect();
        const float tw = static_cast<float>(image->texture->width());
        const float th = static_cast<float>(image->texture->height());
        // Sizes of zero would divide by zero in the two ratios below.
        if (r.width <= 0 || r.height <= 0 || tw <= 0 || th <= 0) return;
        const float panel = r.width / r.height, picture = tw / th;
        engine::Rect uv(0, 0, 1, 1);
        // A picture wider than the panel loses its sides, otherwise it loses top and bottom. With
        // a panel of 1.25, a picture of 1.5 shows 1.25 / 1.5 = 0.83 of its width, starting at
        // 0.083. A square one shows 1 / 1.25 = 0.8 of its height, starting at 0.1.
        if (picture > panel) {
            uv.width = panel / picture;
            uv.x = (1 - uv.width) / 2;
        } else {
            uv.height = picture / panel;
            uv.y = (1 - uv.height) / 2;
        }
        image->uvRect = uv;
    }
};

// The clock sits just before the time, however many digits the hours take.
class TimeMark : public engine::Component {
  public:
    Ref<engine::Text> time;
    float gap = 10;
    void LateUpdate() override {
        engine::Text* t = time.get();
        if (!t) return;
        // The offset counts from the right edge: 18 is the inset EntryPanel gives TimeText, then
        // come the text's width and the gap. A text 100 wide puts the mark at -128. If the inset
        // changes there, it must change here too.
        At(gameObject(), {1, 0.5f}, {1, 0.5f}, {-18 - t->preferredWidth() - gap, 0}, {44, 44});
    }
};

// The words of a list with nothing in it, once the list knows.
class EmptyNote : public engine::Component {
  public:
    Ref<mypuzzles::MyPuzzleController> list;
    Ref<GameObject> note;
    void Update() override {
        mypuzzles::MyPuzzleController* l = list.get();
        GameObject* n = note.get();
        if (!l || !n) return;
        int shown = 0;
        // Panels already marked for destruction are still children for a while, so they are left
        // out. Otherwise the note would come late after the last entry is deleted.
        for (int i = 0; i < l->transform()->childCount(); ++i)
            if (!l->transform()->GetChild(i)->gameObject()->destroyRequested()) ++shown;
        // Until built is set, an empty list may only mean that filling has not finished, so the
        // note stays hidden.
        n->SetActive(l->built && shown == 0);
    }
};

// The tab of the list in view in the accent colour, the other as a plain choice; the edit
// button reads "Done" while edit mode is on.
class HeaderLook : public engine::Component {
  public:
    // Without a switcher the finished tab counts as the one in view, and without an edit system
    // edit mode counts as off. The images and texts are each tested before use.
    Ref<mypuzzles::ListSwitcher> lists;
    Ref<mypuzzles::EditPuzzleSystem> edit;
    Ref<engine::Image> doneTab, undoneTab;
    Ref<engine::Text> doneText, undoneText, editText, title;

    // The title between the two header buttons, a size smaller where a language's words are long.
    void FitTitle(float sideWidth) {
        engine::Text* t = title.get();
        if (!t) return;
        // The wider button's room is kept free on both sides, plus 24 units of air, so the title
        // stays centred although the back button is narrower. In a header 1000 wide with a 250
        // pill, 1000 - 2 x 274 = 452 units are left.
        const float side = sideWidth + 24;
        Span(t->gameObject(), {0, 0}, {1, 1}, {side, 0}, {-side, 0});
        const float room = RectTransform::Of(t->gameObject())->rect().width;
        // Starts from the full size on each call, so the title grows back when a shorter language
        // or a wider window allows it. It shrinks in steps of 2 and stops at 36 even if the words
        // are still too wide.
        int size = 60;
        t->fontSize = size;
        while (size > 36 && t->preferredWidth() > room) t->fontSize = size -= 2;
    }
    // Colours are fetched anew each frame, so a change of theme, tab or edit mode shows without
    // any event being sent here.
    void LateUpdate() override {
        const bool done = !lists || lists->doneInView;
        const bool dark = shell::ThemeAnimationProperties::IsDark();
        const auto pick = [dark](ThemeRole role) {
            const shell::ThemeColors c = shell::PaletteColors(role);
            return dark ? c.dark : c.light;
        };
        const auto dress = [&](engine::Image* tab, engine::Text* text, bool on) {
            // The tab not in view gets a clear ground, so the card painted behind both tabs shows
            // through.
            if (tab) tab->color = on ? pick(ThemeRole::Accent) : Color(0, 0, 0, 0);
            if (text) text->color = on ? pick(ThemeRole::OnAccent) : pick(ThemeRole::SoftInk);
        };
        dress(doneTab.get(), doneText.get(), done);
        dress(undoneTab.get(), undoneText.get(), !done);
        const bool editing = edit && edit->ed;
        if (engine::Text* t = editText.get()) {
            const std::string words = shell::Say(editing ? "MyPuzzles.Done" : "MyPuzzles.Edit");
            // Written only when the words differ, so the text is not set anew in each frame.
            if (t->text != words) t->text = words;
            // Wide enough that the word keeps clear of the pill's rounded ends in every language.
            const float width = std::clamp(t->preferredWidth() + 76, 220.f, 300.f);
            // The 76 added to the word's width is 38 on each side. A word 100 wide would give 176
            // and is raised to 220, one of 200 gives 276, and nothing goes past 300. FitTitle
            // comes after this because it needs the final width.
            At(t->transform()->parent()->gameObject(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {width, 100});
            FitTitle(width);
        }
    }
};

// The back key leaves edit mode before it leaves the screen, as it closes a panel first.
class EditBackKey : public engine::Component {
  public:
    Ref<mypuzzles::EditPuzzleSystem> edit;
    int64_t tookFrame = -1;  // the frame whose back key this took, so the screen stays

    // Two tests are needed because the order of the loader and this component within a frame is
    // not fixed here. If the loader asks first, edit mode is still on. If it asks after Update has
    // ended edit mode, only tookFrame tells it that this key press is already used.
    bool LeavesScreen() const {
        return !(edit && edit->ed) && tookFrame != engine::Time::frameCount;
    }
    void Update() override {
        mypuzzles::EditPuzzleSystem* e = edit.get();
        if (!e || !e->ed || !engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
        // An open dialog has the first claim on the key, so edit mode stays on while it closes.
        if (shell::ModalDialog::HoldsBackKey()) return;
        // Noted before Edit() changes the state that LeavesScreen looks at.
        tookFrame = engine::Time::frameCount;
        e->Edit();
    }
};

engine::Button* PillButton(GameObject* parent, const std::string& name, const std::string& words,
                           ThemeRole ground, ThemeRole ink) {
    // The colours given at creation come from the dark palette. The roles attached below tie
    // ground and label to the theme.
    engine::Button* b =
        MakeButton(name, parent, words, shell::PaletteColors(ground).dark,
                   {.size = 42, .color = Color::white(), .style = kBold}, Rounded(44));
    ThemedRole(b->gameObject(), ground);
    if (auto* t = b->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ink, "Text");
    return b;
}

// ---- one entry panel, as the list controller fills it ----

GameObject* EntryPanel(engine::Transform* parent, Role role) {
    // The picture sits on the panel itself and the children are stacked over it in the order they
    // are made: loading cover, overlay button, number band, edit layer. Changing that order
    // changes both what is visible and what gets the press.
    GameObject* panel = GameObject::Create("panel", parent);
    RectTransform::Of(panel);
    auto* picture = panel->AddComponent<engine::RawImage>();
    picture->color = Color::white();
    picture->raycastTarget = false;
    panel->AddComponent<PictureCover>();

    GameObject* loading = Node("loading", panel);
    Fill(loading);
    Paint(loading, shell::PaletteColors(ThemeRole::Card).dark)->raycastTarget = false;
    ThemedRole(loading, ThemeRole::Card);
    engine::Text* wait = Label(loading, shell::Say("MyPuzzles.Loading"), {.size = 34}, "Words");
    ThemedRole(wait->gameObject(), ThemeRole::SoftInk, "Text");

    GameObject* background = Node("background", panel);
    Fill(background);
    GameObject* overlayGo = Node("Overlay", background);
    Fill(overlayGo);
    auto* overlay = overlayGo->AddComponent<engine::Button>();
    // A fully clear image draws nothing but still gives the button an area to be pressed, here the
    // entire panel.
    overlay->targetGraphic = Paint(overlayGo, Color(0, 0, 0, 0));

    // A dark band keeps the numbers readable over any picture, in both looks.
    constexpr float kBand = 84;
    GameObject* band = Node("default", panel);
    Span(band, {0, 0}, {1, 0}, {0, 0}, {0, kBand});
    Paint(band, Color(0, 0, 0, 0.58f))->raycastTarget = false;
    engine::Image* pieces = Mark(band, "PiecesIcon", PiecesSprite(64), Color(1, 1, 1, 0.9f));
    At(pieces->gameObject(), {0, 0.5f}, {0, 0.5f}, {16, 0}, {48, 48});
    // The text starts at 74: the icon's inset of 16, its width of 48 and 10 units between.
    Label(band, "", {.size = 38, .align = engine::TextAnchor::MiddleLeft, .style = kBold},
          Anchors{{0, 0}, {0.5f, 1}, {74, 0}, {0, 0}}, "PieceCountText");
    engine::Text* percent =
        Label(band, "", {.size = 40, .align = engine::TextAnchor::MiddleRight, .style = kBold},
              Anchors{{0.4f, 0}, {1, 1}, {0, 0}, {-18, 0}}, "PercentText");
    percent->color = kAccent;
    engine::Text* time = Label(band, "", {.size = 36, .align = engine::TextAnchor::MiddleRight},
                               Anchors{{0.3f, 0}, {1, 1}, {0, 0}, {-18, 0}}, "TimeText");
    engine::Image* clock = Mark(band, "TimeIcon", ClockSprite(64), Color(1, 1, 1, 0.9f));
    clock->gameObject()->AddComponent<TimeMark>()->time = time;
    // PercentText and TimeText share the right end of the band, so just one may be active.
    // Finished entries show the time with its clock, unfinished ones the percentage. All are made
    // in either case, so the panel has the same children for both roles.
    const bool finished = role == Role::Finished;
    band->transform()->Find("PercentText")->gameObject()->SetActive(!finished);
    band->transform()->Find("TimeText")->gameObject()->SetActive(finished);
    clock->gameObject()->SetActive(finished);

    // This layer lies above the overlay. Its dimming does not take the pointer, but SelectButton
    // fills the panel, so while the layer is active a press marks the entry instead of reaching
    // Overlay.
    GameObject* edit = Node("edit", panel);
    Fill(edit);
    Paint(edit, Color(0, 0, 0, 0.28f))->raycastTarget = false;
    GameObject* selectGo = Node("SelectButton", edit);
    Fill(selectGo);
    auto* select = selectGo->AddComponent<engine::Button>();
    select->targetGraphic = Paint(selectGo, Color(0, 0, 0, 0));
    GameObject* ringGo = Node("Ring", selectGo);
    At(ringGo, {1, 1}, {1, 1}, {-18, -18}, {76, 76});
    Mark(ringGo, "Ground", DiscSprite(96), Color(0, 0, 0, 0.35f));
    Fill(ringGo->transform()->Find("Ground")->gameObject());
    Fill(Mark(ringGo, "Edge", RingSprite(96, 7), Color::white())->gameObject());
    GameObject* icon = Node("Icon", selectGo);
    // Same place and size as the ring, so the filled disc covers it. At 96 pixels the disc's
    // radius is 47 and the ring ends at 44.5, so no white rim shows around a chosen mark.
    At(icon, {1, 1}, {1, 1}, {-18, -18}, {76, 76});
    engine::Image* disc = Mark(icon, "Disc", DiscSprite(96), kAccent);
    Fill(disc->gameObject());
    ThemedRole(disc->gameObject(), ThemeRole::Accent);
    Fill(Mark(icon, "Check", CheckSprite(96), Color::white())->gameObject());

    auto* mark = panel->AddComponent<mypuzzles::MyPuzzleButton>();
    Ref<mypuzzles::MyPuzzleButton> markRef(mark);
    select->onClick.AddPersistentListener([markRef] {
        if (mypuzzles::MyPuzzleButton* m = markRef.get()) m->Select();
    });
    return panel;
}

// One list: a vertical scroll view over the whole list area, its grid filled by a controller.
mypuzzles::MyPuzzleController* BuildList(GameObject* area, const char* name, Role role,
                                         const char* emptyKey) {
    // The tree is view, then Grid, then the panels. The controller sits on Grid, so its children
    // are the entries EmptyNote counts, and its parent is the view that the tabs switch on and
    // off.
    GameObject* view = Node(name, area);
    Fill(view);
    Paint(view, Color(0, 0, 0, 0));  // takes the drags between the panels
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    GameObject* gridGo = Node("Grid", view);
    // Pinned to the top edge over the full width with no height of its own, so the fitter below
    // lets it grow downwards as rows are added.
    Place(gridGo, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    scroll->content = RectTransform::Of(gridGo);
    auto* grid = gridGo->AddComponent<engine::GridLayoutGroup>();
    grid->spacing = {28, 28};
    grid->padding.left = grid->padding.right = static_cast<int>(kMargin);
    grid->padding.top = 12;
    // Room to scroll the last row above the delete bar and the edit bar's margin.
    grid->padding.bottom = static_cast<int>(kDeleteBarH + kEditBarH + 20);
    // The height follows the rows plus the padding, 12 above and 150 + 110 + 20 = 280 below.
    // Without it the content would have no height to scroll through.
    gridGo->AddComponent<engine::ContentSizeFitter>()->verticalFit =
        engine::ContentSizeFitter::FitMode::PreferredSize;
    gridGo->AddComponent<PuzzleGridFit>()->grid = grid;

    auto* list = gridGo->AddComponent<mypuzzles::MyPuzzleController>();
    list->ScriptRole = role;
    // role is captured by value because the controller calls this after BuildList has returned.
    list->PanelPrefab = [role](engine::Transform* parent) { return EntryPanel(parent, role); };
    // Straight to the game, as a replay or a resume does; the back history still records it.
    list->loadScene = [](const std::string& scene) { engine::SceneManager::LoadScene(scene); };

    // The note belongs to the view and not to Grid. Inside the grid it would be laid out as a cell
    // and counted as an entry.
    engine::Text* note = Label(view, shell::Say(emptyKey), {.size = 40},
                               Anchors{{0, 0.5f}, {1, 1}, {80, 0}, {-80, 0}}, "Empty");
    ThemedRole(note->gameObject(), ThemeRole::SoftInk, "Text");
    note->gameObject()->SetActive(false);
    auto* empty = view->AddComponent<EmptyNote>();
    empty->list = list;
    empty->note = note->gameObject();
    return list;
}

}  // namespace

void BuildMyPuzzlesScene() {
    ThemedScreenCamera();
    shell::SceneTransition::Create();
    // Holds the components that belong to the whole screen and not to one canvas.
    GameObject* logic = GameObject::Create("MyPuzzlesLogic");
    auto* loader = logic->AddComponent<shell::SceneLoader>();
    Ref<shell::SceneLoader> loaderRef(loader);

    engine::Canvas* canvas = MakeCanvas("Default", {1080, 1080});
    GameObject* root = canvas->gameObject();
    root->AddComponent<gameplay::CanvasUI>();
    ThemedRole(Backdrop("Ground", root, shell::PaletteColors(ThemeRole::Ground).dark)->gameObject(),
               ThemeRole::Ground);

    // ---- header: back, title, edit ----
    GameObject* header = Node("Header", root);
    Span(header, {0, 1}, {1, 1}, {kMargin, -kHeaderH}, {-kMargin, 0});
    engine::Button* back = MakeButton("BackButton", header, "", Color::white(), {}, Rounded(36));
    At(back->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {120, 120});
    Themed(back->GetComponent<engine::Image>(), ThemeRole::Choice);
    engine::Image* chevron =
        Mark(back->gameObject(), "Icon", ChevronSprite(96, true), Color::white());
    Centred(chevron->gameObject(), {0, 0}, {64, 64});
    Themed(chevron, ThemeRole::OnChoice);
    // The home scene is the fallback for a screen that was opened without a previous one.
    back->onClick.AddPersistentListener([loaderRef] {
        if (shell::SceneLoader* l = loaderRef.get()) l->LoadPreviousOr(kHomeSceneName);
    });
    // The side insets of 300 are only a start. HeaderLook sets them again from the edit button's
    // width, as it does with the width of 250 given to that button below.
    engine::Text* title = Label(header, shell::Say("MyPuzzles.Title"), {.size = 60, .style = kBold},
                                Anchors{{0, 0}, {1, 1}, {300, 0}, {-300, 0}}, "Title");
    Themed(title, ThemeRole::Ink);
    engine::Button* editButton = PillButton(header, "EditButton", shell::Say("MyPuzzles.Edit"),
                                            ThemeRole::Choice, ThemeRole::OnChoice);
    At(editButton->gameObject(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {250, 100});

    // ---- tabs ----
    GameObject* tabs = Node("Tabs", root);
    Place(tabs, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -kHeaderH - 6}, {920, kTabsH - 12});
    Themed(Paint(tabs, Color::white(), Rounded(50)), ThemeRole::Card);
    // The sign of side picks the left or the right half of the strip. The strip is 100 high, so
    // the inset of 8 leaves a tab 84 high. The clear ground is coloured later by HeaderLook.
    const auto tab = [&](const char* name, const char* key, float side) {
        engine::Button* b =
            MakeButton(name, tabs, shell::Say(key), Color(0, 0, 0, 0),
                       {.size = 42, .color = Color::white(), .style = kBold}, Rounded(44));
        Span(b->gameObject(), {side < 0 ? 0.f : 0.5f, 0}, {side < 0 ? 0.5f : 1.f, 1}, {8, 8},
             {-8, -8});
        return b;
    };
    engine::Button* doneTab = tab("FinishedTab", "MyPuzzles.Finished", -1);
    engine::Button* undoneTab = tab("UnfinishedTab", "MyPuzzles.Unfinished", 1);

    // ---- the edit bar, in the room the lists leave while edit mode is on ----
    GameObject* bar = Node("EditBar", root);
    // Runs from 372 up to 272 below the top edge: 100 high, with 10 units left free under the
    // tabs.
    Span(bar, {0, 1}, {1, 1}, {kMargin, -kHeaderH - kTabsH - kEditBarH},
         {-kMargin, -kHeaderH - kTabsH - 10});
    Themed(Paint(bar, Color::white(), Rounded(30)), ThemeRole::Card);
    // The words end 10 units left of the middle and the number starts 10 units right of it, so the
    // gap between them stays the same however many digits the count has.
    Themed(Label(bar, shell::Say("MyPuzzles.Selected"),
                 {.size = 40, .align = engine::TextAnchor::MiddleRight},
                 Anchors{{0, 0}, {0.5f, 1}, {0, 0}, {-10, 0}}, "Words"),
           ThemeRole::SoftInk);
    Themed(Label(bar, "0", {.size = 46, .align = engine::TextAnchor::MiddleLeft, .style = kBold},
                 Anchors{{0.5f, 0}, {1, 1}, {10, 0}, {0, 0}}, "Text"),
           ThemeRole::Accent);

    // ---- the two lists, masked to the area under the tabs ----
    GameObject* area = Node("Lists", root);
    Span(area, {0, 0}, {1, 1}, {0, 0}, {0, -kHeaderH - kTabsH});
    // Without the mask, rows scrolled upwards would be drawn over the tabs and the header.
    area->AddComponent<engine::RectMask2D>();
    mypuzzles::MyPuzzleController* done =
        BuildList(area, "Done", Role::Finished, "MyPuzzles.EmptyFinished");
    mypuzzles::MyPuzzleController* undone =
        BuildList(area, "Undone", Role::Unfinished, "MyPuzzles.EmptyUnfinished");

    auto* switcher = area->AddComponent<mypuzzles::ListSwitcher>();
    // The switcher gets the views, the parents of the grids, so a list's empty note comes and goes
    // with its panels.
    switcher->Done = done->transform()->parent()->gameObject();
    switcher->Undone = undone->transform()->parent()->gameObject();
    Ref<mypuzzles::ListSwitcher> switcherRef(switcher);
    doneTab->onClick.AddPersistentListener([switcherRef] {
        if (switcherRef) switcherRef->ChangeTab(true);
    });
    undoneTab->onClick.AddPersistentListener([switcherRef] {
        if (switcherRef) switcherRef->ChangeTab(false);
    });

    auto* system = logic->AddComponent<mypuzzles::EditPuzzleSystem>();
    system->listSwitcher = switcher;
    // The same height the edit bar was laid out with, so the strip kept free and the bar must
    // change together.
    system->marginTop = kEditBarH;
    system->countPanel = bar;
    Ref<mypuzzles::EditPuzzleSystem> systemRef(system);
    editButton->onClick.AddPersistentListener([systemRef] {
        if (systemRef) systemRef->Edit();
    });

    // ---- the delete bar, its own canvas so edit mode shows it by name ----
    engine::Canvas* deleteCanvas = MakeCanvas("DeleteCanvas", {1080, 1080}, 1);
    deleteCanvas->gameObject()->AddComponent<gameplay::CanvasUI>();
    GameObject* deleteBar = Node("DeleteBar", deleteCanvas->gameObject());
    Span(deleteBar, {0, 0}, {1, 0}, {0, 0}, {0, kDeleteBarH});
    Themed(Paint(deleteBar, Color::white()), ThemeRole::Card);
    engine::Button* del = PillButton(deleteBar, "DeleteButton", shell::Say("MyPuzzles.Delete"),
                                     ThemeRole::Accent, ThemeRole::OnAccent);
    Centred(del->gameObject(), {0, 0}, {560, 100});
    // Nothing is deleted by the press itself; it only opens the system's panel.
    del->onClick.AddPersistentListener([systemRef] {
        if (systemRef) systemRef->Panel(true);
    });

    auto* backKey = logic->AddComponent<EditBackKey>();
    backKey->edit = system;
    Ref<EditBackKey> backKeyRef(backKey);
    // If the component is gone the answer is true, so the back key can still leave the screen.
    loader->backKeyWhile = [backKeyRef] { return !backKeyRef || backKeyRef->LeavesScreen(); };

    auto* look = logic->AddComponent<HeaderLook>();
    look->lists = switcher;
    look->edit = system;
    look->doneTab = doneTab->GetComponent<engine::Image>();
    look->undoneTab = undoneTab->GetComponent<engine::Image>();
    look->doneText = doneTab->gameObject()->GetComponentInChildren<engine::Text>();
    look->undoneText = undoneTab->gameObject()->GetComponentInChildren<engine::Text>();
    look->editText = editButton->gameObject()->GetComponentInChildren<engine::Text>();
    look->title = title;

    // Made last, so it gathers both canvases when it wakes.
    auto* ui = logic->AddComponent<gameplay::GenerateUIController>();
    // The name must match the one given to MakeCanvas above.
    ui->ShowCanvas("Default");
}

void RegisterMyPuzzlesScene() {
    // The check lets this be called more than once without registering the scene twice.
    if (!engine::SceneManager::Exists(kMyPuzzlesSceneName))
        engine::SceneManager::Register(kMyPuzzlesSceneName, &BuildMyPuzzlesScene);
}

}  // namespace scenes
