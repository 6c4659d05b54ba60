/*
 * Builds the menu's banner page in two arrangements, two columns for phones and four for tablets,
 * and activates the one that suits the device. For each arrangement BannerLayout gives an
 * AppBanners its list and templates, and Build turns them into numbered child objects. BannerGrid
 * then places those children by number and scales the grid to its area. An AdsBannerManager shares
 * the same grid object, so a tap on a banner reaches it by that banner's index. Fields must be
 * filled before Build runs, and the dots are made after it because they are counted from its
 * children.
 */
#include "scenes/banner_page.h"

#include <algorithm>
#include <cmath>

#include "content/banners.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/great_screen_manager.h"
#include "scenes/menu_art.h"
#include "scenes/menu_scene.h"
#include "scenes/scene_kit.h"
#include "services/url_opener.h"
#include "shell/language_parser.h"
#include "shell/localization.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;

namespace {

// A banner is built at this size and scaled to its cell, so its words keep their proportions.
constexpr float kBannerW = 520, kBannerH = 340, kGap = 28;

// The banner's rounded corners: a gradient picture under a mask is more than a builder needs,
// so the corners are cut in the picture itself.
std::shared_ptr<engine::Sprite> RoundedGradient(Color from, Color to) {
    constexpr int w = 208, h = 120;
    constexpr float r = 22;
    return DrawnSprite(w, h, [=](float u, float v) {
        // Pixel centres: u from 0 to 1 gives x from 0.5 to 207.5.
        const float x = u * (w - 1) + 0.5f, y = v * (h - 1) + 0.5f;
        // The nearest point of the rectangle lying 22 pixels inside the border. For a pixel within
        // that rectangle it is the pixel itself, so the distance below is 0.
        const float cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
        // Opaque up to a distance of 21.5 and clear from 22.5, with a one pixel ramp between for a
        // smooth edge. The middle of a side is 21.5 away and stays opaque; the corner pixel is
        // about 30.4 away and vanishes.
        const float a = std::clamp(r + 0.5f - std::hypot(x - cx, y - cy), 0.f, 1.f);
        // The weights add up to 1, so the blend runs from `from` at u = 0, v = 1 to `to` at u = 1,
        // v = 0, changing faster across than down.
        const float t = std::clamp(0.65f * u + 0.35f * (1 - v), 0.f, 1.f);
        return Color(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                     from.b + (to.b - from.b) * t, a);
    });
}

// The template of one banner, with the children AppBanners fills.
GameObject* BannerPanel(engine::Transform* parent) {
    // The child names below are the paths that Build and GuidePanel look up. Build passes over a
    // part it cannot find, but GuidePanel uses what it finds without a check, so a rename must be
    // made in all three.
    GameObject* b = GameObject::Create("Banner", parent);
    Centred(b, {0, 0}, {kBannerW, kBannerH});
    GameObject* ground = Node("Background", b);
    Fill(ground);
    ground->AddComponent<engine::Image>();
    GameObject* art = Node("GameObject", b);
    At(art, {0, 1}, {0, 1}, {24, -20}, {130, 130});
    GameObject* raw = Node("RawImage", art);
    Fill(raw);
    raw->AddComponent<engine::RawImage>()->raycastTarget = false;
    // The left inset of 172 clears the art, which ends at 24 + 130 = 154.
    Label(b, "", {.size = 34, .align = engine::TextAnchor::MiddleLeft, .style = kBold},
          Anchors{{0, 1}, {1, 1}, {172, -150}, {-24, -20}}, "Headline");
    // The bottom inset of 96 clears the button, whose top is at 22 + 66 = 88.
    Label(b, "", {.size = 26, .align = engine::TextAnchor::UpperLeft},
          Anchors{{0, 0}, {1, 1}, {24, 96}, {-24, -160}}, "Text");
    engine::Button* open =
        MakeButton("Button", b, shell::Say("Banner.Open"), Color(1, 1, 1, 0.22f),
                   {.size = 30, .color = Color::white(), .style = kBold}, Rounded(32));
    At(open->gameObject(), {1, 0}, {1, 0}, {-24, 22}, {190, 66});
    // The banner itself highlights; only its button leaves the game.
    b->AddComponent<engine::Button>()->targetGraphic = ground->GetComponent<engine::Image>();
    return b;
}

// The extra banner that Build appends after the list. It brings its own ground, icon and text
// keys, so Build adds just its number and its link.
GameObject* GuidePanel(engine::Transform* parent) {
    GameObject* b = BannerPanel(parent);
    b->transform()->Find("Background")->gameObject()->GetComponent<engine::Image>()->sprite =
        RoundedGradient({0.16f, 0.44f, 0.36f, 1}, {0.08f, 0.24f, 0.3f, 1});
    b->transform()
        ->Find("GameObject/RawImage")
        ->gameObject()
        ->GetComponent<engine::RawImage>()
        ->texture = MenuIconSprite(MenuIcon::Import, 150)->texture();
    for (const char* part : {"Headline", "Text"}) {
        auto* t = b->transform()->Find(part)->gameObject();
        auto* l = t->AddComponent<shell::Localization>();
        l->name = std::string(part) == "Headline" ? "Banner.GuideHeadline" : "Banner.GuideText";
    }
    return b;
}

// Does nothing for a null object or one without a Button. The address is copied into the listener,
// which outlives the caller's string.
void Opens(GameObject* button, std::string url) {
    if (auto* b = button ? button->GetComponent<engine::Button>() : nullptr)
        b->onClick.AddPersistentListener([url] { services::UrlOpener::Current().Open(url); });
}

void Tint(GameObject* go, Color c) {
    if (auto* t = go ? go->GetComponent<engine::Text>() : nullptr) t->color = c;
}

// Places the banners of its object in `columns` by their names ("0", "1", ...: the highlighted one
// moves last to be drawn in front, so its place cannot come from the child order), and scales
// the whole arrangement to the largest that fits the parent.
class BannerGrid : public engine::Component {
  public:
    int columns = 2;
    // Runs every frame, so a highlight that reorders the children or a resized parent is followed
    // without any call from outside.
    void LateUpdate() override {
        engine::Transform* t = transform();
        engine::Transform* parent = t->parent();
        const int n = t->childCount();
        // Without children the column count would be 0 and the row count would divide by it.
        if (n == 0 || !parent) return;
        // Fewer banners than columns narrow the grid, so they are centred instead of leaving empty
        // places at the right.
        const int cols = std::min(columns, n);
        // Rounded up: 4 banners in 2 columns need 2 rows, and so do 3.
        const int rows = (n + cols - 1) / cols;
        // The gap after the last banner is taken off again: 2 columns give 2 * 548 - 28 = 1068,
        // and 2 rows give 2 * 368 - 28 = 708.
        const float w = static_cast<float>(cols) * (kBannerW + kGap) - kGap;
        const float h = static_cast<float>(rows) * (kBannerH + kGap) - kGap;
        for (int i = 0; i < n; ++i) {
            GameObject* c = t->GetChild(i)->gameObject();
            const int k = NumberOf(c->name(), i);
            // Positions are measured from the grid's centre to the banner's. In a 2 by 2 grid
            // banner 3 lands at x = -534 + 260 + 548 = 274 and y = 354 - 170 - 368 = -184.
            const float x =
                -w / 2 + kBannerW / 2 + static_cast<float>(k % cols) * (kBannerW + kGap);
            const float y = h / 2 - kBannerH / 2 - static_cast<float>(k / cols) * (kBannerH + kGap);
            RectTransform::Of(c)->setAnchoredPosition({x, y});
        }
        const engine::Rect area = RectTransform::Of(parent->gameObject())->rect();
        // An area without size, as before its first layout, would give a zero or negative scale;
        // the last scale is kept instead.
        if (area.width <= 0 || area.height <= 0) return;
        // The tighter side decides, and growth stops at 1.3. A 1000 by 800 area around a 1068 by
        // 708 grid gives min(0.94, 1.13, 1.3), so 0.94.
        const float s = std::min({area.width / w, area.height / h, 1.3f});
        t->setLocalScale({s, s, 1});
    }

