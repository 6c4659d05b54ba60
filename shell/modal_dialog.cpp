#include "shell/modal_dialog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/language_parser.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace shell {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

// Canvas units are a portrait phone's pixels (1080 x 1920): the card is as large on a landscape
// phone as on a portrait one, and a button is a finger's width on a phone.
constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
constexpr float kCardWidth = 960;
constexpr float kPadding = 60;
constexpr float kCornerRadius = 40;
constexpr float kTitleSize = 56;
constexpr float kMessageSize = 40;
constexpr float kButtonTextSize = 44;
constexpr float kButtonHeight = 144;
constexpr float kButtonGap = 28;
constexpr float kButtonTextMargin = 24;  // each side, inside a button
constexpr float kTitleGap = 28;          // title to message
constexpr float kButtonsGap = 56;        // message to buttons
constexpr size_t kMaxButtons = 3;

// The dimming layer: darker over the dark look, a slate veil over the light one.
constexpr ThemeColors kDim{{0, 0, 0, 0.6f}, {0.12f, 0.14f, 0.19f, 0.45f}};

std::vector<engine::Ref<ModalDialog>>& openDialogs() {
    static std::vector<engine::Ref<ModalDialog>> open;
    std::erase_if(open, [](const engine::Ref<ModalDialog>& d) { return !d || !d->isOpen(); });
    return open;
}

// A white rounded square sliced by its corners; `blur` > 0 fades the edge over that many
// pixels, for a shadow.
engine::Image* PaintRounded(GameObject* go, float radius, float blur) {
    const int side = static_cast<int>(2 * radius + 2);
    auto tex = std::make_shared<engine::Texture2D>(side, side);
    std::vector<engine::Color32> px(static_cast<size_t>(side) * static_cast<size_t>(side));
    const float far = static_cast<float>(side) - radius;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float cx = std::clamp(x + 0.5f, radius, far);
            const float cy = std::clamp(y + 0.5f, radius, far);
            const float outside = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - (radius - blur);
            float a = blur > 0 ? 1 - std::clamp(outside / blur, 0.f, 1.f)
                               : std::clamp(0.5f - outside, 0.f, 1.f);
            if (blur > 0) a = a * a * (3 - 2 * a);  // a shadow falls off softly
            px[static_cast<size_t>(y * side + x)] = Color(1, 1, 1, a).ToColor32();
        }
    tex->SetPixels32(std::move(px));
    tex->Apply();
    auto* img = go->AddComponent<engine::Image>();
    img->sprite = engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(side), static_cast<float>(side)), {0.5f, 0.5f});
    img->type = engine::Image::Type::Sliced;
    img->border = {radius, radius, radius, radius};
    return img;
}

// Gives an element its two looks and shows the stored one at once.
void Follow(GameObject* go, const char* type, ThemeColors colors) {
    auto* theme = go->AddComponent<Theme>();
    theme->typeObject = type;
    theme->darkThemeAndroid = theme->darkThemeIos = colors.dark;
    theme->lightThemeAndroid = theme->lightThemeIos = colors.light;
    theme->UpdateColor();
}

engine::Text* MakeText(GameObject* parent, const std::string& name, const std::string& words,
                       float size, ThemeRole role, bool bold) {
    GameObject* go = GameObject::Create(name, parent->transform());
    RectTransform* rt = RectTransform::Of(go);
    rt->setAnchors({0.5f, 1}, {0.5f, 1});
    rt->setPivot({0.5f, 1});
    auto* text = go->AddComponent<engine::Text>();
    text->text = words;
    text->fontSize = static_cast<int>(size);
    text->fontStyle = bold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->verticalOverflow = engine::VerticalWrapMode::Overflow;
    Follow(go, "Text", PaletteColors(role));
    return text;
}

// Sets a text's width and gives back the height its wrapped lines take.
float FitText(engine::Text* text, float width) {
    if (text->text.empty()) return 0;
    RectTransform* rt = text->rectTransform();
    rt->setSizeDelta({width, 10});
    const float h = std::ceil(text->preferredHeight());
    rt->setSizeDelta({width, h});
    return h;
}

}  // namespace

std::string DialogText::Words() const {
    return isKey ? Say(value) : value;
}

