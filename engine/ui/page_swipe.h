#pragma once
// Pages side by side, one viewport wide each; a swipe turns to the next or previous page, and
// a row of dots shows which page is in view (a tap on a dot turns to its page).
//
// A release turns the page when the drag covered swipeThreshold of the page width or was a
// flick faster than flickVelocity; otherwise the page in view springs back. Pages are the
// content's active children. After pages were added or removed, RefreshContents(),
// UpdatePagePositions() and RebuildPagination() (in this order) bring everything in step.
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/sprite.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class PageSwipe : public Component,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler {
  public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;        // this object when not set
    Ref<RectTransform> pagination;      // where the dots go; none: no dots
    std::shared_ptr<Sprite> dotSprite;  // null: square dots
    float dotSize = 16;
    float dotSpacing = 14;
    Color dotColor{1, 1, 1, 0.35f};
    Color activeDotColor{1, 1, 1, 1};
    float swipeThreshold = 0.2f;
    float flickVelocity = 800;
    float snapSpeed = 14;
    int startPage = 0;
    Event<int> onPageChanged;

    int currentPage() const { return page_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    bool moving() const;
    const std::vector<Ref<RectTransform>>& pages() const { return pages_; }

    void RefreshContents();
    void UpdatePagePositions();
    void RebuildPagination();
    void GoToPage(int index, bool animate = true);
    void NextPage() { GoToPage(page_ + 1); }
    void PreviousPage() { GoToPage(page_ - 1); }

    void Start() override;
    void LateUpdate() override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

  private:
    RectTransform* view() const;
    float pageWidth() const;
    void updateDots();

    std::vector<Ref<RectTransform>> pages_;
    std::vector<Ref<GameObject>> dots_;
    int page_ = 0;
    bool dragging_ = false;
    float dragStartX_ = 0;
    Vector2 pointerStart_;
    float velocity_ = 0;
    float lastX_ = 0;
    float lastWidth_ = -1;
};

}  // namespace engine
