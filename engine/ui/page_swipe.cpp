/*
 * Lays pages out as a strip of equal widths and slides the strip so that page_ comes into view.
 * The drag handlers move the content directly while dragging_ is set; the release picks a page
 * index and hands it to GoToPage. An animated turn only stores the index, and LateUpdate then
 * eases the content towards it frame by frame. Start collects the pages before it places them and
 * builds the dots, because both steps work from that list.
 */
#include "engine/ui/page_swipe.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"

namespace engine {

RectTransform* PageSwipe::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return RectTransform::Of(gameObject());
}

float PageSwipe::pageWidth() const {
    return view()->rect().width;
}

bool PageSwipe::moving() const {
    RectTransform* c = content.get();
    // The sum is the distance from the resting place of page_; the 0.5 tolerance matches the one
    // at which LateUpdate stops easing.
    return dragging_ || (c && std::abs(c->anchoredPosition().x + page_ * pageWidth()) > 0.5f);
}

void PageSwipe::RefreshContents() {
    pages_.clear();
    RectTransform* c = content.get();
    if (!c) return;
    for (Transform* ch : c->transform()->children()) {
        GameObject* go = ch->gameObject();
        if (go->activeSelf() && !go->destroyRequested()) pages_.emplace_back(RectTransform::Of(go));
    }
    // Keeps page_ valid when the list shrinks: on page 4 of 5 (the last), dropping to 3 pages
    // gives 2. An empty list gives 0, and onPageChanged is not raised here.
    page_ = std::clamp(page_, 0, std::max(0, pageCount() - 1));
}

void PageSwipe::UpdatePagePositions() {
    RectTransform* c = content.get();
    if (!c) return;
    float w = pageWidth();
    lastWidth_ = w;
    for (size_t i = 0; i < pages_.size(); ++i) {
        RectTransform* p = pages_[i].get();
        if (!p) continue;
        p->setAnchors({0, 0}, {0, 1});
        p->setPivot({0, 0.5f});
        p->setSizeDelta({w, 0});
        p->setAnchoredPosition({static_cast<float>(i) * w, 0});
    }
    c->setAnchors({0, 0}, {0, 1});
    c->setPivot({0, 0.5f});
    c->setSizeDelta({w * static_cast<float>(pages_.size()), 0});
    // Page i starts at i * w inside the content, so the content goes the opposite way: page 2 at
    // width 400 needs x = -800.
    c->setAnchoredPosition({-page_ * w, 0});
}

void PageSwipe::RebuildPagination() {
    for (auto& d : dots_)
        if (GameObject* g = d.get()) Destroy(g);
    dots_.clear();
    RectTransform* pg = pagination.get();
    if (!pg) return;
    int n = pageCount();
    float total = n * dotSize + std::max(0, n - 1) * dotSpacing;
    Ref<PageSwipe> self(this);
    for (int i = 0; i < n; ++i) {
        GameObject* dot = GameObject::Create("Dot" + std::to_string(i), pg->transform());
        auto* img = dot->AddComponent<Image>();
        img->sprite = dotSprite;
        auto* rt = RectTransform::Of(dot);
        rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt->setSizeDelta({dotSize, dotSize});
        // Centres the row on the pagination object: three dots of 16 with spacing 14 take 76, so
        // their centres lie at -30, 0 and 30.
        rt->setAnchoredPosition({-total / 2 + dotSize / 2 + i * (dotSize + dotSpacing), 0});
        auto* b = dot->AddComponent<Button>();
        b->transition = Selectable::Transition::None;
        // The listener goes through a Ref and tests it at each tap, so a dot does nothing once the
        // Ref yields null.
        b->onClick.AddPersistentListener([self, i] {
            if (PageSwipe* s = self.get()) s->GoToPage(i);
        });
        dots_.emplace_back(dot);
    }
    updateDots();
}

void PageSwipe::updateDots() {
    for (size_t i = 0; i < dots_.size(); ++i)
        if (GameObject* d = dots_[i].get())
            if (auto* img = d->GetComponent<Image>())
                img->color = static_cast<int>(i) == page_ ? activeDotColor : dotColor;
}