// Builds the dialog's objects; a friend, so ModalDialog's fields stay closed to its users.
class DialogBuilder {
  public:
    static ModalDialog* Build(DialogDef def) {
        if (def.buttons.empty()) def.buttons.push_back({DialogText::Key("OK"), {}});
        if (def.buttons.size() > kMaxButtons) {
            engine::Log::Error("A dialog shows at most three buttons; \"" + def.title.Words() +
                               "\" was given " + std::to_string(def.buttons.size()));
            def.buttons.resize(kMaxButtons);
        }
        const int count = static_cast<int>(def.buttons.size());

        GameObject* root = GameObject::Create("ModalDialog");
        auto* canvas = root->AddComponent<engine::Canvas>();
        canvas->scaleMode = engine::ScaleMode::ConstantPixelSize;  // Layout sets the scale
        // Just above the dialog on top, so the newest is drawn and hit first.
        const auto& open = openDialogs();
        canvas->sortingOrder = ModalDialog::kSortingOrder;
        if (!open.empty())
            if (auto* top = open.back()->gameObject()->GetComponent<engine::Canvas>())
                canvas->sortingOrder = top->sortingOrder + 1;

        GameObject* dim = GameObject::Create("Dim", root->transform());
        RectTransform::Of(dim)->Stretch();
        dim->AddComponent<engine::Image>();  // takes the hits meant for the screen below
        Follow(dim, "Image", kDim);

        // The shadow is the card's sibling drawn before it: as a child it would draw over the
        // card's own ground.
        GameObject* shadow = GameObject::Create("Shadow", root->transform());
        PaintRounded(shadow, 64, 40)->raycastTarget = false;
        Follow(shadow, "Image", {{0, 0, 0, 0.5f}, {0.2f, 0.18f, 0.12f, 0.25f}});
        GameObject* card = GameObject::Create("Card", root->transform());
        PaintRounded(card, kCornerRadius, 0);
        Follow(card, "Image", PaletteColors(ThemeRole::Card));

        auto* dialog = root->AddComponent<ModalDialog>();
        dialog->card_ = card;
        dialog->shadow_ = shadow;
        dialog->title_ =
            MakeText(card, "Title", def.title.Words(), kTitleSize, ThemeRole::Accent, true);
        dialog->message_ =
            MakeText(card, "Message", def.message.Words(), kMessageSize, ThemeRole::Ink, false);
        for (int i = 0; i < count; ++i) {
            const bool suggested = i == count - 1 && count > 1;
            GameObject* go = GameObject::Create("Button" + std::to_string(i), card->transform());
            RectTransform* rt = RectTransform::Of(go);
            rt->setAnchors({0.5f, 1}, {0.5f, 1});
            rt->setPivot({0.5f, 1});
            PaintRounded(go, kButtonHeight / 4, 0);
            Follow(go, "Image", PaletteColors(suggested ? ThemeRole::Accent : ThemeRole::Choice));
            auto* button = go->AddComponent<engine::Button>();
            engine::Text* label = MakeText(
                go, "Text", def.buttons[static_cast<size_t>(i)].text.Words(), kButtonTextSize,
                suggested ? ThemeRole::OnAccent : ThemeRole::OnChoice, true);
            RectTransform* lrt = label->rectTransform();
            lrt->Stretch();
            lrt->setOffsetMin({kButtonTextMargin, 0});
            lrt->setOffsetMax({-kButtonTextMargin, 0});
            engine::Ref<ModalDialog> self(dialog);
            button->onClick.AddListener([self, i] {
                if (ModalDialog* d = self.get()) d->Answer(i);
            });
            dialog->buttons_.emplace_back(button);
            dialog->labels_.emplace_back(label);
        }
        dialog->answers_ = std::move(def.buttons);
        dialog->backButton_ = std::clamp(def.backButton, 0, count - 1);
        dialog->Layout();
        openDialogs().emplace_back(dialog);
        return dialog;
    }
};

DialogHandle ShowDialog(DialogDef def) {
    return DialogHandle(DialogBuilder::Build(std::move(def)));
}

engine::Button* ModalDialog::button(int i) const {
    if (i < 0 || i >= buttonCount()) return nullptr;
    return buttons_[static_cast<size_t>(i)].get();
}

int ModalDialog::openCount() {
    return static_cast<int>(openDialogs().size());
}

bool ModalDialog::HoldsBackKey() {
    return openCount() > 0 || BackKeyPanel::AnyShown() || backKeyFrame_ == engine::Time::frameCount;
}

namespace {
std::vector<engine::Ref<BackKeyPanel>>& shownPanels() {
    static std::vector<engine::Ref<BackKeyPanel>> shown;
    std::erase_if(shown, [](const engine::Ref<BackKeyPanel>& p) { return !p; });
    return shown;
}
}  // namespace

bool BackKeyPanel::AnyShown() {
    return !shownPanels().empty();
}

void BackKeyPanel::OnEnable() {
    shownPanels().emplace_back(this);
}

void BackKeyPanel::OnDisable() {
    std::erase_if(shownPanels(),
                  [this](const engine::Ref<BackKeyPanel>& p) { return p.get() == this; });
}

