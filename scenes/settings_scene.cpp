/*
 * Builds the settings screen: a header with a back button, a scrolled column of rows, and panels
 * for the language and the legal texts that lie over it. Switch rows start from the stored or
 * current state, and their listeners pass changes on to shell::Settings. The flags and the check
 * mark are computed pixel by pixel through DrawnSprite. Listeners hold engine::Ref handles and
 * test them before use, since the objects they act on may be gone by then. Choosing another
 * language loads the scene again instead of relabelling it.
 */
#include "scenes/settings_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "accounts/auth_manager.h"
#include "content/push_init.h"
#include "engine/io/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "scenes/account_panel.h"
#include "scenes/menu_art.h"
#include "scenes/scene_kit.h"
#include "scenes/start_scene.h"
#include "server/server_properties.h"
#include "services/fullscreen.h"
#include "shell/language_parser.h"
#include "shell/localization.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/settings.h"
#include "shell/theme.h"

namespace scenes {

namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using shell::ThemeRole;

// The language panel shows its rows in this order, and its loop counts to four, so both must
// change together. A new code also needs a case in LanguageFlag and in LanguageEndonym, which
// otherwise return null and an empty string.
constexpr const char* kCodes[] = {"en", "ru", "ko", "ja"};
constexpr float kColumn = 1000;  // the list's width, canvas units
constexpr float kRowHeight = 128;

// ---- drawn pictures ----

float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// Coverage of a band |d| < half, antialiased over one pixel (d and half in pixels).
float Band(float d, float half) {
    // With half = 5, a distance of 4.5 is fully covered, 5 is half covered and 5.5 is not covered.
    return Clamp01(half - std::abs(d) + 0.5f);
}

Color Mix(Color a, Color b, float t) {
    // Clamping here lets callers pass a raw pixel distance as the weight.
    return Color::Lerp(a, b, Clamp01(t));
}

Color Hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.f, static_cast<float>(rgb & 0xFF) / 255.f,
            1};
}

// The field of each flag at pixel (x, y), y down, on a w x h picture.
Color UnionFlag(float x, float y, float w, float h) {
    // The layers are painted from the back to the front: blue field, white diagonals, red
    // diagonals, white cross, red cross. The crosses come last because they have to cover the
    // place where the diagonals meet.
    const Color blue = Hex(0x012169), red = Hex(0xC8102E), white = Color::white();
    const float diag = std::sqrt(w * w + h * h);
    // Dividing by the length of the diagonal turns the cross product into a signed distance in
    // pixels, which is what Band expects. It is 0 on the line itself.
    const float d1 = (x * h - y * w) / diag;        // the diagonal from the top-left
    const float d2 = (x * h - (h - y) * w) / diag;  // the one from the bottom-left
    Color c = blue;
    c = Mix(c, white, std::max(Band(d1, h * 0.1f), Band(d2, h * 0.1f)));
    // The red diagonals lie off-centre in the white ones, turning with each quarter.
    const bool left = x < w / 2, top = y < h / 2;
    const float r1 = d1 + ((left == top) ? (top ? -1.f : 1.f) : 0.f) * h * 0.033f;
    const float r2 = d2 + ((left != top) ? (top ? 1.f : -1.f) : 0.f) * h * 0.033f;
    c = Mix(c, red, std::max(Band(r1, h * 0.033f), Band(r2, h * 0.033f)));
    // Band takes half widths, so the white cross is a third of the height wide and the red one
    // inside it a fifth.
    c = Mix(c, white, std::max(Band(x - w / 2, h / 6), Band(y - h / 2, h / 6)));
    c = Mix(c, red, std::max(Band(x - w / 2, h / 10), Band(y - h / 2, h / 10)));
    return c;
}

// Three equal stripes with hard edges; at a height of 112 they change at about 37.3 and 74.7. The
// unnamed parameters are there so that the function fits the pointer type LanguageFlag uses for
// its fields.
Color RussianFlag(float, float y, float, float h) {
    if (y < h / 3) return Color::white();
    return y < 2 * h / 3 ? Hex(0x0039A6) : Hex(0xD52B1E);
}

Color JapaneseFlag(float x, float y, float w, float h) {
    const float r = h * 0.3f;
    const float d = std::hypot(x - w / 2, y - h / 2);
    // The last argument is the disc's coverage: half on the rim itself, full from half a pixel
    // inside it. At a height of 112 the radius is 33.6.
    return Mix(Color::white(), Hex(0xBC002D), r - d + 0.5f);
}

