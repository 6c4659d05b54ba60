/*
 * Builds clips from sorted curves and events, and plays one clip at a time onto an object and its
 * descendants. Play picks the clip and writes its first pose; each LateUpdate then advances the
 * playing time, raises the events passed, folds the time into the clip by its wrap mode and writes
 * the pose through apply. The stored time is never folded, which lets raiseEvents tell one lap
 * from the next.
 */
#include "engine/ui/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {

// Times outside the keys hold the nearest end value, and no keys give 0. For keys (0, 0) and (2,
// 10), t = 0.5 gives 2.5 with Linear, 1.5625 with Smooth and 0 with Step.
float AnimationClip::Curve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The returns above keep it off both ends, so the key before
    // it exists too.
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const Key& k) { return v < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1;
    switch (interpolation) {
        case Interpolation::Step:
            return a.value;
        case Interpolation::Smooth:
            u = u * u * (3 - 2 * u);
            break;
        case Interpolation::Linear:
            break;
    }
    return a.value + (b.value - a.value) * u;
}

// A path and property share one curve, and the interpolation given last applies to all its keys,
// earlier ones included. A key at a time already taken goes after the existing one, which makes
// the value jump there.
void AnimationClip::AddKey(const std::string& path, Property p, float time, float value,
                           Interpolation interp) {
    auto it = std::find_if(curves.begin(), curves.end(),
                           [&](const Curve& c) { return c.path == path && c.property == p; });
    if (it == curves.end()) {
        curves.push_back({path, p, interp, {}});
        // push_back may move the curves, so the iterator is taken afresh.
        it = curves.end() - 1;
    }
    it->interpolation = interp;
    auto pos = std::upper_bound(it->keys.begin(), it->keys.end(), time,
                                [](float v, const Key& k) { return v < k.time; });
    it->keys.insert(pos, {time, value});
}

void AnimationClip::AddPositionKey(const std::string& path, float t, float x, float y, float z) {
    AddKey(path, Property::PositionX, t, x);
    AddKey(path, Property::PositionY, t, y);
    AddKey(path, Property::PositionZ, t, z);
}

void AnimationClip::AddScaleKey(const std::string& path, float t, float x, float y, float z) {
    AddKey(path, Property::ScaleX, t, x);
    AddKey(path, Property::ScaleY, t, y);
    AddKey(path, Property::ScaleZ, t, z);
}

void AnimationClip::AddColorKey(const std::string& path, float t, float r, float g, float b,
                                float a) {
    AddKey(path, Property::ColorR, t, r);
    AddKey(path, Property::ColorG, t, g);
    AddKey(path, Property::ColorB, t, b);
    AddKey(path, Property::Alpha, t, a);
}

void AnimationClip::AddEvent(float time, const std::string& name) {
    auto pos = std::upper_bound(events.begin(), events.end(), time,
                                [](float v, const EventKey& e) { return v < e.time; });
    events.insert(pos, {time, name});
}

// Events count too: a last key at 1 and an event at 1.5 give 1.5, so a Once clip runs on until
// that event is due. An empty clip gives 0.
float AnimationClip::length() const {
    float l = 0;
    for (const Curve& c : curves)
        if (!c.keys.empty()) l = std::max(l, c.keys.back().time);
    for (const EventKey& e : events) l = std::max(l, e.time);
    return l;
}

AnimationClip* Animation::GetClip(const std::string& name) const {
    for (auto& c : clips)
        if (c && c->name == name) return c.get();
    return nullptr;
}

AnimationClip* Animation::GetClipByIndex(int index) const {
    if (index < 0 || index >= clipCount()) return nullptr;
    return clips[static_cast<size_t>(index)].get();
}

const std::string& Animation::playingClip() const {
    static const std::string none;
    return playing_ ? playing_->name : none;
}

// A default name that matches no clip gives false; the first clip is tried only when the name is
// empty.
bool Animation::Play() {
    if (!defaultClip.empty()) return Play(defaultClip);
    return Play(0);
}

bool Animation::Play(const std::string& name) {
    for (auto& c : clips)
        if (c && c->name == name) {
            keep_ = c;
            playing_ = c.get();
            time_ = 0;
            eventsFromStart_ = true;
            // Writes the first pose at once, without waiting for the next LateUpdate.
            apply(*playing_, 0);
            return true;
        }
    return false;
}

bool Animation::Play(int index) {
    AnimationClip* c = GetClipByIndex(index);
    return c && Play(c->name);
}

// Covers times after from, up to and including to: an event exactly at to is left out by the next
// call, which starts there.
bool Animation::raiseEvents(float from, float to) {
    AnimationClip* clip = playing_;
    if (!clip || clip->events.empty() || to <= from) return true;
    using W = AnimationClip::WrapMode;
    const float len = clip->length();
    std::vector<std::string> due;
    if ((clip->wrapMode == W::Loop || clip->wrapMode == W::PingPong) && len > 0) {
        // A ping-pong lap goes forth and back: it passes each event twice.
        const float period = clip->wrapMode == W::Loop ? len : 2 * len;
        // Right after Play, from is -1. Without the max, lap -1 would be searched, and with length
        // 2 an event at 1.5 would wrongly be found at -0.5.
        const int first = static_cast<int>(std::floor(std::max(from, 0.f) / period));
        const int last = static_cast<int>(std::floor(to / period));
        // With Loop, length 2 and an event at 0.5, going from 1.9 to 2.6 searches laps 0 and 1 and
        // finds it at 2.5. With PingPong a lap lasts 4 and passes the event at 0.5 and 3.5.
        for (int k = first; k <= last; ++k) {
            const float base = static_cast<float>(k) * period;
            for (const auto& e : clip->events)
                if (float t = base + e.time; t > from && t <= to) due.push_back(e.name);
            // The way back meets events in reverse order. One at the very end is met once, at the
            // turn, so it is left out here.
            if (clip->wrapMode == W::PingPong)
                for (auto it = clip->events.rbegin(); it != clip->events.rend(); ++it)
                    if (float t = base + 2 * len - it->time; it->time < len && t > from && t <= to)
                        due.push_back(it->name);
        }
    } else {
        for (const auto& e : clip->events)
            if (e.time > from && e.time <= to) due.push_back(e.name);
    }
    // The names are copies gathered beforehand, since a listener may stop the clip or change its
    // events.
    for (const std::string& name : due) {
        onEvent.Invoke(name);
        if (playing_ != clip) return false;
    }
    return true;
}

