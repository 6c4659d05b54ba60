/*
 * Builds the first screens after the splash: a gate canvas with the policy text, two document
 * panels and an accept button, and a loading canvas with a spinner. Both canvases start switched
 * off. Accepting records the choice and shows the loading canvas, whose component waits a moment
 * and then calls the scene chooser; the listener on the chooser's privacyPolicyAccepted event
 * loads the home scene, or the next one in build order if home is not registered. The theming
 * helpers and the document panel builder sit outside the unnamed namespace, so other scenes can
 * use them.
 */
#include "scenes/start_scene.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "scenes/scene_kit.h"
#include "scenes/splash_scene.h"
#include "shell/language_parser.h"
#include "shell/privacy_policy.h"
#include "shell/privacy_policy_tmp.h"
#include "shell/scene_chooser.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/theme.h"

namespace scenes {

namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using shell::ThemeRole;

// The loading screen shows itself long enough to be seen as one, then asks the chooser to move
// on. Real time: nothing here may wait on a paused clock.
class LoadingScreen : public engine::Component {
  public:
    engine::Ref<shell::SceneChooser> chooser;
    double minimumSeconds = 0.8;

    // Starts the wait afresh each time the canvas is switched on, so time spent hidden does not
    // count and a second showing asks again.
    void OnEnable() override {
        shownAt_ = engine::Time::unscaledTime;
        asked_ = false;
    }
    void Update() override {
        // Without a chooser this returns before `asked_` is set, so the request is still open if
        // one is assigned later.
        if (asked_ || !chooser || engine::Time::unscaledTime - shownAt_ < minimumSeconds) return;
        // Set before the call, so that Choose runs once per showing however many frames the screen
        // stays up.
        asked_ = true;
        chooser->Choose();
    }

  private:
    double shownAt_ = 0;
    bool asked_ = false;
};

// Eight dots round a circle, a bright one running round: a spinner that needs no rotation.
class Spinner : public engine::Component {
  public:
    std::vector<engine::Ref<engine::Image>> dots;
    float turnsPerSecond = 0.9f;

    void Update() override {
        const float n = static_cast<float>(dots.size());
        // Position of the bright dot as a fraction of the ring, scaled to dot numbers. At 0.5
        // seconds with eight dots: 0.5 * 0.9 = 0.45 of a turn, so the head is at 3.6.
        const float head =
            std::fmod(static_cast<float>(engine::Time::unscaledTime) * turnsPerSecond, 1.f) * n;
        for (size_t i = 0; i < dots.size(); ++i) {
            if (!dots[i]) continue;
            // How far behind the head this dot is, 0 to n.
            const float behind = std::fmod(head - static_cast<float>(i) + n, n);
            // The tail fades over 60% of the ring and then rests at 0.2. With eight dots that is
            // 4.8 steps, so a dot 0.6 behind gets 0.2 + 0.8 * 0.875 = 0.9.
            dots[i]->color.a = 0.2f + 0.8f * std::max(0.f, 1 - behind / (n * 0.6f));
        }
    }
};

engine::Button* AccentButton(const std::string& name, GameObject* parent, const std::string& text,
                             engine::Vector2 pos, engine::Vector2 size) {
    engine::Button* b =
        MakeButton(name, parent, text, Color::white(), {.size = 46, .style = kBold}, Rounded(36));
    Centred(b, pos, size);
    // The image is made white and the label without a colour of its own because the theme roles
    // supply both here.
    Themed(b->GetComponent<engine::Image>(), ThemeRole::Accent);
    Themed(b->GetComponentInChildren<engine::Text>(), ThemeRole::OnAccent);
    return b;
}

// The text and the themed ground of the gate card, with the title words marked.
GameObject* BuildGate(GameObject* canvas, GameObject* privacyPanel, GameObject* termsPanel) {
    GameObject* card = Node("Card", canvas);
    Centred(card, {0, 0}, {960, 1000});
    // The shadow under the ground, not over it: the card keeps its own colour in both looks.
    GameObject* shadow = Node("Shadow", card);
    // Reaches 50 units below the card but only 22 above it, so the shadow appears to fall
    // downwards.
    Span(shadow, {0, 0}, {1, 1}, {-36, -50}, {36, 22});
    Paint(shadow, Color(0, 0, 0, 0.28f), Rounded(64, 40))->raycastTarget = false;
    GameObject* ground = Node("Ground", card);
    Fill(ground);
    Themed(Paint(ground, Color::white(), Rounded(40)), ThemeRole::Card);
    AddLogoWithName(card, 250, 240);

    // The accent colour is written into the string as hex, as it stands when the scene is built,
    // while the rest of the text takes its colour from the Theme component added below.
    const std::string marked =
        shell::MarkTitlePhrases(shell::Say("PolicyGateText"), RoleHexNow(ThemeRole::Accent));
    engine::Text* text = Label(card, marked, {.size = 46}, {0, -110}, {840, 300}, "GateText");
    text->lineSpacing = 1.15f;
    Themed(text, ThemeRole::Ink);
    auto* words = text->gameObject()->AddComponent<shell::PrivacyPolicyTMP>();
    words->text = engine::Ref<engine::Text>(text);
    words->privacyPanel = engine::Ref<GameObject>(privacyPanel);
    words->termsPanel = engine::Ref<GameObject>(termsPanel);
    engine::Ref<shell::PrivacyPolicyTMP> wordsRef(words);
    // A word reported by the component makes that same component open the matching panel, so both
    // panels must be assigned to it above.
    words->currentWord.AddPersistentListener([wordsRef] {
        if (wordsRef) wordsRef->SetActivePanel();
    });
    return card;
}

}  // namespace