Color KoreanFlag(float x, float y, float w, float h) {
    const Color red = Hex(0xCD2E3A), blue = Hex(0x0047A0), black = Hex(0x111111);
    const float cx = w / 2, cy = h / 2, R = h / 4;
    Color c = Color::white();
    const float dx = x - cx, dy = y - cy;
    const float d = std::hypot(dx, dy);
    // The extra pixel lets the antialiased rim through; pixels further out stay white.
    if (d < R + 1) {
        // Red above, blue below, swapped inside the two half-size circles on the centre line.
        bool upper = dy < 0;
        if (std::hypot(dx + R / 2, dy) < R / 2) upper = true;
        if (std::hypot(dx - R / 2, dy) < R / 2) upper = false;
        c = Mix(c, upper ? red : blue, R - d + 0.5f);
    }
    // The four trigrams on the diagonals: three bars each, a broken bar with a gap.
    struct Trigram {
        float sx, sy;
        bool broken[3];
    };
    // sx and sy name a corner by its signs, with y down, so {-1, -1} is the top left. `broken`
    // lists the bars from the one nearest the centre outwards, because k = 0 gives the most
    // negative shift along the diagonal.
    const Trigram trigrams[4] = {{-1, -1, {false, false, false}},
                                 {1, 1, {true, true, true}},
                                 {1, -1, {true, false, true}},
                                 {-1, 1, {false, true, false}}};
    const float len = h * 0.25f, bar = h * 0.042f, gap = h * 0.03f;
    for (const Trigram& t : trigrams) {
        // Along the diagonal outwards (a) and across it (b).
        const float ux = t.sx * w, uy = t.sy * h;
        // Scaling the direction to unit length makes `a` and `b` plain pixel distances, so they
        // can be compared with the bar sizes.
        const float ul = std::hypot(ux, uy);
        const float ax = ux / ul, ay = uy / ul;
        // The middle bar is centred 0.42 h from the flag's centre. The innermost bar's near edge
        // is then at about 0.33 h, clear of the circle, which ends at 0.25 h.
        const float a = dx * ax + dy * ay - h * 0.42f;
        const float b = -dx * ay + dy * ax;
        // Pixels too far to the side of this diagonal cannot touch its bars; the extra pixel again
        // leaves room for the soft edge.
        if (std::abs(b) > len / 2 + 1) continue;
        for (int k = 0; k < 3; ++k) {
            const float ak = (static_cast<float>(k) - 1) * bar * 1.6f;
            float cover = Band(a - ak, bar / 2) * Band(b, len / 2);
            // The gap is a band around b = 0 taken out of the bar's coverage, so its edges are
            // antialiased as well.
            if (t.broken[k]) cover *= 1 - Band(b, gap / 2);
            c = Mix(c, black, cover);
        }
    }
    return c;
}

// Keeps a switch's track in the colours of the look shown now.
class SwitchLook : public engine::Component {
  public:
    engine::Ref<engine::ToggleSwitch> toggleSwitch;
    void LateUpdate() override {
        if (!toggleSwitch) return;
        // The switch stores plain colours, not theme roles, so they are looked up again each frame
        // and a change of theme shows without rebuilding the row.
        toggleSwitch->onColor = RoleColorNow(ThemeRole::Accent);
        toggleSwitch->offColor = RoleColorNow(ThemeRole::Choice);
    }
};

// Keeps the full-screen switch with the window, which F11 or the window manager may change.
class FollowFullscreen : public engine::Component {
  public:
    engine::Ref<engine::Toggle> toggle;
    void LateUpdate() override {
        const bool on = services::Fullscreen::Current().IsOn();
        // The value is set without notifying, because the row's listener would otherwise answer a
        // change of the window by asking for full screen again.
        if (toggle && toggle->isOn() != on) toggle->SetIsOnWithoutNotify(on);
    }
};

// ---- rows ----

GameObject* Row(GameObject* list, const std::string& name) {
    GameObject* row = Node(name, list);
    RectTransform::Of(row)->setSizeDelta({kColumn, kRowHeight});
    row->AddComponent<engine::LayoutElement>()->preferredHeight = kRowHeight;
    Themed(Paint(row, Color::white(), Rounded(28)), ThemeRole::Card);
    return row;
}

