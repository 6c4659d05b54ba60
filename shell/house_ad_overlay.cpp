/*
 * Follows services::HouseAd::Showing() by polling: Update compares it with shown_, and on a change
 * tears down the old canvas and builds one for the new ad. build fills tiles_ and homes_ in step,
 * so one index names the same tile in both, and Update moves the tiles along TilePosition by
 * elapsed_. Closing goes through the ad: the button asks it to close, and the canvas goes once
 * Showing() no longer returns it.
 */
#include "shell/house_ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "services/house_ads.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace shell {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

constexpr float kBoardWidth = 900;
constexpr float kBoardMaxHeight = 1100;

// The ad is drawn in the player's look, read when it opens: it covers the whole screen, so a
// dark sheet over a light game reads as a fault.
struct Look {
    engine::Color ground, ink, soft, button, buttonInk;
};

// Each role has a dark and a light colour, and IsDark() picks the side for the whole set. build
// reads it once, so a theme change shows from the next ad built.
Look CurrentLook() {
    const bool dark = ThemeAnimationProperties::IsDark();
    auto pick = [dark](ThemeRole role) {
        const ThemeColors c = PaletteColors(role);
        return dark ? c.dark : c.light;
    };
    Look look{pick(ThemeRole::Ground), pick(ThemeRole::Ink), pick(ThemeRole::SoftInk),
              pick(ThemeRole::Accent), pick(ThemeRole::OnAccent)};
    // Opaque: the screen below must not ghost through the ad's name and countdown.
    look.ground.a = 1;
    return look;
}

// Returns the Text still without words for the caller to fill. y is measured from the parent's
// centre, upwards. With raycastTarget off, the label on the close button does not take the press
// meant for the button.
engine::Text* Label(GameObject* parent, const char* name, float y, int size, bool bold,
                    engine::Color color) {
    GameObject* go = GameObject::Create(name, parent->transform());
    RectTransform* rt = RectTransform::Of(go);
    rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->setSizeDelta({1000, 160});
    rt->setAnchoredPosition({0, y});
    auto* t = go->AddComponent<engine::Text>();
    t->fontSize = size;
    t->fontStyle = bold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

}  // namespace

void SayVideoUnavailable() {
    DialogDef d;
    d.title = DialogText::Key("Video.UnavailableTitle");
    d.message = DialogText::Key("Video.Unavailable");
    ShowDialog(std::move(d));
}

// Returns the overlay that is already there, since a second one would draw the same ad twice.
HouseAdOverlay* HouseAdOverlay::Install() {
    if (auto* existing = GameObject::FindObjectOfType<HouseAdOverlay>(true)) return existing;
    GameObject* go = GameObject::Create("HouseAdOverlay");
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<HouseAdOverlay>();
}

Vector2 HouseAdOverlay::TilePosition(int i, int cols, int rows, float t, float seconds,
                                     Vector2 home) {
    // At least 1, so an empty grid does not divide by zero below.
    const int n = std::max(1, cols * rows);
    // Tiles set off one after another over the first half and each flies for half the time,
    // so the last lands exactly when the animation ends.
    const float fly = seconds / 2;
    // With 4 tiles and 4 seconds, fly is 2: the tiles set off at 0, 0.5, 1 and 1.5, and the last
    // is home at 3.5.
    const float start = fly * static_cast<float>(i) / static_cast<float>(n);
    // The clamp holds a tile at its starting point before its turn and at home after landing. A
    // duration of zero or less puts it home at once.
    const float k = fly > 0 ? std::clamp((t - start) / fly, 0.f, 1.f) : 1.f;
    // Fast at first, then slowing into place: halfway through its flight (k = 0.5) a tile has
    // covered 0.875 of the way.
    const float ease = 1 - (1 - k) * (1 - k) * (1 - k);
    const float angle = 2.39996f * static_cast<float>(i);  // golden angle: spread all round
    // A radius of 1500 lies outside the 1080 by 1920 reference screen, whose corners are about
    // 1101 from the centre.
    const Vector2 from{std::cos(angle) * 1500, std::sin(angle) * 1500};
    return {from.x + (home.x - from.x) * ease, from.y + (home.y - from.y) * ease};
}

// The tiles and the countdown are children of root_ and go with it, so the raw pointers to them
// are dropped in the same step. Calling this with nothing built is harmless.
void HouseAdOverlay::clear() {
    if (root_) engine::Destroy(root_);
    root_ = nullptr;
    tiles_.clear();
    homes_.clear();
    countdown_ = nullptr;
    shown_ = nullptr;
}

