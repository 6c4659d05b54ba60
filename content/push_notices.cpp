#include "content/push_notices.h"

#include <algorithm>

#include "engine/core/time.h"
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

    GameObject* card = GameObject::Create("Card", root_->transform());
    RectTransform* crt = RectTransform::Of(card);
    crt->setAnchors({0.5f, 0}, {0.5f, 0});
    crt->setPivot({0.5f, 0});
    auto* ground = card->AddComponent<engine::Image>();
    // Dark slate in either theme, as system toasts are: it reads over any picture.
    ground->color = {0.13f, 0.15f, 0.2f, 0.94f};
    ground->raycastTarget = false;

    GameObject* accent = GameObject::Create("Accent", card->transform());
    RectTransform* art = RectTransform::Of(accent);
    art->setAnchors({0, 0}, {0, 1});
    art->setPivot({0, 0.5f});
    art->setSizeDelta({12, 0});
    art->setAnchoredPosition({0, 0});
    auto* bar = accent->AddComponent<engine::Image>();
    bar->color = {0.98f, 0.72f, 0.26f, 1};
    bar->raycastTarget = false;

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
    const float margin = 48;
    crt->setSizeDelta({kWidth, 120});
    crt->setAnchoredPosition({0, 220});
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
