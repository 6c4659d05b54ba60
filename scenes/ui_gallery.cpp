/*
 * Builds a demonstration scene of the engine's UI widgets: ten cards in a scrolling grid under a
 * header that reports the screen size. The registration function hands the scene builder to the
 * scene manager; the builder makes the camera, canvas, header and scroll view, then creates the
 * cards and passes each card's body to the function that fills it. All cards draw with one shared
 * set of sprites and one texture. After the build, small components keep things moving: one refits
 * the grid to the viewport every frame, others update the header text, the number grid and the
 * progress bar. Listeners and these components reach scene objects through Ref and test the
 * pointer before using it.
 */
#include "scenes/ui_gallery.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "scenes/scene_kit.h"

namespace scenes {

using namespace engine;

namespace {

const Color kBackground{0.09f, 0.10f, 0.13f, 1};
const Color kCard{0.17f, 0.19f, 0.25f, 1};
const Color kInset{0.11f, 0.12f, 0.16f, 1};
const Color kGalleryAccent{0.96f, 0.62f, 0.22f, 1};
const Color kText{0.93f, 0.94f, 0.96f, 1};
const Color kMuted{0.60f, 0.63f, 0.70f, 1};

// Cards are designed at this size; the gallery scales them to fill their cells.
constexpr float kCardW = 460, kCardH = 420;
// Has to equal the number of Card calls in BuildUiGallery, because GalleryLayout works out its
// rows from this constant and not from the grid's children. With a wrong count the chosen scale
// would fit a different number of rows than the grid really has.
constexpr int kCardCount = 10;

// ---- procedural art -------------------------------------------------------------------------

std::shared_ptr<Texture2D> GradientTexture() {
    const int w = 128, h = 64;
    auto tex = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by the size less one makes the last pixel reach exactly 1: x = 127 gives u
            // = 1. The colour therefore runs from (0.2, 0.3, 0.9) at pixel (0, 0) to (1, 0.8, 0.3)
            // at pixel (127, 63).
            float u = x / float(w - 1), v = y / float(h - 1);
            // Integer division groups the pixels into 16-pixel squares, 8 across and 4 up. Squares
            // whose indices add up to an odd number are darkened to 85 percent.
            bool check = ((x / 16) + (y / 16)) % 2 == 0;
            float k = check ? 1.f : 0.85f;
            tex->SetPixel(x, y,
                          {k * (0.2f + 0.8f * u), k * (0.3f + 0.5f * v), k * (0.9f - 0.6f * u), 1});
        }
    tex->Apply();
    return tex;
}

// Built once for each gallery and passed to the cards by reference. The instance is a local of
// BuildUiGallery, so a listener or component that outlives the build has to copy the shared
// pointer it needs and must not keep a reference to this struct. The circle is a rounded square
// whose radius, 32, is half its side, so the corners meet.
struct Art {
    Shape rounded{RoundedSprite(48, 14), 16};
    std::shared_ptr<Sprite> circle = RoundedSprite(64, 32);
    std::shared_ptr<Texture2D> gradient = GradientTexture();
};

// ---- building blocks ------------------------------------------------------------------------

// A button showing its states: lighter under the pointer, darker pressed, greyed when off.
Button* StateButton(RectTransform* parent, const Art& art, const std::string& caption,
                    const Anchors& anchors, Color c = kGalleryAccent) {
    // The caption serves as both the object's name and its visible text, so a later change of the
    // text leaves the object's name as it was.
    Button* b = MakeButton(caption, parent->gameObject(), caption, c,
                           {.size = 26, .color = kInk, .style = kBold}, art.rounded);
    Span(b->gameObject(), anchors.min, anchors.max, anchors.offMin, anchors.offMax);
    b->colors.highlightedColor = {1.1f, 1.1f, 1.1f, 1};
    b->colors.pressedColor = {0.7f, 0.7f, 0.7f, 1};
    b->colors.disabledColor = {0.45f, 0.45f, 0.5f, 0.6f};
    return b;
}

// Makes cell > card > title and body, and returns the body for the caller to fill. The outer cell
// is what the grid sizes; the card inside is sized and scaled separately by GalleryLayout, so its
// contents keep their designed units. At the designed size the body is 460 - 44 = 416 wide and 420
// - 86 = 334 high.
RectTransform* Card(Transform* parent, const Art& art, const std::string& title) {
    GameObject* cell = GameObject::Create(title, parent);
    RectTransform::Of(cell);
    // The card must stay the cell's first child, since GalleryLayout fetches it with GetChild(0).
    // Both anchors sit on the cell's centre, so the size delta is the card's full size and does
    // not depend on the cell.
    RectTransform* card = Box("Card", cell, {{0.5f, 0.5f}, {0.5f, 0.5f}});
    card->setSizeDelta({kCardW, kCardH});
    Paint(card->gameObject(), kCard, art.rounded);
    Label(card->gameObject(), title,
          {.size = 28, .color = kGalleryAccent, .align = TextAnchor::MiddleLeft},
          {{0, 1}, {1, 1}, {22, -58}, {-22, -12}})
        ->fontStyle = FontStyle::Bold;
    // The body: everything below the title.
    return Box("Body", card->gameObject(), {{0, 0}, {1, 1}, {22, 20}, {-22, -66}});
}

// ---- cards ---------------------------------------------------------------------------------

void TextsCard(RectTransform* body, const Art&) {
    struct Line {
        const char* lang;
        const char* text;
    } lines[] = {
        {"en", "English: Puzzles and pictures"},
        {"ru", "Русский: Пазлы и картинки"},
        {"ko", "한국어: 퍼즐과 그림"},
        {"ja", "日本語: パズルと写真"},
    };
    // The body is cut into six equal rows: four languages, then the tags line, then the outlined
    // line. For i = 3 the row runs from 1 - 4/6 to 1 - 3/6, so its bottom meets the top of the
    // tags line at 2/6. Another language needs a larger n and new fractions for the last two
    // lines.
    const int n = 6;
    for (int i = 0; i < 4; ++i) {
        float top = 1 - i / float(n), bottom = 1 - (i + 1) / float(n);
        Text* t = Label(body->gameObject(), lines[i].text,
                        {.size = 24, .color = kText, .align = TextAnchor::MiddleLeft},
                        {{0, bottom}, {1, top}});
        t->language = lines[i].lang;
    }
    Label(body->gameObject(), "<b>Bold</b>, <i>italic</i> and <color=#F59E38>colour</color> tags",
          {.size = 24, .color = kText, .align = TextAnchor::MiddleLeft},
          {{0, 1 / 6.f}, {1, 2 / 6.f}});
    Text* outlined = Label(body->gameObject(), "Outlined, centred",
                           {.size = 30, .color = {1, 1, 1, 1}}, {{0, 0}, {1, 1 / 6.f}});
    outlined->fontStyle = FontStyle::Bold;
    auto* o = outlined->gameObject()->AddComponent<Outline>();
    o->effectColor = {0.85f, 0.25f, 0.2f, 1};
    o->effectDistance = {2, -2};
}

void ButtonsCard(RectTransform* body, const Art& art) {
    Text* counter = Label(body->gameObject(), "Tap the button", {.size = 24, .color = kMuted},
                          {{0, 0}, {1, 0.25f}});
    Button* press = StateButton(body, art, "Press me", {{0.1f, 0.62f}, {0.9f, 0.95f}});
    // The count lives on the heap and the listener shares ownership of it, so it survives the
    // return of this function, and copies of the listener go on counting together.
    auto clicks = std::make_shared<int>(0);
    // The listener may run after the label is gone, so it holds a Ref and asks for the pointer at
    // every click.
    Ref<Text> label(counter);
    press->onClick.AddPersistentListener([clicks, label] {
        ++*clicks;
        if (Text* t = label.get()) t->text = "Clicked " + std::to_string(*clicks) + " times";
    });
    Button* off =
        StateButton(body, art, "Disabled", {{0.1f, 0.3f}, {0.9f, 0.58f}}, {0.55f, 0.75f, 0.95f, 1});
    off->setInteractable(false);
}

// The upper half holds two check boxes and the lower half two sliding switches, each row a quarter
// of the body high. In both pairs the first starts on and the second off, set without notifying
// listeners.
void TogglesCard(RectTransform* body, const Art& art) {
    const char* names[] = {"Sounds", "Music"};
    for (int i = 0; i < 2; ++i) {
        float top = 1 - i * 0.25f;
        RectTransform* row = Box(names[i], body->gameObject(), {{0, top - 0.25f}, {1, top}});
        // Labels end before the control, so a narrow card wraps them instead of overlapping.
        Label(row->gameObject(), names[i],
              {.size = 26, .color = kText, .align = TextAnchor::MiddleLeft},
              {{0, 0}, {1, 1}, {0, 0}, {-76, 0}});
        RectTransform* box = Box("Box", row->gameObject(), {{1, 0.5f}, {1, 0.5f}});
        box->setSizeDelta({48, 48});
        // The 48-wide box is centred 34 in from the right edge, so it covers 10 to 58. The label
        // stops at 76, which leaves a gap of 18.
        box->setAnchoredPosition({-34, 0});
        Paint(box->gameObject(), kInset, art.rounded);
        RectTransform* mark =
            Box("Checkmark", box->gameObject(), {{0, 0}, {1, 1}, {10, 10}, {-10, -10}});
        auto* markImg = Paint(mark->gameObject(), kGalleryAccent, art.rounded);
        auto* t = row->gameObject()->AddComponent<Toggle>();
        t->targetGraphic = box->gameObject()->GetComponent<Image>();
        // The toggle shows or hides this mark with its state, while the box behind it is the
        // graphic that reacts to the pointer.
        t->graphic = markImg;
        t->SetIsOnWithoutNotify(i == 0);
    }
    const char* switches[] = {"Timer", "PushEnabled"};
    for (int i = 0; i < 2; ++i) {
        float top = 0.5f - i * 0.25f;
        RectTransform* row = Box(switches[i], body->gameObject(), {{0, top - 0.25f}, {1, top}});
        Label(row->gameObject(), i == 0 ? "Clock (animated switch)" : "Push messages",
              {.size = 26, .color = kText, .align = TextAnchor::MiddleLeft},
              {{0, 0}, {1, 1}, {0, 0}, {-122, 0}});
        RectTransform* track = Box("Track", row->gameObject(), {{1, 0.5f}, {1, 0.5f}});
        track->setSizeDelta({96, 48});
        // The 96-wide track is centred 58 in from the right, so it covers 10 to 106, and the label
        // stops at 122. A change of the track's width has to move this offset and the label's
        // inset together.
        track->setAnchoredPosition({-58, 0});
        // A border of 31 on the 64-pixel circle leaves a 2-pixel middle to stretch, which turns
        // the circle into a pill with round ends.
        Image* trackImg = Paint(track->gameObject(), Color::white(), {art.circle, 31});
        RectTransform* knob = Box("Knob", track->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}});
        knob->setSizeDelta({40, 40});
        auto* knobImg = knob->gameObject()->AddComponent<Image>();
        knobImg->sprite = art.circle;
        // The knob lets the pointer through, so a press on it counts for the row's toggle and the
        // track.
        knobImg->raycastTarget = false;
        auto* t = row->gameObject()->AddComponent<Toggle>();
        t->targetGraphic = trackImg;
        // The track is the toggle's target graphic and also the background that ToggleSwitch
        // colours. Without a transition the toggle does not tint the same image as well.
        t->transition = Selectable::Transition::None;
        t->SetIsOnWithoutNotify(i == 0);
        auto* sw = row->gameObject()->AddComponent<ToggleSwitch>();
        sw->toggle = t;
        sw->handle = knob;
        sw->background = trackImg;
        // With the knob 40 wide in a 96-wide track, an offset of 24 puts its outer edge at 24 + 20
        // = 44 of the half width 48. That leaves 4 units at the end, the same as above and below
        // the knob: (48 - 40) / 2.
        sw->handleOffX = -24;
        sw->handleOnX = 24;
        sw->onColor = kGalleryAccent;
        sw->offColor = {0.35f, 0.37f, 0.44f, 1};
    }
}