// Out-of-range indices are clamped, so NextPage on the last page stays there. The event is raised
// last and only on a real change, when page_ and the dots already show the new page.
void PageSwipe::GoToPage(int index, bool animate) {
    int n = pageCount();
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    bool changed = index != page_;
    page_ = index;
    if (!animate)
        if (RectTransform* c = content.get())
            c->setAnchoredPosition({-page_ * pageWidth(), c->anchoredPosition().y});
    updateDots();
    if (changed) onPageChanged.Invoke(page_);
}

void PageSwipe::Start() {
    RefreshContents();
    page_ = std::clamp(startPage, 0, std::max(0, pageCount() - 1));
    UpdatePagePositions();
    RebuildPagination();
}

void PageSwipe::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    float w = pageWidth();
    // A resized view (device turned, window resized) keeps the same page in view.
    if (std::abs(w - lastWidth_) > 0.01f) UpdatePagePositions();
    if (dragging_) return;
    float target = -page_ * w;
    Vector2 ap = c->anchoredPosition();
    float d = target - ap.x;
    if (std::abs(d) <= 0.5f) {
        if (d != 0) c->setAnchoredPosition({target, ap.y});
        return;
    }
    // Covers a share of the remaining distance: at snapSpeed 14 and a 0.05 s frame k is 0.7, so
    // 100 units shrink to 30. The cap at 1 keeps a long frame from overshooting.
    float k = std::min(1.f, snapSpeed * Time::unscaledDeltaTime);
    c->setAnchoredPosition({ap.x + d * k, ap.y});
}

void PageSwipe::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = 0;
}

void PageSwipe::OnBeginDrag(PointerEventData& e) {
    RectTransform* c = content.get();
    if (!c) return;
    // Pages only move sideways: a mostly vertical drag belongs to a list around them.
    Vector2 d = e.position - e.pressPosition;
    // Once a parent accepts the drag, dragging_ stays false and the later drag calls return early.
    // If none accepts it, the swipe goes on here even when mostly vertical.
    if (std::abs(d.y) > std::abs(d.x) && ExecuteEvents::PassDragToParent(transform(), e)) return;
    dragging_ = true;
    dragStartX_ = c->anchoredPosition().x;
    lastX_ = dragStartX_;
    // Measured in the view's space rather than the content's, because the content moves under the
    // pointer during the drag.
    pointerStart_ = view()->ScreenToLocal(e.position);
}

void PageSwipe::OnDrag(PointerEventData& e) {
    RectTransform* c = content.get();
    if (!dragging_ || !c) return;
    float dx = view()->ScreenToLocal(e.position).x - pointerStart_.x;
    float x = dragStartX_ + dx;
    // Past the first or last page the content follows at half speed.
    float minX = -(std::max(0, pageCount() - 1)) * pageWidth();
    if (x > 0) x *= 0.5f;
    // With three pages of 400, minX is -800, so a raw x of -900 becomes -850.
    if (x < minX) x = minX + (x - minX) * 0.5f;
    float dt = Time::unscaledDeltaTime;
    // Blends in the newest speed by dt * 10, so a 0.02 s frame counts for 20% and one jerky frame
    // can't decide a flick. A zero dt is skipped because it is the divisor.
    if (dt > 0) velocity_ = velocity_ + ((x - lastX_) / dt - velocity_) * std::min(1.f, dt * 10);
    lastX_ = x;
    c->setAnchoredPosition({x, c->anchoredPosition().y});
}

void PageSwipe::OnEndDrag(PointerEventData&) {
    RectTransform* c = content.get();
    if (!dragging_ || !c) return;
    dragging_ = false;
    float moved = c->anchoredPosition().x - dragStartX_;
    float w = pageWidth();
    int next = page_;
    // At width 400 and threshold 0.2, moving more than 80 to the left turns forward. Distance or
    // speed alone is enough, and the forward test comes first when the two disagree.
    if (moved < -swipeThreshold * w || velocity_ < -flickVelocity)
        next = page_ + 1;
    else if (moved > swipeThreshold * w || velocity_ > flickVelocity)
        next = page_ - 1;
    GoToPage(next);
}

}  // namespace engine