void Animation::Stop() {
    playing_ = nullptr;
    keep_.reset();
    time_ = 0;
}

void Animation::Start() {
    started_ = true;
    if (playAutomatically && !isPlaying()) Play();
}

void Animation::OnEnable() {
    // The first showing waits for Start: the scene adds the clips after the component.
    if (started_ && playAutomatically && !isPlaying()) Play();
}

void Animation::OnDisable() {
    Stop();
}

void Animation::LateUpdate() {
    if (!playing_) return;
    float dt = (useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * speed;
    // A start below zero lets the first step include events at time 0, which the open lower bound
    // would leave out.
    float before = eventsFromStart_ ? -1.f : time_;
    eventsFromStart_ = false;
    time_ += dt;
    AnimationClip* clip = playing_;
    float len = clip->length();
    // After a false, the clip may no longer be alive and time_ may belong to another one, so
    // nothing more is written this frame.
    if (!raiseEvents(
            before, clip->wrapMode == AnimationClip::WrapMode::Once ? std::min(time_, len) : time_))
        return;
    float t = time_;
    switch (clip->wrapMode) {
        case AnimationClip::WrapMode::Once:
            if (time_ >= len) {
                apply(*clip, len);
                // Copied because Stop gives up the hold on the clip. Stopping before the call lets
                // a listener start another clip without having it stopped here.
                std::string name = clip->name;
                Stop();
                onClipEnd.Invoke(name);
                return;
            }
            break;
        case AnimationClip::WrapMode::Loop:
            // With length 2, time 5 samples at 1. A zero length is kept away from fmod, which
            // would return NaN.
            t = len > 0 ? std::fmod(time_, len) : 0;
            break;
        case AnimationClip::WrapMode::PingPong:
            if (len > 0) {
                // The second half of a lap runs backwards: with length 2, time 3 samples at 1.
                float m = std::fmod(time_, 2 * len);
                t = m <= len ? m : 2 * len - m;
            }
            break;
        case AnimationClip::WrapMode::ClampForever:
            t = std::min(time_, len);
            break;
    }
    apply(*clip, t);
    // A clip may hold a value for a while between keys, which looks like a still screen to a
    // loop that sleeps through one; while it runs on, it asks for its frames.
    const bool runsOn = clip->wrapMode != AnimationClip::WrapMode::ClampForever || time_ < len;
    // Neither a stopped clock nor a held last key changes the picture, so in those cases the loop
    // may sleep.
    if (dt > 0 && runsOn) Application::RequestFrame();
}

void Animation::Sample(const AnimationClip& clip, float t) {
    apply(clip, t);
}

// Looked up at every apply and not stored, so changes in the hierarchy are followed; a path that
// finds nothing skips its curve.
GameObject* Animation::target(const std::string& path) const {
    if (path.empty()) return gameObject();
    Transform* t = transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

void Animation::apply(const AnimationClip& clip, float t) {
    using P = AnimationClip::Property;
    for (const auto& curve : clip.curves) {
        GameObject* go = target(curve.path);
        if (!go) continue;
        float v = curve.Evaluate(t);
        Transform* tr = go->transform();
        switch (curve.property) {
            case P::PositionX:
            case P::PositionY:
            case P::PositionZ: {
                Vector3 p = tr->localPosition();
                (curve.property == P::PositionX   ? p.x
                 : curve.property == P::PositionY ? p.y
                                                  : p.z) = v;
                tr->setLocalPosition(p);
                break;
            }
            case P::ScaleX:
            case P::ScaleY:
            case P::ScaleZ: {
                Vector3 s = tr->localScale();
                (curve.property == P::ScaleX ? s.x : curve.property == P::ScaleY ? s.y : s.z) = v;
                tr->setLocalScale(s);
                break;
            }
            case P::RotationZ: {
                Vector3 e = tr->localEulerAngles();
                tr->setLocalEulerAngles({e.x, e.y, v});
                break;
            }
            case P::ColorR:
            case P::ColorG:
            case P::ColorB:
            case P::Alpha: {
                // A CanvasGroup takes the alpha instead of the object's own graphic, whose colour
                // is then left as it was.
                if (curve.property == P::Alpha)
                    if (auto* g = go->GetComponent<CanvasGroup>()) {
                        g->alpha = v;
                        break;
                    }
                Color* c = nullptr;
                if (auto* g = go->GetComponent<Graphic>())
                    c = &g->color;
                else if (auto* s = go->GetComponent<SpriteRenderer>())
                    c = &s->color;
                if (!c) break;
                (curve.property == P::ColorR   ? c->r
                 : curve.property == P::ColorG ? c->g
                 : curve.property == P::ColorB ? c->b
                                               : c->a) = v;
                break;
            }
            case P::Active:
                // A clip can hide its own object but not show it: 0.5 or more does nothing there,
                // while descendants are switched both ways.
                if (go != gameObject() || v < 0.5f) go->SetActive(v >= 0.5f);
                break;
        }
    }
}

}  // namespace engine
