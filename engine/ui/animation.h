#pragma once
// Keyframe animation of scene objects: named clips of curves on position, scale, rotation,
// colour/alpha and active state of the animated object or of its descendants (by path).
//
// A playing clip samples its curves every frame (LateUpdate, scaled time unless
// useUnscaledTime). A Once clip ends at its last key: the final values stay, isPlaying turns
// false and onClipEnd(name) is raised. Loop wraps, PingPong goes back and forth, ClampForever
// holds the last key and keeps playing until stopped. A clip's events (a name at a time) are
// raised through onEvent as playback passes their time, on every lap of a looping clip.
//
//   auto clip = std::make_shared<AnimationClip>("Appearing");
//   clip->AddKey("", AnimationClip::Property::Alpha, 0, 0);
//   clip->AddKey("", AnimationClip::Property::Alpha, 0.5f, 1);
//   anim->AddClip(clip);
//   anim->Play("Appearing");
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/event.h"

namespace engine {

class GameObject;

class AnimationClip {
  public:
    enum class Property {
        PositionX,
        PositionY,
        PositionZ,  // local position (a UI element's anchored position moves with it)
        ScaleX,
        ScaleY,
        ScaleZ,
        RotationZ,  // degrees about the view axis
        ColorR,
        ColorG,
        ColorB,
        Alpha,  // graphic colour (alpha: a CanvasGroup when there is one)
        Active  // >= 0.5 active
    };
    enum class Interpolation { Linear = 0, Smooth = 1, Step = 2 };
    enum class WrapMode { Once = 0, Loop = 1, PingPong = 2, ClampForever = 3 };

    struct Key {
        float time;
        float value;
    };
    struct EventKey {
        float time;
        std::string name;  // what the scene's listener is told
    };
    struct Curve {
        std::string path;  // "" the animated object, "a/b" a descendant
        Property property;
        Interpolation interpolation = Interpolation::Linear;
        std::vector<Key> keys;  // sorted by time
        float Evaluate(float t) const;
    };

    explicit AnimationClip(std::string clipName = "Clip") : name(std::move(clipName)) {}
    std::string name;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<Curve> curves;
    std::vector<EventKey> events;  // sorted by time

    void AddKey(const std::string& path, Property p, float time, float value,
                Interpolation interp = Interpolation::Linear);
    // Convenience: the three components of a position or scale at one time.
    void AddPositionKey(const std::string& path, float time, float x, float y, float z = 0);
    void AddScaleKey(const std::string& path, float time, float x, float y, float z = 1);
    void AddColorKey(const std::string& path, float time, float r, float g, float b, float a);
    void AddEvent(float time, const std::string& name);
    float length() const;  // time of the last key
};

class Animation : public Component {
  public:
    std::vector<std::shared_ptr<AnimationClip>> clips;  // in order: Play(index) counts here
    std::string defaultClip;                            // played on start when playAutomatically
    bool playAutomatically = false;
    bool useUnscaledTime = false;
    float speed = 1;
    Event<std::string> onClipEnd;
    Event<std::string> onEvent;  // a clip event's name, when playback passes it

    void AddClip(std::shared_ptr<AnimationClip> clip) { clips.push_back(std::move(clip)); }
    AnimationClip* GetClip(const std::string& name) const;
    AnimationClip* GetClipByIndex(int index) const;  // null when out of range
    int clipCount() const { return static_cast<int>(clips.size()); }

    // Starts a clip from its beginning (stopping the one playing); false when there is none.
    bool Play();
    bool Play(const std::string& name);
    bool Play(int index);
    void Stop();
    bool isPlaying() const { return playing_ != nullptr; }
    bool IsPlaying(const std::string& name) const { return playing_ && playing_->name == name; }
    const std::string& playingClip() const;
    float time() const { return time_; }
    // Applies a clip at a time without playing it (editors, tests).
    void Sample(const AnimationClip& clip, float t);

    // Deactivating the object stops the clip (a clip whose last key hides its own object
    // still reports its end); one that plays automatically starts again when shown again.
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    void apply(const AnimationClip& clip, float t);
    // Raises the events of the playing clip between two playing times (unwrapped: a loop's
    // second lap is at length + t); false when a listener stopped or changed the clip.
    bool raiseEvents(float from, float to);
    GameObject* target(const std::string& path) const;

    AnimationClip* playing_ = nullptr;
    std::shared_ptr<AnimationClip> keep_;  // the playing clip stays alive while playing
    float time_ = 0;
    bool eventsFromStart_ = false;
    bool started_ = false;  // right after Play: events at time 0 are still due
};

}  // namespace engine
