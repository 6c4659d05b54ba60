#pragma once
// Toggle: an on/off control; a click flips it. ToggleGroup: at most one toggle of the group on.
// ToggleSwitch: the animated on/off switch of the game's panels (a knob that slides between two
// positions while the track fades between two colours), optionally remembered in the
// preferences as "Toggle" + the object's name (1 on, 0 off).
#include <string>
#include <vector>

#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    enum class ToggleTransition { None = 0, Fade = 1 };

    Ref<Graphic> graphic;  // the check mark: shown while on
    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);  // raises onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return group_.get(); }
    void setGroup(ToggleGroup* g);

    void OnEnable() override;
    void Start() override;
    void OnPointerClick(PointerEventData&) override;

  private:
    void set(bool on, bool notify);
    void showGraphic(bool instant);
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* t);  // turns the others off
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void Register(Toggle* t);
    void Unregister(Toggle* t);

  private:
    std::vector<Ref<Toggle>> toggles_;
};

class ToggleSwitch : public Component {
  public:
    Ref<Toggle> toggle;         // the Toggle on the same object when not set
    Ref<RectTransform> handle;  // the knob
    Ref<Graphic> background;    // the track
    float handleOffX = -20;     // knob anchored x when off / on
    float handleOnX = 20;
    Color offColor{0.6f, 0.6f, 0.6f, 1};
    Color onColor{0.30f, 0.76f, 0.42f, 1};
    float duration = 0.15f;       // seconds of the slide (unscaled time: works while paused)
    bool savePreference = false;  // remember the state as "Toggle" + object name

    std::string preferenceKey() const { return "Toggle" + gameObject()->name(); }
    float position() const { return pos_; }  // 0 off .. 1 on, as drawn
    bool animating() const;

    ~ToggleSwitch() override;
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void bind();
    void apply();
    Ref<Toggle> bound_;
    float pos_ = 0;
    int listener_ = 0;
};

}  // namespace engine