// The camera starts with the right ground colour for the current look, and the Theme component
// carries both looks for later changes.
engine::Camera* ThemedScreenCamera() {
    engine::Camera* camera = MakeScreenCamera(RoleColorNow(ThemeRole::Ground));
    auto* ground = camera->gameObject()->AddComponent<shell::Theme>();
    ground->typeObject = "Camera";
    shell::UsePalette(*ground, ThemeRole::Ground);
    return camera;
}

// Accepts null and returns null, so the result of a component lookup can be passed straight in.
shell::Theme* Themed(engine::Graphic* graphic, ThemeRole role) {
    if (!graphic) return nullptr;
    auto* theme = graphic->gameObject()->AddComponent<shell::Theme>();
    theme->typeObject = dynamic_cast<engine::Text*>(graphic) ? "Text" : "Image";
    // The role's colours go in before UpdateColor, so that the graphic takes them at once.
    shell::UsePalette(*theme, role);
    theme->UpdateColor();
    return theme;
}

Color RoleColorNow(ThemeRole role) {
    const shell::ThemeColors c = shell::PaletteColors(role);
    return shell::ThemeAnimationProperties::IsDark() ? c.dark : c.light;
}

std::string RoleHexNow(ThemeRole role) {
    const Color c = RoleColorNow(role);
    // Clamps first, so a channel outside 0 to 1 still fits two hex digits. 0.5 becomes 127.5,
    // which lround takes to 128, written as 80.
    auto byte = [](float v) {
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
    };
    // Exactly the "#", six digits and the closing null. Alpha is left out.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return hex;
}

// Returns the panel switched off; whoever holds it switches it on, and its own close button
// switches it off again. The title and body are given as language keys, not as finished text.
GameObject* BuildDocumentPanel(GameObject* canvas, const std::string& name,
                               const std::string& titleKey, const std::string& bodyKey) {
    GameObject* panel = Backdrop(name, canvas, Color(0, 0, 0, 0.6f))->gameObject();
    // A sheet as tall as the screen leaves, never wider than a page reads well.
    GameObject* sheet = Node("Sheet", panel);
    // Stretches with the height of the screen, 44 units from either end, at a fixed width of 1000.
    Span(sheet, {0.5f, 0}, {0.5f, 1}, {-500, 44}, {500, -44});
    Themed(Paint(sheet, Color::white(), Rounded(40)), ThemeRole::Card);
    Themed(Label(sheet, shell::Say(titleKey), {.size = 46, .style = kBold},
                 Anchors{{0, 1}, {1, 1}, {32, -150}, {-32, -40}}, "Title"),
           ThemeRole::Accent);

    // The insets keep the scrolling text clear of its neighbours: the title ends 150 below the top
    // and the view starts at 170; the close button reaches 40 + 130 = 170 above the bottom and the
    // view ends at 200.
    RectTransform* view = Box("Scroll View", sheet, {{0, 0}, {1, 1}, {48, 200}, {-48, -170}});
    view->gameObject()->AddComponent<engine::RectMask2D>();
    Paint(view->gameObject(), Color(0, 0, 0, 0));  // takes the drags between the lines
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    engine::Text* body = Label(view->gameObject(), shell::Say(bodyKey),
                               {.size = 40, .align = engine::TextAnchor::UpperLeft}, "Body");
    RectTransform* content = Rect(body, {0, 1}, {1, 1}, {0, 0}, {0, 0});
    // With the pivot on the top edge, the text grows downwards when the fitter sets its height,
    // and reading starts at the first line.
    content->setPivot({0.5f, 1});
    body->verticalOverflow = engine::VerticalWrapMode::Overflow;
    body->lineSpacing = 1.2f;
    // The scroll range comes from the content's height, so the body has to be as tall as its text
    // in whatever language is shown.
    body->gameObject()->AddComponent<engine::ContentSizeFitter>()->verticalFit =
        engine::ContentSizeFitter::FitMode::PreferredSize;
    Themed(body, ThemeRole::Ink);
    scroll->content = content;

    engine::Button* close =
        AccentButton("CloseButton", sheet, shell::Say("Close"), {0, 0}, {520, 130});
    // Replaces the centred position AccentButton gave, pinning the button to the bottom edge of
    // the sheet.
    Place(close->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {520, 130});
    engine::Ref<GameObject> panelRef(panel);
    close->onClick.AddPersistentListener([panelRef] {
        if (panelRef) panelRef->SetActive(false);
    });
    panel->SetActive(false);
    return panel;
}