// Builds an input field that fills the given anchor range, less 6 units at top and bottom, so
// stacked fields stand 12 apart. The typed text and the placeholder share one rectangle, which
// makes the text appear exactly where the hint stood. The caller sets the content type, limit and
// starting text.
InputField* Field(Transform* parent, const Art& art, const std::string& name,
                  const std::string& hint, Vector2 aMin, Vector2 aMax) {
    RectTransform* rt = Box(name, parent->gameObject(), {aMin, aMax, {0, 6}, {0, -6}});
    Paint(rt->gameObject(), kInset, art.rounded);
    Text* t =
        Label(rt->gameObject(), "", {.size = 26, .color = kText, .align = TextAnchor::MiddleLeft},
              {{0, 0}, {1, 1}, {16, 0}, {-16, 0}});
    Text* ph = Label(rt->gameObject(), hint,
                     {.size = 26, .color = kMuted, .align = TextAnchor::MiddleLeft},
                     {{0, 0}, {1, 1}, {16, 0}, {-16, 0}});
    ph->fontStyle = FontStyle::Italic;
    auto* f = rt->gameObject()->AddComponent<InputField>();
    f->textComponent = t;
    f->placeholder = ph;
    f->caretColor = kGalleryAccent;
    return f;
}

void InputsCard(RectTransform* body, const Art& art) {
    InputField* mail = Field(body->transform(), art, "Email", "E-mail", {0, 0.75f}, {1, 1});
    mail->setContentType(InputField::ContentType::EmailAddress);
    InputField* pass =
        Field(body->transform(), art, "Password", "Password", {0, 0.5f}, {0.72f, 0.75f});
    pass->setContentType(InputField::ContentType::Password);
    pass->setText("secret42");
    Button* eye = StateButton(body, art, "Show", {{0.75f, 0.5f}, {1, 0.75f}, {0, 6}, {0, -6}});
    // Both the field and the button's caption are changed from the listener, so both are held as
    // Ref. The caption is looked up here once; it is the Text that MakeButton put under the
    // button.
    Ref<InputField> p(pass);
    Ref<Text> eyeLabel(eye->GetComponentInChildren<Text>());
    eye->onClick.AddPersistentListener([p, eyeLabel] {
        InputField* f = p.get();
        if (!f) return;
        // The field's content type is itself the shown or hidden state, so there is no separate
        // flag to fall out of step. The caption names what the next click does: after a switch
        // from Password to Alphanumeric it reads Hide.
        bool hidden = f->contentType() == InputField::ContentType::Password;
        f->setContentType(hidden ? InputField::ContentType::Alphanumeric
                                 : InputField::ContentType::Password);
        if (Text* t = eyeLabel.get()) t->text = hidden ? "Hide" : "Show";
    });
    InputField* code = Field(body->transform(), art, "Code", "4-digit code", {0, 0.25f}, {1, 0.5f});
    code->setContentType(InputField::ContentType::IntegerNumber);
    code->characterLimit = 4;
    code->setText("2718");
    Label(body->gameObject(), "Integer field, at most 4 digits",
          {.size = 22, .color = kMuted, .align = TextAnchor::MiddleLeft}, {{0, 0}, {1, 0.25f}});
}