  private:
    // Reads a name of one to three digits, short enough that the sum cannot overflow: "12" gives
    // 12. For an empty, longer or non-numeric name the child's index stands in.
    static int NumberOf(const std::string& name, int fallback) {
        if (name.empty() || name.size() > 3) return fallback;
        int v = 0;
        for (char ch : name) {
            if (ch < '0' || ch > '9') return fallback;
            v = v * 10 + (ch - '0');
        }
        return v;
    }
};

}  // namespace

// ---- AppBanners ----

void AppBanners::Build() {
    // Needs `content` and `panel` set and does nothing without them. It only adds banners,
    // numbered from 0 at each call, so a second call on the same content would repeat the numbers
    // the grid places by.
    engine::Transform* into = content.get();
    if (!into || !panel) return;
    int number = 0;
    for (const BannersSprites& s : _sprites) {
        GameObject* b = panel(into);
        b->setName(std::to_string(number++));
        if (engine::Transform* g = b->transform()->Find("Background"))
            if (auto* i = g->gameObject()->GetComponent<engine::Image>()) i->sprite = s.sprite;
        if (engine::Transform* r = b->transform()->Find("GameObject/RawImage"))
            if (auto* raw = r->gameObject()->GetComponent<engine::RawImage>())
                raw->texture = s.texture;
        engine::Transform* button = b->transform()->Find("Button");
        // Without a button picture the template's own rounded one stays; OwnBanners sets none.
        if (button && s.button)
            if (auto* i = button->gameObject()->GetComponent<engine::Image>()) i->sprite = s.button;
        for (const char* part : {"Headline", "Text", "Button/Text"})
            if (engine::Transform* t = b->transform()->Find(part))
                Tint(t->gameObject(), s.textColor);
        if (button) Opens(button->gameObject(), s.urlAndroid);
        const std::pair<const char*, const std::string*> texts[] = {{"Headline", &s.nameHeadline},
                                                                    {"Text", &s.nameText}};
        for (const auto& [part, key] : texts)
            if (engine::Transform* t = b->transform()->Find(part))
                t->gameObject()->AddComponent<shell::Localization>()->name = *key;
    }
    // The extra banner is optional and takes the next free number, so it is placed after the list:
    // three listed banners are 0 to 2 and this one is 3.
    if (pruna) {
        GameObject* extra = pruna(into);
        extra->setName(std::to_string(number));
        if (engine::Transform* button = extra->transform()->Find("Button"))
            Opens(button->gameObject(), prunaUrlAndroid);
    }
}

}  // namespace scenes

