#pragma once
// A panel of a picture grid that redraws its marks (the video-unlock sign, the price) from its
// own data. The grid refreshes all its panels at once after a purchase without knowing what
// kind of panel each is; the catalogue's picture panel is one.
namespace content {

class GridElement {
  public:
    virtual ~GridElement() = default;
    virtual void UpdateElement() = 0;
};

}  // namespace content