void BackKeyPanel::Update() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    // A dialog over the panel, or one that answered this very press, has the key.
    if (ModalDialog::openCount() > 0 || ModalDialog::backKeyFrame_ == engine::Time::frameCount)
        return;
    const auto& shown = shownPanels();
    if (shown.empty() || shown.back().get() != this) return;  // the newest panel closes first
    ModalDialog::backKeyFrame_ = engine::Time::frameCount;
    std::function<void()> back = onBack;
    if (back) back();
}

bool ModalDialog::IsTop() const {
    const auto& open = openDialogs();
    return !open.empty() && open.back().get() == this;
}

void ModalDialog::Answer(int i) {
    if (!open_ || i < 0 || i >= static_cast<int>(answers_.size())) return;
    std::function<void()> onClick = answers_[static_cast<size_t>(i)].onClick;
    Close();
    if (onClick) onClick();
}

void ModalDialog::Close() {
    if (!open_) return;
    open_ = false;
    // Hidden at once, so the rest of this frame neither draws it nor hits it.
    gameObject()->SetActive(false);
    engine::Destroy(gameObject());
}

void ModalDialog::Update() {
    // One press answers the dialog on top; the one below waits for the next press.
    if (!open_ || !engine::Input::GetKeyDown(engine::KeyCode::Escape) || !IsTop()) return;
    backKeyFrame_ = engine::Time::frameCount;
    Answer(backButton_);
}

void ModalDialog::LateUpdate() {
    if (engine::Screen::width != laidOutWidth_ || engine::Screen::height != laidOutHeight_)
        Layout();
}

void ModalDialog::OnDestroy() {
    open_ = false;
    // Destroys come after every update of the frame: the key's frame is over for the screens.
    backKeyFrame_ = -1;
}

// Top to bottom: padding, title, message, buttons, padding. Buttons share a row while every
// label fits its share; otherwise each takes a row of its own, the suggested answer first.
void ModalDialog::Layout() {
    laidOutWidth_ = engine::Screen::width;
    laidOutHeight_ = engine::Screen::height;
    // As large as on a portrait phone where the screen has the room, smaller on a small window;
    // a tablet's extra width does not blow it up past the height's share.
    const float w = static_cast<float>(std::max(1, laidOutWidth_));
    const float h = static_cast<float>(std::max(1, laidOutHeight_));
    if (auto* canvas = gameObject()->GetComponent<engine::Canvas>())
        canvas->constantScaleFactor = std::min(
            {std::min(w, h) / kReferenceWidth,
             std::sqrt((w / kReferenceWidth) * (h / kReferenceHeight)), 0.9f * w / kCardWidth});
    const float inner = kCardWidth - 2 * kPadding;
    float y = kPadding;
    auto place = [&y](engine::RectTransform* rt, float height) {
        rt->setAnchoredPosition({0, -y});
        y += height;
    };
    if (engine::Text* t = title_.get()) {
        const float h = FitText(t, inner);
        place(t->rectTransform(), h);
        if (h > 0) y += kTitleGap;
    }
    if (engine::Text* m = message_.get()) {
        const float h = FitText(m, inner);
        place(m->rectTransform(), h);
    }
    y += kButtonsGap;

    const int n = buttonCount();
    const float share = (inner - kButtonGap * static_cast<float>(n - 1)) / static_cast<float>(n);
    bool oneRow = true;
    for (const auto& l : labels_)
        if (const engine::Text* label = l.get())
            oneRow = oneRow && label->preferredWidth() <= share - 2 * kButtonTextMargin;
    for (int i = 0; i < n; ++i) {
        engine::Button* button = buttons_[static_cast<size_t>(i)].get();
        if (!button) continue;
        RectTransform* rt = RectTransform::Of(button->gameObject());
        if (oneRow) {
            rt->setSizeDelta({share, kButtonHeight});
            rt->setAnchoredPosition(
                {-inner / 2 + share / 2 + static_cast<float>(i) * (share + kButtonGap), -y});
        } else {
            const int row = n - 1 - i;
            rt->setSizeDelta({inner, kButtonHeight});
            rt->setAnchoredPosition(
                {0, -(y + static_cast<float>(row) * (kButtonHeight + kButtonGap))});
        }
    }
    y += oneRow ? kButtonHeight
                : static_cast<float>(n) * kButtonHeight + static_cast<float>(n - 1) * kButtonGap;
    y += kPadding;
    for (GameObject* go : {card_.get(), shadow_.get()}) {
        if (!go) continue;
        RectTransform* rt = RectTransform::Of(go);
        rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt->setPivot({0.5f, 0.5f});
        if (go == card_.get()) {
            rt->setSizeDelta({kCardWidth, y});
            rt->setAnchoredPosition({0, 0});
        } else {  // a soft fall-off around the card, deeper below it
            rt->setSizeDelta({kCardWidth + 72, y + 72});
            rt->setAnchoredPosition({0, -16});
        }
    }
}

}  // namespace shell