// The view leaves 26 units free on the right; the scrollbar takes 18 of them and 8 remain as a
// gap. The bar is a sibling of the view, so the view's mask does not clip it.
void ScrollCard(RectTransform* body, const Art& art) {
    RectTransform* view =
        Box("Scroll View", body->gameObject(), {{0, 0}, {1, 1}, {0, 0}, {-26, 0}});
    Paint(view->gameObject(), kInset, art.rounded);
    view->gameObject()->AddComponent<RectMask2D>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    RectTransform* content = Box("Content", view->gameObject(), {{0, 1}, {1, 1}});
    // A pivot on the top edge makes the content grow downwards when the size fitter sets its
    // height, so the first row stays in place.
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, 0});
    auto* list = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    list->padding = {10, 10, 10, 10};
    list->spacing = 8;
    list->childControlWidth = true;
    list->childForceExpandWidth = true;
    content->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 1; i <= 30; ++i) {
        RectTransform* row = Box("Row", content->gameObject(), {{0, 1}, {0, 1}});
        // The row states a height alone. Its width of 0 is replaced by the layout group, which
        // controls and expands the children's widths.
        row->setSizeDelta({0, 46});
        Paint(row->gameObject(),
              i % 2 ? Color{0.22f, 0.25f, 0.32f, 1} : Color{0.19f, 0.21f, 0.27f, 1}, art.rounded);
        row->gameObject()->AddComponent<Button>();
        Label(row->gameObject(),
              "Puzzle " + std::to_string(i) + " - " + std::to_string(i * 6) + " pieces",
              {.size = 22, .color = kText, .align = TextAnchor::MiddleLeft},
              {{0, 0}, {1, 1}, {14, 0}, {-14, 0}});
    }
    scroll->content = content;
    RectTransform* bar = Box("Scrollbar", body->gameObject(), {{1, 0}, {1, 1}, {-18, 0}, {0, 0}});
    Paint(bar->gameObject(), kInset, art.rounded);
    RectTransform* handle = Box("Handle", bar->gameObject(), {{0, 0}, {1, 1}});
    Paint(handle->gameObject(), kGalleryAccent, art.rounded);
    auto* sb = bar->gameObject()->AddComponent<Scrollbar>();
    sb->handleRect = handle;
    sb->direction = Scrollbar::Direction::BottomToTop;
    // With the BottomToTop direction, 1 is the upper end. It is set before the bar is linked to
    // the scroll view, so the list opens at its first row.
    sb->setValue(1);
    scroll->verticalScrollbar = sb;
}

