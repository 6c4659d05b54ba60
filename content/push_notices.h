#pragma once
// Where push messages show: a desktop notification, and an in-game toast while the window has
// the focus or when no notification daemon took the message. One object for the whole run
// (kept across scenes), which also pumps the push service and the notifier once a frame.
#include <deque>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "services/push.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace content {

class PushNotices : public engine::Component {
  public:
    static constexpr int kSortingOrder = 20000;  // above dialogs, below the house ad
    static constexpr float kToastSeconds = 4.0f;
    static constexpr const char* kTitle = "Tessellar";

    static PushNotices* Install();
    // Shows `message` (plain text; nothing in it is read as markup).
    static void Show(const services::PushMessage& message);

    void Update() override;
    void OnApplicationFocus(bool focused) override { focused_ = focused; }

    // The toast's text while one is on screen; empty otherwise (tests, screenshots).
    std::string toastText() const;
    size_t queuedToasts() const { return queue_.size(); }

  private:
    void Toast(const std::string& text);
    engine::Routine ShowToasts();
    void BuildToast(const std::string& text);

    bool focused_ = true;
    bool showing_ = false;
    std::deque<std::string> queue_;
    engine::GameObject* root_ = nullptr;
    engine::Text* label_ = nullptr;
};

}  // namespace content