void HouseAdOverlay::build(services::HouseAd& ad) {
    shown_ = &ad;
    // Starts the flight from the beginning for each new ad.
    elapsed_ = 0;
    const services::HouseCreative& c = ad.creative();
    root_ = GameObject::Create("HouseAd", transform());
    auto* canvas = root_->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    canvas->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0.5f;

    GameObject* dim = GameObject::Create("Dim", root_->transform());
    RectTransform::Of(dim)->Stretch();
    const Look look = CurrentLook();
    dim->AddComponent<engine::Image>()->color = look.ground;

    // Without a usable cover the board stays a 900 by 900 square.
    float w = kBoardWidth;
    float h = kBoardWidth;
    if (const auto& cover = ad.cover(); cover && cover->width() > 0)
        h = w * static_cast<float>(cover->height()) / static_cast<float>(cover->width());
    // Both sides shrink by the same factor to keep the cover's proportions: a 600 by 800 cover
    // gives 900 by 1200 at first, then 825 by 1100.
    if (h > kBoardMaxHeight) {
        w *= kBoardMaxHeight / h;
        h = kBoardMaxHeight;
    }
    GameObject* board = GameObject::Create("Board", root_->transform());
    RectTransform* brt = RectTransform::Of(board);
    brt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    brt->setSizeDelta({w, h});
    const float tw = w / static_cast<float>(c.cols), th = h / static_cast<float>(c.rows);
    // In reading order; texture rows count from the bottom.
    for (int fromTop = 0; fromTop < c.rows; ++fromTop)
        for (int col = 0; col < c.cols; ++col) {
            const int r = c.rows - 1 - fromTop;
            GameObject* go = GameObject::Create("Tile", board->transform());
            RectTransform* rt = RectTransform::Of(go);
            rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            // A hair of gap lets the cuts show until the picture is whole.
            rt->setSizeDelta({tw - 4, th - 4});
            auto* img = go->AddComponent<engine::RawImage>();
            img->texture = ad.cover();
            img->raycastTarget = false;
            // Each tile shows its own cell of the cover as fractions of the texture: with 3 rows
            // the top one has r = 2 and starts at 2/3 of the height.
            img->uvRect = engine::Rect(static_cast<float>(col) / c.cols,
                                       static_cast<float>(r) / c.rows, 1.f / c.cols, 1.f / c.rows);
            // The centre of the cell, measured from the board's centre: on a 900 by 900 board of 3
            // by 3 the first tile's home is (-300, 300).
            homes_.push_back({-w / 2 + (col + 0.5f) * tw, h / 2 - (fromTop + 0.5f) * th});
            tiles_.push_back(img);
        }

    // Even beside the tallest board, 1100, the two labels sit at 660 and -660, within the 960 half
    // height of the reference canvas.
    Label(root_, "Name", h / 2 + 110, 64, true, look.ink)->text = c.name;
    countdown_ = Label(root_, "Countdown", -h / 2 - 110, 44, false, look.soft);

    GameObject* close = GameObject::Create("Close", root_->transform());
    RectTransform* crt = RectTransform::Of(close);
    crt->setAnchors({1, 1}, {1, 1});
    // Pivot and anchors share the top right corner, so the offset below is the gap from the
    // screen's corner to the button's: 40 across and 60 down.
    crt->setPivot({1, 1});
    crt->setSizeDelta({260, 110});
    crt->setAnchoredPosition({-40, -60});
    close->AddComponent<engine::Image>()->color = look.button;
    auto* button = close->AddComponent<engine::Button>();
    engine::Text* label = Label(close, "Text", 0, 42, true, look.buttonInk);
    // Replaces the fixed 1000 by 160 box from Label with the button's own area.
    RectTransform::Of(label->gameObject())->Stretch();
    label->text = Say("Close");
    // Looks the ad up at the moment of the press, so the listener holds no pointer that could
    // outlive the ad.
    button->onClick.AddListener([] {
        if (services::HouseAd* showing = services::HouseAd::Showing()) showing->Close();
    });
}

void HouseAdOverlay::Update() {
    services::HouseAd* ad = services::HouseAd::Showing();
    // clear must run before build, which overwrites root_ and appends to tiles_ and homes_.
    if (ad != shown_) {
        clear();
        if (ad) build(*ad);
    }
    if (!ad) return;
    // The ad's own clock, pumped by its manager, decides the pay-out; this one only animates.
    elapsed_ += engine::Time::unscaledDeltaTime;
    const services::HouseCreative& c = ad->creative();
    for (size_t i = 0; i < tiles_.size(); ++i)
        RectTransform::Of(tiles_[i]->gameObject())
            ->setAnchoredPosition(TilePosition(static_cast<int>(i), c.cols, c.rows, elapsed_,
                                               static_cast<float>(c.seconds), homes_[i]));
    if (countdown_) {
        // The seconds go in where the wording has "%d"; a text without that mark is shown as it
        // stands.
        std::string words = ad->rewardReady() ? Say("AdRewardReady") : Say("AdRewardIn");
        if (const size_t at = words.find("%d"); at != std::string::npos)
            words.replace(at, 2, std::to_string(ad->secondsLeft()));
        countdown_->text = words;
    }
}

}  // namespace shell