void GridCard(RectTransform* body, const Art& art) {
    auto* grid = body->gameObject()->AddComponent<GridLayoutGroup>();
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 4;
    grid->spacing = {10, 10};
    // A starting size: four cells and three gaps take 4 * 94 + 30 = 406 of the designed 416. Once
    // Fit runs, it overwrites this with a size taken from the real body.
    grid->cellSize = {94, 68};
    grid->childAlignment = TextAnchor::MiddleCenter;
    for (int i = 0; i < 16; ++i) {
        RectTransform* cell = Box("Cell", body->gameObject(), {{0, 1}, {0, 1}});
        float hue = i / 16.f;
        // Three sine waves about a third of a turn apart give a wheel of colours. Each channel
        // stays between 0 and 0.9; for i = 4 the hue is 0.25 and red is at its peak of 0.9.
        Color c{0.45f + 0.45f * std::sin(6.283f * hue),
                0.45f + 0.45f * std::sin(6.283f * (hue + 0.33f)),
                0.45f + 0.45f * std::sin(6.283f * (hue + 0.66f)), 1};
        Paint(cell->gameObject(), c, art.rounded);
        Label(cell->gameObject(), std::to_string(i + 1),
              {.size = 26, .color = {0.08f, 0.08f, 0.1f, 1}}, {{0, 0}, {1, 1}})
            ->fontStyle = FontStyle::Bold;
    }
    // Keep the cells in proportion when the card is wider or narrower than designed.
    struct Fit : Component {
        Ref<GridLayoutGroup> g;
        // Splits the body into four columns and four rows after taking off three gaps each way. A
        // body of 416 by 334 gives cells of 96.5 by 76. The 3 and 4 go with 16 cells in 4 columns
        // and must change with them. The floor of 10 keeps the size positive when the body is
        // smaller than its gaps.
        void LateUpdate() override {
            GridLayoutGroup* grid = g.get();
            if (!grid) return;
            engine::Rect r = RectTransform::Of(gameObject())->rect();
            float w = (r.width - grid->spacing.x * 3) / 4;
            float h = (r.height - grid->spacing.y * 3) / 4;
            grid->cellSize = {std::max(10.f, w), std::max(10.f, h)};
        }
    };
    body->gameObject()->AddComponent<Fit>()->g = grid;
}

