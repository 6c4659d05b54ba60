#include "content/push_notices.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/time.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "services/desktop_notify.h"

namespace content {

using engine::GameObject;
using engine::RectTransform;

namespace {

constexpr float kFadeSeconds = 0.25f;
constexpr float kWidth = 900;
constexpr int kFontSize = 40;
// A toast keeps a line or three of text; a longer message is cut with an ellipsis.
constexpr size_t kMaxToastChars = 240;

constexpr float kRim = 5;
constexpr int kPillRadius = 48;

// A white capsule sliced by its ends' radius, so it stays a pill at any size.
std::shared_ptr<engine::Sprite> PillSprite() {
    const int w = 4 * kPillRadius, h = 2 * kPillRadius;
    auto tex = std::make_shared<engine::Texture2D>(w, h);
    std::vector<engine::Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    const float r = static_cast<float>(kPillRadius);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance from the segment between the two end circles' centres.
            const float sx = std::clamp(x + 0.5f, r, static_cast<float>(w) - r);
            const float d = std::hypot(x + 0.5f - sx, y + 0.5f - r) - r;
            const float a = std::clamp(0.5f - d, 0.f, 1.f);
            px[static_cast<size_t>(y * w + x)] = engine::Color(1, 1, 1, a).ToColor32();
        }
    }
    tex->SetPixels32(std::move(px));
    tex->Apply();
    return engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), {0.5f, 0.5f});
}

void Pill(engine::Image* img, engine::Color color) {
    img->sprite = PillSprite();
    img->type = engine::Image::Type::Sliced;
    const float b = static_cast<float>(kPillRadius);
    img->border = {b, b, b, b};
    img->color = color;
    img->raycastTarget = false;
}

std::string Shortened(const std::string& text) {
    if (text.size() <= kMaxToastChars) return text;
    size_t cut = kMaxToastChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    return text.substr(0, cut) + "…";
}

}  // namespace

PushNotices* PushNotices::Install() {
    if (auto* existing = GameObject::FindObjectOfType<PushNotices>(true)) return existing;
    GameObject* go = GameObject::Create("PushNotices");
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<PushNotices>();
}

void PushNotices::Show(const services::PushMessage& message) {
    PushNotices* notices = Install();
    if (notices->focused_) notices->Toast(message.text);
    const bool toasted = notices->focused_;
    engine::Ref<PushNotices> ref(notices);
    services::DesktopNotifier::Current().Notify(kTitle, message.text,
                                                [ref, text = message.text, toasted](bool shown) {
                                                    // No daemon took it: the player still sees it,
                                                    // in the game.
                                                    if (!shown && !toasted && ref) ref->Toast(text);
                                                });
}

void PushNotices::Update() {
    services::PushService::Current().Update();
    services::DesktopNotifier::Current().Update();
}

std::string PushNotices::toastText() const {
    return label_ ? label_->text : std::string();
}

void PushNotices::Toast(const std::string& text) {
    queue_.push_back(Shortened(text));
    if (!showing_) StartCoroutine(ShowToasts());
}

void PushNotices::BuildToast(const std::string& text) {
    root_ = GameObject::Create("PushToast", transform());
    auto* canvas = root_->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    canvas->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0.5f;
    root_->AddComponent<engine::CanvasGroup>()->alpha = 0;

    // An amber rim round a slate pill: it stands out over the dark look and the light one,
    // and over a picture in the game.
    GameObject* card = GameObject::Create("Card", root_->transform());
    RectTransform* crt = RectTransform::Of(card);
    // A fraction of the height above the bottom edge, so it sits low on a phone held either way.
    crt->setAnchors({0.5f, 0.07f}, {0.5f, 0.07f});
    crt->setPivot({0.5f, 0});
    Pill(card->AddComponent<engine::Image>(), {0.98f, 0.68f, 0.22f, 1});
    GameObject* face = GameObject::Create("Face", card->transform());
    RectTransform* frt = RectTransform::Of(face);
    frt->Stretch();
    frt->setSizeDelta({-2 * kRim, -2 * kRim});
    Pill(face->AddComponent<engine::Image>(), {0.2f, 0.23f, 0.3f, 0.98f});

    GameObject* label = GameObject::Create("Text", card->transform());
    RectTransform* lrt = RectTransform::Of(label);
    lrt->Stretch();
    label_ = label->AddComponent<engine::Text>();
    label_->fontSize = kFontSize;
    label_->alignment = engine::TextAnchor::MiddleCenter;
    label_->color = engine::Color::white();
    label_->raycastTarget = false;
    label_->text = text;

    // Sized by its text: one line fits snugly, a long message wraps inside the width.
    const float margin = 64;
    crt->setSizeDelta({kWidth, 120});
    crt->setAnchoredPosition({0, 0});
    lrt->setSizeDelta({-2 * margin, 0});
    const float h = std::max(120.f, label_->preferredHeight() + 2 * 36.f);
    crt->setSizeDelta({kWidth, h});
}

engine::Routine PushNotices::ShowToasts() {
    showing_ = true;
    while (!queue_.empty()) {
        BuildToast(queue_.front());
        queue_.pop_front();
        auto* group = root_->GetComponent<engine::CanvasGroup>();
        // Real time: a paused game (time scale 0) still shows and hides its toasts.
        for (float t = 0; t < kToastSeconds; t += engine::Time::unscaledDeltaTime) {
            const float in = std::clamp(t / kFadeSeconds, 0.f, 1.f);
            const float out = std::clamp((kToastSeconds - t) / kFadeSeconds, 0.f, 1.f);
            if (group) group->alpha = std::min(in, out);
            co_await engine::NextFrame{};
        }
        engine::Destroy(root_);
        root_ = nullptr;
        label_ = nullptr;
    }
    showing_ = false;
}

}  // namespace content