// The default right margin of 200 keeps the text clear of a switch track, which takes up the last
// 40 + 132 = 172 units of the row.
engine::Text* RowLabel(GameObject* row, const std::string& text, float left = 40,
                       float right = 200) {
    engine::Text* t = Label(row, text, {.size = 44, .align = engine::TextAnchor::MiddleLeft},
                            Anchors{{0, 0}, {1, 1}, {left, 0}, {-right, 0}}, "Label");
    Themed(t, ThemeRole::Ink);
    return t;
}

engine::Toggle* SwitchRow(GameObject* list, const std::string& name, const std::string& textKey,
                          bool on) {
    GameObject* row = Row(list, name);
    RowLabel(row, shell::Say(textKey));
    // The starting value is given here, before the caller adds its listener, so building the row
    // does not count as a change by the player.
    engine::ToggleSwitch* sw = AddSwitchTrack(row, 40, on);
    engine::Toggle* toggle = sw->toggle.get();
    // SwitchLook first sets these in a LateUpdate, so they are also set now for the time before
    // it.
    sw->onColor = RoleColorNow(ThemeRole::Accent);
    sw->offColor = RoleColorNow(ThemeRole::Choice);
    row->AddComponent<SwitchLook>()->toggleSwitch = engine::Ref<engine::ToggleSwitch>(sw);
    return toggle;
}

engine::Button* LinkRow(GameObject* list, const std::string& name, const std::string& text,
                        const std::shared_ptr<engine::Sprite>& chevron) {
    GameObject* row = Row(list, name);
    RowLabel(row, text);
    GameObject* mark = Node("Chevron", row);
    Place(mark, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-36, 0}, {56, 56});
    auto* img = mark->AddComponent<engine::Image>();
    img->sprite = chevron;
    img->raycastTarget = false;
    Themed(img, ThemeRole::SoftInk);
    // The button sits on the row itself and the chevron takes no hits, so the whole row can be
    // pressed.
    return row->AddComponent<engine::Button>();
}

engine::Image* Flag(GameObject* parent, const std::string& code, Vector2 pos, Vector2 anchor) {
    GameObject* go = Node("Flag", parent);
    // The pivot is at the middle of the left edge, so `pos` says where the flag's left side goes.
    Place(go, anchor, anchor, {0, 0.5f}, pos, {84, 56});
    auto* img = go->AddComponent<engine::Image>();
    // A width of 168 gives a picture 112 high, two pixels for each unit of the 84 x 56 box and the
    // same 3:2 shape.
    img->sprite = LanguageFlag(code, 168);
    img->raycastTarget = false;
    return img;
}

engine::Text* Endonym(GameObject* row, const std::string& code, float left) {
    engine::Text* t = RowLabel(row, LanguageEndonym(code), left, 120);
    t->language = code;  // its own script's faces, whatever the interface speaks
    return t;
}

// Builds the dimmed layer with its sheet, one row per language and a Close button. The saved
// language is read once, here, so the tick and the bold name show the choice as it was when the
// panel was built; picking another row calls SetLanguage and does not move the tick.
GameObject* BuildLanguagePanel(GameObject* canvas, shell::Settings* settings,
                               const std::shared_ptr<engine::Sprite>& check) {
    GameObject* panel = Backdrop("LanguagesPanel", canvas, Color(0, 0, 0, 0.6f))->gameObject();
    GameObject* sheet = Node("Sheet", panel);
    // Four rows (the last ends 760 below the top) and the Close button with a gap above it.
    Centred(sheet, {0, 0}, {880, 940});
    Themed(Paint(sheet, Color::white(), Rounded(40)), ThemeRole::Card);
    Themed(Label(sheet, shell::Say("SettingsChooseLanguage"), {.size = 54, .style = kBold},
                 Anchors{{0, 1}, {1, 1}, {40, -150}, {-40, -40}}, "Title"),
           ThemeRole::Accent);
    const std::string current = engine::Prefs::GetString(shell::kLanguageKey, "en");
    engine::Ref<shell::Settings> ref(settings);
    for (int i = 0; i < 4; ++i) {
        const std::string code = kCodes[i];
        GameObject* row = Node(std::string("Language_") + code, sheet);
        Place(row, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -180 - 150.f * static_cast<float>(i)},
              {760, 130});
        Themed(Paint(row, Color::white(), Rounded(28)),
               code == current ? ThemeRole::Choice : ThemeRole::Card);
        Flag(row, code, {36, 0}, {0, 0.5f});
        engine::Text* name = Endonym(row, code, 150);
        if (code == current) {
            name->fontStyle = kBold;
            GameObject* mark = Node("Check", row);
            Place(mark, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-36, 0}, {56, 56});
            auto* img = mark->AddComponent<engine::Image>();
            img->sprite = check;
            img->raycastTarget = false;
            Themed(img, ThemeRole::Accent);
        }
        auto* b = row->AddComponent<engine::Button>();
        b->onClick.AddPersistentListener([ref, code] {
            if (ref) ref->SetLanguage(code);
        });
    }
    engine::Button* close = MakeButton("CloseButton", sheet, shell::Say("Close"), Color::white(),
                                       {.size = 44, .style = kBold}, Rounded(36));
    // The button's top edge lies 940 - 36 - 120 = 784 below the top of the sheet, which leaves 24
    // units under the last row.
    Place(close->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 36}, {480, 120});
    Themed(close->GetComponent<engine::Image>(), ThemeRole::Accent);
    Themed(close->GetComponentInChildren<engine::Text>(), ThemeRole::OnAccent);
    close->onClick.AddPersistentListener([ref] {
        if (ref) ref->SetActiveLanguagesPanel(false);
    });
    return panel;
}