namespace scenes {

// ---- MainBannersController ----

void MainBannersController::Apply() {
    // One test drives both layouts in opposite directions, so with both present exactly one is
    // active.
    const bool isTablet = gameplay::GreatScreenManager::GetDeviceType() == 1;
    if (GameObject* t = tablet.get()) t->SetActive(isTablet);
    if (GameObject* p = phone.get()) p->SetActive(!isTablet);
}

// ---- our banners ----

std::vector<AppBanners::BannersSprites> OwnBanners() {
    struct Own {
        Color from, to;
        MenuIcon icon;
        std::string url;
        const char* headline;
        const char* text;
    };
    // The order here is the order of the numbers, and so of the places in the grid and of the
    // dots.
    const Own own[] = {
        {{0.2f, 0.32f, 0.62f, 1},
         {0.1f, 0.15f, 0.34f, 1},
         MenuIcon::Play,
         shell::LinkAddress(kBannerWebLink),
         "Banner.WebHeadline",
         "Banner.WebText"},
        {{0.86f, 0.45f, 0.16f, 1},
         {0.56f, 0.2f, 0.2f, 1},
         MenuIcon::Gifts,
         shell::LinkAddress(shell::kStoreUrl),
         "Banner.RateHeadline",
         "Banner.RateText"},
        {{0.46f, 0.26f, 0.6f, 1},
         {0.22f, 0.13f, 0.36f, 1},
         MenuIcon::MyPuzzles,
         shell::LinkAddress(kBannerMailLink),
         "Banner.MailHeadline",
         "Banner.MailText"},
    };
    std::vector<AppBanners::BannersSprites> list;
    for (const Own& o : own) {
        AppBanners::BannersSprites b;
        b.sprite = RoundedGradient(o.from, o.to);
        b.texture = MenuIconSprite(o.icon, 150)->texture();
        b.textColor = Color::white();
        b.url = b.urlAndroid = o.url;
        b.nameHeadline = o.headline;
        b.nameText = o.text;
        list.push_back(std::move(b));
    }
    return list;
}

namespace {

// One arrangement of the banners: the grid, its highlight and the dots that say which is up.
GameObject* BannerLayout(GameObject* page, const std::string& name, int columns) {
    GameObject* layout = Node(name, page);
    Fill(layout);
    GameObject* area = Node("Area", layout);
    // Leaves 70 units at the bottom for the dots; the grid scales itself to what remains.
    Span(area, {0, 0}, {1, 1}, {0, 70}, {0, 0});
    GameObject* grid = Node("content", area);
    Centred(grid, {0, 0}, {kBannerW, kBannerH});
    grid->AddComponent<BannerGrid>()->columns = columns;

    auto* banners = layout->AddComponent<AppBanners>();
    banners->_sprites = OwnBanners();
    banners->panel = &BannerPanel;
    banners->pruna = &GuidePanel;
    banners->prunaUrl = banners->prunaUrlAndroid = shell::LinkAddress(kBannerGuideLink);
    banners->content = grid->transform();
    banners->canvas = RectTransform::Of(page);
    banners->Build();

    auto* manager = layout->AddComponent<content::AdsBannerManager>();
    manager->content = grid->transform();
    GameObject* dots = Node("Dots", layout);
    // Counted after Build, so the extra banner is included: 3 + 1 = 4 dots in a strip 160 wide,
    // centred at 20, 60, 100 and 140.
    const int n = grid->transform()->childCount();
    At(dots, {0.5f, 0}, {0.5f, 0}, {0, 24}, {static_cast<float>(n) * 40.f, 24});
    const shell::ThemeColors soft = shell::PaletteColors(shell::ThemeRole::SoftInk);
    const shell::ThemeColors accent = shell::PaletteColors(shell::ThemeRole::Accent);
    for (int k = 0; k < n; ++k) {
        GameObject* dot = Node("Dot" + std::to_string(k), dots);
        At(dot, {0, 0.5f}, {0.5f, 0.5f}, {20.f + 40.f * static_cast<float>(k), 0}, {16, 16});
        Paint(dot, soft.dark, Rounded(8));
        GameObject* on = Node("On", dot);
        Centred(on, {0, 0}, {24, 24});
        Paint(on, accent.dark, Rounded(12));
        manager->scripts.emplace_back(on);
        // Right after Build child k is still banner k. The index is fixed in the listener now,
        // because a highlighted banner later moves to the end of the children.
        Ref<content::AdsBannerManager> m(manager);
        if (auto* b = grid->transform()->GetChild(k)->gameObject()->GetComponent<engine::Button>())
            b->onClick.AddPersistentListener([m, k] {
                if (content::AdsBannerManager* x = m.get()) x->Click(k);
            });
    }
    return layout;
}

}  // namespace

// Both arrangements are built in full, each with its own banners and manager, so Apply only has to
// switch objects on and off. It comes last because it needs both.
void MakeBannerPage(GameObject* page) {
    auto* controller = page->AddComponent<MainBannersController>();
    controller->phone = BannerLayout(page, "Phone", 2);
    controller->tablet = BannerLayout(page, "Tablet", 4);
    controller->Apply();
}

void AddBannerPage() {
    AddMenuPage(kBannerPageName, &MakeBannerPage);
}

}  // namespace scenes