void CarouselCard(RectTransform* body, const Art& art) {
    RectTransform* view = Box("Carousel", body->gameObject(), {{0, 0.2f}, {1, 1}});
    Paint(view->gameObject(), kInset, art.rounded);
    view->gameObject()->AddComponent<RectMask2D>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->vertical = false;
    RectTransform* content = Box("Content", view->gameObject(), {{0, 0}, {0, 1}});
    // With anchors and pivot on the left edge, the content grows to the right as the fitter widens
    // it for more panels.
    content->setPivot({0, 0.5f});
    auto* row = content->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 16;
    row->childAlignment = TextAnchor::MiddleLeft;
    // The padding lets the first and last panels reach the middle of the view. The body is 460 -
    // 44 = 416 wide at the designed size, so half of it less half a 140-wide panel is 208 - 70 =
    // 138. A change of the panel's width or the card's side insets has to be carried over here.
    row->padding = {int((kCardW - 44) / 2 - 70), int((kCardW - 44) / 2 - 70), 0, 0};
    content->gameObject()->AddComponent<ContentSizeFitter>()->horizontalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = content;
    auto* carousel = view->gameObject()->AddComponent<Carousel>();
    carousel->changeColor = true;
    carousel->changeSize = true;
    carousel->changeScale = 0.15f;
    carousel->colorPanel = kGalleryAccent;
    const int pieces[] = {6, 24, 35, 54, 96, 150, 216, 294};
    const int coins[] = {2, 6, 8, 12, 20, 36, 42, 50};
    for (int i = 0; i < 8; ++i) {
        // The panel is created without a parent and handed to the carousel through AddPanel, after
        // its size, picture and labels are in place.
        GameObject* panel = GameObject::Create("Panel" + std::to_string(i));
        RectTransform::Of(panel)->setSizeDelta({140, 170});
        Paint(panel, Color::white(), art.rounded);
        Text* count = Label(panel, std::to_string(pieces[i]), {.size = 48, .color = kText},
                            {{0, 0.35f}, {1, 1}});
        count->fontStyle = FontStyle::Bold;
        Label(panel, std::to_string(coins[i]) + " coins",
              {.size = 22, .color = {0.30f, 0.32f, 0.40f, 1}}, {{0, 0}, {1, 0.35f}});
        carousel->AddPanel(panel);
    }
    Text* status =
        Label(body->gameObject(), "Pieces: 6", {.size = 24, .color = kText}, {{0, 0}, {1, 0.2f}});
    Ref<Text> st(status);
    // Capturing the array by value copies all eight numbers into the listener, so it does not
    // depend on this function's locals. The clamp keeps the index within the array: -1 would read
    // entry 0, which is 6, and 8 would read entry 7, which is 294.
    carousel->onPanelChanged.AddPersistentListener([st, pieces](int i) {
        if (Text* t = st.get()) t->text = "Pieces: " + std::to_string(pieces[std::clamp(i, 0, 7)]);
    });
}