std::shared_ptr<engine::Sprite> CheckSprite(int side) {
    return DrawnSprite(side, side, [side](float u, float v) {
        const float s = static_cast<float>(side);
        const float x = u * s, y = v * s;
        // Distance in pixels from the point to the segment a-b, whose ends are given as parts of
        // the side. `t` is the place of the nearest point along the segment; clamping it to [0, 1]
        // rounds the ends of the stroke. The two ends must differ, or the division is by zero.
        auto seg = [&](float ax, float ay, float bx, float by) {
            ax *= s, ay *= s, bx *= s, by *= s;
            const float t = Clamp01(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) /
                                    ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)));
            return std::hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay)));
        };
        const float d = std::min(seg(0.18f, 0.52f, 0.42f, 0.28f), seg(0.42f, 0.28f, 0.84f, 0.74f));
        // The stroke's half width is 0.07 of the side, so at 96 pixels the tick is about 13 pixels
        // thick.
        return Color(1, 1, 1, Clamp01(s * 0.07f - d + 0.5f));
    });
}

}  // namespace

// Chooses a field function by code and draws it through DrawnSprite with a rounded outline. An
// unknown code returns null before any picture is made.
std::shared_ptr<engine::Sprite> LanguageFlag(const std::string& code, int width) {
    Color (*field)(float, float, float, float) = nullptr;
    if (code == "en") field = &UnionFlag;
    if (code == "ru") field = &RussianFlag;
    if (code == "ko") field = &KoreanFlag;
    if (code == "ja") field = &JapaneseFlag;
    if (!field) return nullptr;
    // The lower limit of 12 also keeps both sides above one pixel, since DrawnSprite divides by
    // the side minus one.
    const int w = std::max(width, 12), h = w * 2 / 3;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float corner = fh * 0.12f;
    return DrawnSprite(w, h, [=](float u, float v) {
        // DrawnSprite passes v upwards, while the fields take y downwards and expect pixel
        // centres. So v = 1 becomes y = 0.5, the middle of the top row.
        const float x = u * (fw - 1) + 0.5f, y = (1 - v) * (fh - 1) + 0.5f;
        Color c = field(x, y, fw, fh);
        // Rounded corners, and a hairline edge of grey inside them.
        const float qx = std::max(std::abs(x - fw / 2) - (fw / 2 - corner), 0.f);
        const float qy = std::max(std::abs(y - fh / 2) - (fh / 2 - corner), 0.f);
        const float outside = std::hypot(qx, qy) - corner;  // < 0 inside
        // The grey starts two pixels inside the outline and is at its full 60% from one pixel
        // inside.
        c = Mix(c, Color(0.45f, 0.47f, 0.52f, 1), Clamp01(outside + 2.f) * 0.6f);
        // Alpha replaces the field's own and is one half exactly on the outline, which smooths the
        // corners.
        c.a = Clamp01(0.5f - outside);
        return c;
    });
}

std::string LanguageEndonym(const std::string& code) {
    if (code == "ru") return "Русский";
    if (code == "ko") return "한국어";
    if (code == "ja") return "日本語";
    if (code == "en") return "English";
    return {};
}