void BuildStartScene() {
    ThemedScreenCamera();
    shell::SceneTransition::Create();

    // A square reference box keeps texts and buttons at a readable size whichever way the
    // screen is held.
    GameObject* gate = MakeCanvas("PrivacyPolicy", {1080, 1080})->gameObject();
    // The accept button finds this canvas by its name, so the two strings must stay the same.
    GameObject* loading = MakeCanvas("ScreenLoading", {1080, 1080})->gameObject();
    GameObject* flow = GameObject::Create("StartScreen");
    auto* loader = flow->AddComponent<shell::SceneLoader>();
    loader->firstScreen = true;

    // ---- the gate ----
    GameObject* privacy =
        BuildDocumentPanel(gate, "PrivacyPanel", "PrivacyPolicyTitle", "PrivacyPolicyBody");
    GameObject* terms = BuildDocumentPanel(gate, "TermsPanel", "TermsOfUseTitle", "TermsOfUseBody");
    // Built after the documents because its text needs both panels to open. That order would leave
    // the card on top, hence the reordering below.
    GameObject* card = BuildGate(gate, privacy, terms);
    // The documents draw over the card.
    privacy->transform()->SetAsLastSibling();
    terms->transform()->SetAsLastSibling();
    loader->closeFirst = {engine::Ref<GameObject>(privacy), engine::Ref<GameObject>(terms)};
    auto* policy = flow->AddComponent<shell::PrivacyPolicy>();
    engine::Ref<shell::PrivacyPolicy> policyRef(policy);
    engine::Button* accept =
        AccentButton("AcceptButton", card, shell::Say("Accept"), {0, -380}, {600, 140});
    // Acceptance is recorded before the loading canvas appears, since showing that canvas starts
    // the wait that ends in the chooser being asked.
    accept->onClick.AddPersistentListener([policyRef] {
        if (!policyRef) return;
        policyRef->Accept();
        shell::ShowCanvasByName("ScreenLoading");
    });

    // ---- the loading screen ----
    AddLogoWithName(loading, 120, 360);
    GameObject* spinner = Node("Spinner", loading);
    Centred(spinner, {0, -300}, {120, 120});
    auto* spin = spinner->AddComponent<Spinner>();
    const Shape dot = Rounded(12);
    for (int i = 0; i < 8; ++i) {
        GameObject* d = Node("Dot", spinner);
        // Dot 0 lands at (0, 50) and dot 2 at (50, 0). Spinner lights the dots in the order they
        // are added, so the bright one runs clockwise too.
        const float a = 1.5707963f - static_cast<float>(i) * 0.7853982f;  // clockwise from the top
        Centred(d, {50 * std::cos(a), 50 * std::sin(a)}, {22, 22});
        engine::Image* img = Paint(d, Color::white(), dot);
        img->raycastTarget = false;
        Themed(img, ThemeRole::Accent);
        spin->dots.emplace_back(img);
    }
    Themed(Label(loading, shell::Say("Loading"), {.size = 40}, {0, -420}, {800, 80}, "LoadingText"),
           ThemeRole::SoftInk);

    auto* chooser = flow->AddComponent<shell::SceneChooser>();
    chooser->sceneLoader = loader;
    engine::Ref<shell::SceneLoader> loaderRef(loader);
    chooser->privacyPolicyAccepted.AddPersistentListener([loaderRef] {
        if (!loaderRef) return;
        if (engine::SceneManager::Exists(kHomeSceneName)) {
            loaderRef->LoadSceneAsFirst(kHomeSceneName);
            return;
        }
        // Until the home screen exists the game goes on to what follows in the build order.
        engine::Log::Warning(std::string("Start: there is no scene \"") + kHomeSceneName + "\"");
        engine::Scene* here = engine::SceneManager::GetActiveScene();
        // With no active scene the index counts as 0, so the next one is 1.
        const int next = (here ? here->buildIndex() : 0) + 1;
        // When this is the last scene in the build there is nowhere to go, and the loading screen
        // stays up.
        if (next >= engine::SceneManager::sceneCountInBuildSettings()) return;
        shell::SceneLoader::ClearHistory();  // one-way, as to the home screen
        engine::SceneManager::LoadScene(next);
    });
    // Placed on the loading canvas itself, so that switching the canvas on is what starts its
    // clock.
    auto* wait = loading->AddComponent<LoadingScreen>();
    wait->chooser = engine::Ref<shell::SceneChooser>(chooser);

    // Nothing shows until the gate has chosen (in the first frame).
    gate->SetActive(false);
    loading->SetActive(false);
}

// Calling this again is harmless: a scene already registered under the name is kept.
void RegisterStartScene() {
    if (!engine::SceneManager::Exists(kStartSceneName))
        engine::SceneManager::Register(kStartSceneName, &BuildStartScene);
}

}  // namespace scenes