void PagesCard(RectTransform* body, const Art& art) {
    RectTransform* view = Box("Pages", body->gameObject(), {{0, 0.14f}, {1, 1}});
    Paint(view->gameObject(), kInset, art.rounded);
    view->gameObject()->AddComponent<RectMask2D>();
    auto* swipe = view->gameObject()->AddComponent<PageSwipe>();
    // The content and its pages are anchored to a left edge and get no width here; that is left to
    // PageSwipe. The coloured block is a child inset by 14, so neighbouring pages show 28 units of
    // ground between them.
    RectTransform* content = Box("Content", view->gameObject(), {{0, 0}, {0, 1}});
    swipe->content = content;
    const char* titles[] = {"Catalogue", "Random pictures", "Offer of the day"};
    const Color colors[] = {
        {0.27f, 0.45f, 0.75f, 1}, {0.35f, 0.62f, 0.42f, 1}, {0.78f, 0.38f, 0.35f, 1}};
    for (int i = 0; i < 3; ++i) {
        RectTransform* page = Box(titles[i], content->gameObject(), {{0, 0}, {0, 1}});
        RectTransform* inner =
            Box("Inner", page->gameObject(), {{0, 0}, {1, 1}, {14, 14}, {-14, -14}});
        Paint(inner->gameObject(), colors[i], art.rounded);
        Label(inner->gameObject(), titles[i], {.size = 30, .color = kText}, {{0, 0.3f}, {1, 1}})
            ->fontStyle = FontStyle::Bold;
        Label(inner->gameObject(), "Swipe sideways", {.size = 22, .color = {1, 1, 1, 0.8f}},
              {{0, 0}, {1, 0.35f}});
    }
    // The dots lie in the strip below the view, outside its mask, and so are not clipped with the
    // pages.
    swipe->pagination = Box("Dots", body->gameObject(), {{0, 0}, {1, 0.14f}});
    swipe->dotSprite = art.circle;
    swipe->dotSize = 18;
    swipe->activeDotColor = kGalleryAccent;
    swipe->dotColor = {1, 1, 1, 0.3f};
}

void ImagesCard(RectTransform* body, const Art& art) {
    RectTransform* sliced = Box("Sliced", body->gameObject(), {{0, 0.45f}, {0.48f, 1}});
    Image* s = Paint(sliced->gameObject(), {0.55f, 0.75f, 0.95f, 1}, art.rounded);
    s->pixelsPerUnitMultiplier = 0.5f;  // twice the border
    Label(sliced->gameObject(), "Sliced", {.size = 24, .color = {0.1f, 0.1f, 0.15f, 1}},
          {{0, 0}, {1, 1}});
    RectTransform* raw = Box("Raw", body->gameObject(), {{0.52f, 0.45f}, {1, 1}});
    auto* ri = raw->gameObject()->AddComponent<RawImage>();
    ri->texture = art.gradient;
    // Shows the middle 80 percent of the texture in both directions, cutting a tenth off every
    // side.
    ri->uvRect = {0.1f, 0.1f, 0.8f, 0.8f};
    Label(raw->gameObject(), "RawImage",
          {.size = 24, .color = kText, .align = TextAnchor::LowerCenter},
          {{0, 0}, {1, 1}, {0, 6}, {0, 0}});
    RectTransform* track = Box("Progress", body->gameObject(), {{0, 0.2f}, {1, 0.34f}});
    Paint(track->gameObject(), kInset, art.rounded);
    // The inset of 4 leaves the track visible as a rim around the fill.
    RectTransform* fill = Box("Fill", track->gameObject(), {{0, 0}, {1, 1}, {4, 4}, {-4, -4}});
    auto* f = fill->gameObject()->AddComponent<Image>();
    f->type = Image::Type::Filled;
    f->color = kGalleryAccent;
    f->fillAmount = 0.65f;
    // The bar fills and empties in a loop.
    struct Pulse : Component {
        Ref<Image> img;
        // The fill swings between 0.05 and 0.95, so the bar is never quite empty or full. One
        // cycle takes 2 * pi / 1.5, about 4.2 seconds of Time::time. The first update replaces the
        // 0.65 set above.
        void Update() override {
            if (Image* i = img.get())
                i->fillAmount = 0.5f + 0.45f * std::sin(float(Time::time) * 1.5f);
        }
    };
    fill->gameObject()->AddComponent<Pulse>()->img = f;
    Label(body->gameObject(), "Filled image (progress)",
          {.size = 22, .color = kMuted, .align = TextAnchor::MiddleLeft}, {{0, 0}, {1, 0.18f}});
}

