#pragma once
// The menu's banner page: banners of our own (the game's web page, a rating, a mail to the
// makers, and the guide to playing one's own photos), each opening its address through the URL
// opener. One banner is highlighted at a time; a tap on another highlights it. Phones and tablets
// get their own arrangement (MainBannersController).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "shell/rating_prompt.h"

namespace engine {
class GameObject;
class RectTransform;
class Sprite;
class Texture2D;
class Transform;
}  // namespace engine

namespace scenes {

inline constexpr const char* kBannerPageName = "Banners";

// The banner list a scene carries, and the banners it builds from it when created.
class AppBanners : public engine::Component {
  public:
    struct BannersSprites {
        std::shared_ptr<engine::Sprite> sprite;      // background
        std::shared_ptr<engine::Texture2D> texture;  // the picture
        std::shared_ptr<engine::Sprite> button;      // the button's image
        engine::Color textColor = engine::Color::white();
        std::string url;         // the address on other platforms
        std::string urlAndroid;  // the address the button opens
        std::string nameText;
        std::string nameHeadline;
    };
    using Template = engine::GameObject* (*)(engine::Transform* parent);

    std::vector<BannersSprites> _sprites;
    Template panel = nullptr;
    Template pruna = nullptr;
    std::string prunaUrl, prunaUrlAndroid;
    engine::Ref<engine::Transform> content;
    engine::Ref<engine::RectTransform> canvas;

    // Builds the banners now (the scene fills the fields first, then calls it once).
    void Build();
};

// Shows `tablet` on a tablet and `phone` otherwise, when created.
class MainBannersController : public engine::Component {
  public:
    engine::Ref<engine::GameObject> tablet, phone;
    void Apply();
};

// The banner list of our own, in order, and the extra banner's address.
std::vector<AppBanners::BannersSprites> OwnBanners();
// Each address is a setting (shell::LinkAddress), the rating's is the store page's.
inline constexpr shell::LinkSetting kBannerWebLink{"BannerWebUrl", "https://tessellar.example/"};
inline constexpr shell::LinkSetting kBannerMailLink{"BannerMailUrl",
                                                    "mailto:hello@tessellar.example"};
inline constexpr shell::LinkSetting kBannerGuideLink{"BannerGuideUrl",
                                                     "https://tessellar.example/guide/own-photos"};

void MakeBannerPage(engine::GameObject* page);
void AddBannerPage();

}  // namespace scenes