void BuildSettingsScene() {
    ThemedScreenCamera();
    shell::SceneTransition::Create();
    GameObject* canvas = MakeCanvas("Settings", {1080, 1080})->gameObject();
    GameObject* screen = GameObject::Create("SettingsScreen");
    auto* loader = screen->AddComponent<shell::SceneLoader>();
    auto* settings = screen->AddComponent<shell::Settings>();
    engine::Ref<shell::Settings> settingsRef(settings);
    engine::Ref<shell::SceneLoader> loaderRef(loader);
    const auto left = ChevronSprite(96, true), right = ChevronSprite(96, false);

    // ---- the header: back and the title ----
    GameObject* header = Node("Header", canvas);
    Place(header, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {kColumn, 130});
    Themed(Label(header, shell::Say("Settings"), {.size = 64, .style = kBold},
                 Anchors{{0, 0}, {1, 1}, {150, 0}, {-150, 0}}, "Title"),
           ThemeRole::Ink);
    engine::Button* back = MakeButton("BackButton", header, "", Color::white(), {}, Rounded(36));
    Place(back->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {120, 120});
    Themed(back->GetComponent<engine::Image>(), ThemeRole::Choice);
    GameObject* arrow = Node("Icon", back->gameObject());
    Centred(arrow, {0, 0}, {64, 64});
    auto* arrowImg = arrow->AddComponent<engine::Image>();
    arrowImg->sprite = left;
    arrowImg->raycastTarget = false;
    Themed(arrowImg, ThemeRole::OnChoice);
    back->onClick.AddPersistentListener([loaderRef] {
        if (loaderRef) loaderRef->LoadPreviousOr(kHomeSceneName);
    });

    // ---- the list, scrolled where the screen is short ----
    GameObject* view = Node("Scroll View", canvas);
    // The view is a centred strip kColumn wide. Its top edge is 180 below the canvas top, 20 under
    // the header, which ends at 30 + 130 = 160.
    Span(view, {0.5f, 0}, {0.5f, 1}, {-kColumn / 2, 20}, {kColumn / 2, -180});
    view->AddComponent<engine::RectMask2D>();
    Paint(view, Color(0, 0, 0, 0));  // takes the drags between the rows
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    GameObject* list = Node("List", view);
    RectTransform* listRt = Rect(list, {0, 1}, {1, 1}, {0, 0}, {0, 0});
    // With the pivot on the top edge, the list grows downwards when the size fitter sets its
    // height.
    listRt->setPivot({0.5f, 1});
    auto* column = list->AddComponent<engine::VerticalLayoutGroup>();
    column->spacing = 18;
    column->padding = {0, 0, 10, 10};
    column->childControlWidth = true;
    column->childForceExpandWidth = true;
    list->AddComponent<engine::ContentSizeFitter>()->verticalFit =
        engine::ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = listRt;

    using SetFn = void (*)(shell::Settings&, bool);
    struct SwitchSpec {
        const char* name;
        const char* key;
        const char* textKey;
        // The lambdas below capture nothing, so they convert to plain function pointers and the
        // table stays simple data.
        SetFn set;
    };
    std::vector<SwitchSpec> switches = {
        {"MusicSwitch", shell::kMusicKey, "SettingsMusic",
         [](shell::Settings& s, bool on) { s.SetMusic(on); }},
        {"SoundsSwitch", shell::kSoundsKey, "SettingsSounds",
         [](shell::Settings& s, bool on) { s.SetSounds(on); }},
        {"ThemeSwitch", shell::kThemeKey, "SettingsDarkTheme",
         [](shell::Settings& s, bool on) { s.SwitchTheme(on); }},
        {"TimerSwitch", shell::kTimerKey, "SettingsTimer",
         [](shell::Settings& s, bool on) { s.SetTimer(on); }},
        {"PushSwitch", shell::kPushEnabledKey, "SettingsPush",
         [](shell::Settings& s, bool on) {
             // SetSubscription is not handed the new value, so the setting is changed before it is
             // called.
             s.SetNotification(on);
             content::PushEnabledManager::SetSubscription();
         }},
    };
    for (const SwitchSpec& s : switches) {
        engine::Toggle* t = SwitchRow(list, s.name, s.textKey, shell::Settings::SwitchValue(s.key));
        // The pointer is copied out because the listener outlives `switches`, which is local to
        // this function.
        const SetFn set = s.set;
        t->onValueChanged.AddPersistentListener([settingsRef, set](bool on) {
            if (settingsRef) set(*settingsRef.get(), on);
        });
    }

    // Only a window can leave full screen; a phone or tablet always fills its screen.
    if (services::Fullscreen::Current().IsSupported()) {
        engine::Toggle* t = SwitchRow(list, "FullscreenSwitch", "SettingsFullscreen",
                                      services::Fullscreen::Current().IsOn());
        t->gameObject()->AddComponent<FollowFullscreen>()->toggle = engine::Ref<engine::Toggle>(t);
        t->onValueChanged.AddPersistentListener([settingsRef](bool on) {
            if (settingsRef) settingsRef->SetFullscreen(on);
        });
    }

    const std::string code = engine::Prefs::GetString(shell::kLanguageKey, "en");
    engine::Button* language = LinkRow(list, "LanguageRow", shell::Say("SettingsLanguage"), right);
    GameObject* languageRow = language->gameObject();
    // The chosen language on the right, before the chevron: its flag and its own name.
    engine::Text* chosen = Label(languageRow, LanguageEndonym(code),
                                 {.size = 40, .align = engine::TextAnchor::MiddleRight},
                                 Anchors{{0.5f, 0}, {1, 1}, {0, 0}, {-110, 0}}, "Chosen");
    // The language is set before preferredWidth is read below, so that the name is measured as it
    // will be drawn.
    chosen->language = code;
    Themed(chosen, ThemeRole::SoftInk);
    engine::Image* flag =
        Flag(languageRow, code, {-110 - 84 - 16 - chosen->preferredWidth(), 0}, {1, 0.5f});
    auto* flagLook = flag->gameObject()->AddComponent<shell::Localization>();
    for (auto [slot, c] :
         {std::pair{&flagLook->engSprite, "en"}, std::pair{&flagLook->rusSprite, "ru"},
          std::pair{&flagLook->korSprite, "ko"}, std::pair{&flagLook->japSprite, "ja"}})
        *slot = LanguageFlag(c, 168);
    language->onClick.AddPersistentListener([settingsRef] {
        if (settingsRef) settingsRef->SetActiveLanguagesPanel(true);
    });

    // The panels are made after the scroll view, so as later children of the canvas they draw over
    // the list.
    GameObject* privacy =
        BuildDocumentPanel(canvas, "PrivacyPanel", "PrivacyPolicyTitle", "PrivacyPolicyBody");
    GameObject* terms =
        BuildDocumentPanel(canvas, "TermsPanel", "TermsOfUseTitle", "TermsOfUseBody");
    for (auto [name, key, panel] : {std::tuple{"PrivacyRow", "PrivacyPolicyTitle", privacy},
                                    std::tuple{"TermsRow", "TermsOfUseTitle", terms}}) {
        engine::Button* b = LinkRow(list, name, shell::Say(key), right);
        engine::Ref<GameObject> p(panel);
        b->onClick.AddPersistentListener([p] {
            if (p) p->SetActive(true);
        });
    }

    // Deleting the account is there only while there is one; the row goes once it is gone.
    if (!Server::ServerProperties::isGuest()) {
        engine::Button* b =
            LinkRow(list, "DeleteAccountRow", shell::Say("AccountDeleteTitle"), right);
        engine::Ref<GameObject> row(b->gameObject());
        b->onClick.AddPersistentListener([row] {
            // The listener goes on the manager that this opening returned, and is skipped if there
            // is none. It holds the row by a handle, which may be empty by the time the account is
            // deleted.
            if (accounts::AuthManager* a = OpenAccountPanel(kDeleteAccountPage))
                a->OnAccountDeleted.AddListener([row] {
                    if (GameObject* r = row.get()) r->SetActive(false);
                });
        });
    }

    GameObject* languages = BuildLanguagePanel(canvas, settings, CheckSprite(96));
    settings->languagesPanel = engine::Ref<GameObject>(languages);
    // Built again behind the cover, so the new language arrives as a new screen does.
    settings->languageChanged = [loaderRef] {
        // The labels got their words from shell::Say while they were built, so loading the scene
        // anew is what brings them in the new language.
        if (loaderRef) loaderRef->LoadScene(kSettingsSceneName);
    };
    loader->closeFirst = {engine::Ref<GameObject>(languages), engine::Ref<GameObject>(privacy),
                          engine::Ref<GameObject>(terms)};
}

void RegisterSettingsScene() {
    // The check lets this be called more than once without registering the name twice.
    if (!engine::SceneManager::Exists(kSettingsSceneName))
        engine::SceneManager::Register(kSettingsSceneName, &BuildSettingsScene);
}

}  // namespace scenes