void AnimationCard(RectTransform* body, const Art& art) {
    RectTransform* spinner = Box("Spinner", body->gameObject(), {{0.25f, 0.55f}, {0.25f, 0.55f}});
    spinner->setSizeDelta({110, 110});
    for (int i = 0; i < 8; ++i) {
        RectTransform* dot = Box("Dot", spinner->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}});
        dot->setSizeDelta({20, 20});
        // Eight dots stand 45 degrees apart on a circle of radius 42. With their own radius of 10
        // they reach 52, inside the spinner's half size of 55. Their opacity climbs from 0.25 for
        // the first to 1 for the last, which makes the turning visible.
        float a = i * 6.2832f / 8;
        dot->setAnchoredPosition({std::cos(a) * 42, std::sin(a) * 42});
        auto* img = dot->gameObject()->AddComponent<Image>();
        img->sprite = art.circle;
        img->color = {kGalleryAccent.r, kGalleryAccent.g, kGalleryAccent.b,
                      0.25f + 0.75f * i / 7.f};
    }
    auto* spin = spinner->gameObject()->AddComponent<Animation>();
    auto clip = std::make_shared<AnimationClip>("Spin");
    clip->wrapMode = AnimationClip::WrapMode::Loop;
    clip->AddKey("", AnimationClip::Property::RotationZ, 0, 0);
    // A turn takes 1.2 seconds. It ends a tenth of a degree short of a full circle, so the jump
    // back to 0 when the loop restarts is too small to see.
    clip->AddKey("", AnimationClip::Property::RotationZ, 1.2f, -359.9f);
    spin->AddClip(clip);
    spin->playAutomatically = true;

    RectTransform* heart = Box("Pulse", body->gameObject(), {{0.72f, 0.55f}, {0.72f, 0.55f}});
    heart->setSizeDelta({110, 110});
    auto* hImg = heart->gameObject()->AddComponent<Image>();
    hImg->sprite = art.circle;
    hImg->color = {0.9f, 0.35f, 0.4f, 1};
    auto* pulse = heart->gameObject()->AddComponent<Animation>();
    auto beat = std::make_shared<AnimationClip>("Beat");
    // The keys describe the growing half alone; PingPong plays them backwards for the return, so a
    // whole beat lasts 1.2 seconds. The scale and alpha keys share the times 0 and 0.6, which
    // keeps the two in step.
    beat->wrapMode = AnimationClip::WrapMode::PingPong;
    beat->AddScaleKey("", 0, 0.8f, 0.8f);
    beat->AddScaleKey("", 0.6f, 1.05f, 1.05f);
    beat->AddKey("", AnimationClip::Property::Alpha, 0, 0.6f, AnimationClip::Interpolation::Smooth);
    beat->AddKey("", AnimationClip::Property::Alpha, 0.6f, 1, AnimationClip::Interpolation::Smooth);
    pulse->AddClip(beat);
    pulse->playAutomatically = true;

    Label(body->gameObject(), "Loop (rotation)", {.size = 22, .color = kMuted},
          {{0, 0.12f}, {0.5f, 0.3f}});
    Label(body->gameObject(), "Ping-pong (scale, alpha)", {.size = 22, .color = kMuted},
          {{0.5f, 0.12f}, {1, 0.3f}});
}

// ---- the adaptive layout --------------------------------------------------------------------

// Chooses the column count that shows every card largest on this screen, and scales the cards
// (designed at kCardW x kCardH) to fill their cells. Runs every frame, so a window resize or a
// device turned on its side rearranges the gallery.
class GalleryLayout : public Component {
  public:
    Ref<GridLayoutGroup> grid;
    Ref<RectTransform> viewport;
    void LateUpdate() override { Arrange(); }
    // Arranging at the start as well gives the cards a fitted size before the first late update.
    void Start() override { Arrange(); }
    // Tries one to five columns and keeps the one with the largest card scale. For a view of 1200
    // by 1090 the space inside the padding is 1160 by 1050. Three columns need four rows and reach
    // 0.589, limited by height; four columns need three rows and reach 0.598, limited by width;
    // five reach 0.47. Four columns win, with cells of 275 by about 337.
    void Arrange() {
        GridLayoutGroup* g = grid.get();
        RectTransform* view = viewport.get();
        if (!g || !view) return;
        engine::Rect r = view->rect();
        float sp = g->spacing.x;
        float availW = r.width - g->padding.horizontal();
        float availH = r.height - g->padding.vertical();
        int bestCols = 1;
        float bestScale = 0, bestW = kCardW, bestH = kCardH;
        for (int cols = 1; cols <= 5; ++cols) {
            // Division rounded up, so a part-filled last row counts: ten cards in four columns
            // give (10 + 3) / 4 = 3 rows.
            int rows = (kCardCount + cols - 1) / cols;
            float w = (availW - sp * (cols - 1)) / cols;
            float h = (availH - g->spacing.y * (rows - 1)) / rows;
            // The tighter direction decides the scale, and 1.4 caps it so cards do not grow
            // without limit on a large screen.
            float s = std::min({w / kCardW, h / kCardH, 1.4f});
            // The strict comparison keeps the smaller column count on a tie, for instance when
            // several reach the cap. If the view is too small for any positive scale, the starting
            // values stay: one column at the designed size.
            if (s > bestScale) {
                bestScale = s;
                bestCols = cols;
                bestW = w;
                bestH = h;
            }
        }
        // Too small to read: keep a readable size and let the list scroll.
        float scale = std::max(bestScale, 0.55f);
        // The rows take the readable height of 420 * 0.55 = 231, and together they may be taller
        // than the view. The width still comes from the winning column count, so the list
        // overflows downwards and not sideways.
        if (bestScale < 0.55f) bestH = kCardH * scale;
        g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        g->constraintCount = bestCols;
        g->cellSize = {bestW, bestH};
        for (Transform* cell : g->transform()->children()) {
            // A cell without children has no card to fetch with GetChild(0).
            if (cell->childCount() == 0) continue;
            auto* card = RectTransform::Of(cell->GetChild(0)->gameObject());
            // Dividing by the scale and then scaling by it makes the card cover its cell exactly,
            // while fonts and insets inside keep their designed units. A cell 275 wide at scale
            // 0.598 gives a card 460 units wide; its height then becomes about 563, and the body's
            // anchors take up the extra.
            card->setSizeDelta({bestW / scale, bestH / scale});
            card->transform()->setLocalScale({scale, scale, 1});
        }
    }
};

}  // namespace

