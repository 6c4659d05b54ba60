#include "scenes/splash_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "scenes/scene_kit.h"
#include "scenes/start_scene.h"
#include "shell/language_parser.h"
#include "shell/scene_transition.h"
#include "shell/splash.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace scenes {

namespace {

using engine::Color;
using engine::GameObject;

// ---- the logo: five tiles on a 3 x 3 grid (y down), a T of three across and two below ----

struct Tile {
    int col, row;
    Color color;
};
const std::array<Tile, 5> kTiles{{
    {0, 0, {0.96f, 0.64f, 0.23f, 1}},
    {1, 0, {1.00f, 0.78f, 0.35f, 1}},
    {2, 0, {0.93f, 0.54f, 0.18f, 1}},
    {1, 1, {0.98f, 0.70f, 0.28f, 1}},
    {1, 2, {0.90f, 0.47f, 0.16f, 1}},
}};

// A knob joins two tiles: a round head on a short neck, owned by one tile and reaching into
// the other, as a jigsaw piece's tab does. The alternating directions make the tiles lock.
struct Knob {
    int owner;     // index into kTiles
    float cx, cy;  // the point of the shared edge the knob sits on
    float dx, dy;  // the direction it reaches into the neighbour
};
const std::array<Knob, 4> kKnobs{{
    {0, 1.0f, 0.5f, 1, 0},   // left tile into the middle one
    {2, 2.0f, 0.5f, -1, 0},  // right tile into the middle one
    {1, 1.5f, 1.0f, 0, 1},   // the middle of the bar into the stem
    {4, 1.5f, 2.0f, 0, -1},  // the foot into the stem
}};
constexpr float kHeadRadius = 0.15f, kHeadReach = 0.2f, kNeckHalf = 0.075f, kCorner = 0.12f;

// Which tile covers grid point (x, y), -1 for none.
int OwnerAt(float x, float y) {
    for (const Knob& k : kKnobs) {
        const float hx = k.cx + k.dx * kHeadReach, hy = k.cy + k.dy * kHeadReach;
        if ((x - hx) * (x - hx) + (y - hy) * (y - hy) <= kHeadRadius * kHeadRadius) return k.owner;
        // The neck: from the edge to the head, across the knob's direction.
        const float along = (x - k.cx) * k.dx + (y - k.cy) * k.dy;
        const float across = std::abs((x - k.cx) * k.dy - (y - k.cy) * k.dx);
        if (along >= -0.01f && along <= kHeadReach && across <= kNeckHalf) return k.owner;
    }
    for (size_t i = 0; i < kTiles.size(); ++i) {
        const float lx = x - static_cast<float>(kTiles[i].col);
        const float ly = y - static_cast<float>(kTiles[i].row);
        if (lx < 0 || ly < 0 || lx >= 1 || ly >= 1) continue;
        // Rounded corners, so each tile reads as a piece of its own.
        const float qx = std::max(std::abs(lx - 0.5f) - (0.5f - kCorner), 0.f);
        const float qy = std::max(std::abs(ly - 0.5f) - (0.5f - kCorner), 0.f);
        if (qx * qx + qy * qy > kCorner * kCorner) return -1;
        return static_cast<int>(i);
    }
    return -1;
}

// The colour of one sample: the tile's colour lit from the top, a thin gap where two tiles
// meet.
Color SampleAt(float x, float y) {
    const int owner = OwnerAt(x, y);
    if (owner < 0) return {0, 0, 0, 0};
    constexpr float kGap = 0.022f;
    const float offsets[4][2] = {{kGap, 0}, {-kGap, 0}, {0, kGap}, {0, -kGap}};
    for (const auto& o : offsets) {
        const int other = OwnerAt(x + o[0], y + o[1]);
        if (other >= 0 && other != owner) return {0, 0, 0, 0};
    }
    const Tile& t = kTiles[static_cast<size_t>(owner)];
    const float ly = std::clamp(y - static_cast<float>(t.row), 0.f, 1.f);
    const float light = 1.08f - 0.16f * ly;
    return {std::min(1.f, t.color.r * light), std::min(1.f, t.color.g * light),
            std::min(1.f, t.color.b * light), 1};
}

// Keeps a graphic's alpha with another's, so the name fades with the splash picture.
class FollowAlpha : public engine::Component {
  public:
    engine::Ref<engine::Graphic> leader;

    void LateUpdate() override {
        auto* self = GetComponent<engine::Graphic>();
        if (!self || !leader) return;
        self->color.a = leader->color.a;
    }
};

}  // namespace

std::shared_ptr<engine::Sprite> TessellarLogo(int side) {
    side = std::max(side, 8);
    const float margin = 0.06f;  // grid units of air round the T, for the antialiased edge
    const float span = 3 + 2 * margin;
    const float step = span / static_cast<float>(side);
    // Four samples a pixel smooth the round edges.
    return DrawnSprite(side, side, [&](float u, float v) {
        const float px = u * static_cast<float>(side - 1),
                    py = (1 - v) * static_cast<float>(side - 1);
        float r = 0, g = 0, b = 0, a = 0;
        for (int sy = 0; sy < 2; ++sy)
            for (int sx = 0; sx < 2; ++sx) {
                const float gx = (px + 0.25f + 0.5f * static_cast<float>(sx)) * step - margin;
                const float gy = (py + 0.25f + 0.5f * static_cast<float>(sy)) * step - margin;
                const Color c = SampleAt(gx, gy);
                r += c.r * c.a;
                g += c.g * c.a;
                b += c.b * c.a;
                a += c.a;
            }
        if (a <= 0) return Color(0, 0, 0, 0);
        return Color(r / a, g / a, b / a, a / 4);
    });
}

GameObject* AddLogoWithName(GameObject* parent, float y, float side) {
    GameObject* logo = Node("Logo", parent);
    Centred(logo, {0, y + side * 0.18f}, {side, side});
    auto* picture = logo->AddComponent<engine::Image>();
    picture->sprite = TessellarLogo(std::clamp(static_cast<int>(side), 64, 640));
    picture->raycastTarget = false;
    engine::Text* name = Label(parent, shell::Say("AppName"),
                               {.size = static_cast<int>(side * 0.24f), .style = kBold},
                               {0, y - side * 0.5f}, {side * 2.2f, side * 0.36f}, "Name");
    Themed(name, shell::ThemeRole::Ink);
    name->gameObject()->AddComponent<FollowAlpha>()->leader = engine::Ref<engine::Graphic>(picture);
    return logo;
}

void BuildSplashScene() {
    ThemedScreenCamera();
    // The overlay that lasts the whole run is made by the first scene.
    shell::SceneTransition::Create();

    // A square reference box: the logo keeps its size on a phone held either way.
    engine::Canvas* canvas = MakeCanvas("Splash", {1080, 1080});
    GameObject* logo = AddLogoWithName(canvas->gameObject(), 40, 460);
    auto* splash = canvas->gameObject()->AddComponent<shell::Splash>();
    splash->splashTexture = logo->GetComponent<engine::Image>();
}

void RegisterSplashScene() {
    if (!engine::SceneManager::Exists(kSplashSceneName))
        engine::SceneManager::Register(kSplashSceneName, &BuildSplashScene);
}

}  // namespace scenes