void BuildUiGallery() {
    MakeScreenCamera(kBackground);

    Art art;
    Canvas* canvas = MakeCanvas("Canvas", {1200, 1200});
    Transform* root = canvas->transform();

    // The header is 110 high and the gallery view below ends 110 short of the top. The two numbers
    // must stay equal, or the view overlaps the header or leaves a strip between them.
    RectTransform* header = Box("Header", root->gameObject(), {{0, 1}, {1, 1}, {0, -110}, {0, 0}});
    header->gameObject()->AddComponent<Image>()->color = {0.13f, 0.14f, 0.19f, 1};
    Text* title = Label(header->gameObject(), "Tessellar UI gallery",
                        {.size = 44, .color = kText, .align = TextAnchor::MiddleLeft},
                        {{0, 0}, {0.6f, 1}, {30, 0}, {0, 0}});
    title->fontStyle = FontStyle::Bold;
    Text* info = Label(header->gameObject(), "",
                       {.size = 22, .color = kMuted, .align = TextAnchor::MiddleRight},
                       {{0.5f, 0}, {1, 1}, {0, 0}, {-30, 0}});
    struct Info : Component {
        Ref<Text> text;
        Ref<Canvas> canvas;
        // Rewrites the line every frame, so it follows a resized window or a turned device. A
        // square screen counts as landscape.
        void Update() override {
            Text* t = text.get();
            Canvas* c = canvas.get();
            if (!t || !c) return;
            char buf[96];
            std::snprintf(buf, sizeof buf, "%d x %d px, %s, scale %.2f", Screen::width,
                          Screen::height, Screen::width < Screen::height ? "portrait" : "landscape",
                          c->scaleFactor());
            t->text = buf;
        }
    };
    auto* inf = header->gameObject()->AddComponent<Info>();
    inf->text = info;
    inf->canvas = canvas;

    RectTransform* view = Box("Gallery", root->gameObject(), {{0, 0}, {1, 1}, {0, 0}, {0, -110}});
    view->gameObject()->AddComponent<RectMask2D>();
    auto* bg = view->gameObject()->AddComponent<Image>();
    bg->color = {0, 0, 0, 0};  // takes the drags of the list
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    RectTransform* content = Box("Content", view->gameObject(), {{0, 1}, {1, 1}});
    // As in the scroll card, the pivot on the top edge makes the content extend downwards when its
    // height is fitted.
    content->setPivot({0.5f, 1});
    auto* grid = content->gameObject()->AddComponent<GridLayoutGroup>();
    grid->padding = {20, 20, 20, 20};
    grid->spacing = {20, 20};
    grid->childAlignment = TextAnchor::UpperCenter;
    content->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = content;
    // The layout component sits on the viewport, whose size does not follow the cards. Measuring
    // the content would feed the result of one arrangement into the next, since its height is
    // fitted to the cells.
    auto* layout = view->gameObject()->AddComponent<GalleryLayout>();
    layout->grid = grid;
    layout->viewport = view;

    Transform* c = content->transform();
    // The order of these calls is the order of the cards in the grid. Each Card call builds the
    // frame first and its returned body goes to the filler. A card added or removed here needs
    // kCardCount changed too.
    TextsCard(Card(c, art, "Texts in four languages"), art);
    ButtonsCard(Card(c, art, "Buttons"), art);
    TogglesCard(Card(c, art, "Toggles and switches"), art);
    InputsCard(Card(c, art, "Input fields"), art);
    ScrollCard(Card(c, art, "Scroll view"), art);
    GridCard(Card(c, art, "Grid layout"), art);
    CarouselCard(Card(c, art, "Snapping carousel"), art);
    PagesCard(Card(c, art, "Page swipe"), art);
    ImagesCard(Card(c, art, "Images"), art);
    AnimationCard(Card(c, art, "Animation"), art);
}

// Stores the builder under the scene's name without building anything at this point. The check
// makes a repeated call harmless: a name that is already registered keeps its builder.
void RegisterUiGallery() {
    if (!SceneManager::Exists(kUiGallerySceneName))
        SceneManager::Register(kUiGallerySceneName, &BuildUiGallery);
}

}  // namespace scenes
