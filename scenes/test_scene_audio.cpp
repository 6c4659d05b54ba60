#include "scenes/test_scene_audio.h"

#include <string>
#include <vector>

#include "content/music_catalogue.h"
#include "engine/audio/vorbis_stream.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/ui/ui.h"
#include "gameplay/game_controller.h"
#include "gameplay/music_panel.h"
#include "scenes/scene_kit.h"
#include "scenes/start_scene.h"
#include "scenes/test_scene_look.h"
#include "shell/language_parser.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Prefs;
using engine::RectTransform;
using gameplay::MusicPanel;
using gameplay::MusicPanelController;
using gameplay::SoundsPanel;
using shell::ThemeRole;

constexpr float kCardWidth = 900;
constexpr float kCardHeight = 1500;
constexpr float kEntryWidth = 780;

// A switch's track follows the look shown now: the accent while on, the plain ground while off.
class TrackLook : public engine::Component {
  public:
    engine::Ref<engine::ToggleSwitch> toggleSwitch;
    void LateUpdate() override {
        if (!toggleSwitch) return;
        toggleSwitch->onColor = RoleColorNow(ThemeRole::Accent);
        toggleSwitch->offColor = RoleColorNow(ThemeRole::Choice);
    }
};

// One list entry as both panels' templates want it: the button on the entry, its mark in
// "SelectedIcon" and the name in "SelectedIcon/NameText"; a music entry has room below the
// name for the track's credits ("Credits").
GameObject* Entry(engine::Transform* parent, float height, bool credits) {
    GameObject* e = Node("Entry", parent->gameObject());
    RectTransform::Of(e)->setSizeDelta({kEntryWidth, height});
    e->AddComponent<engine::LayoutElement>()->preferredHeight = height;
    Themed(Paint(e, Color::white(), Rounded(24))->gameObject(), ThemeRole::Choice);
    e->AddComponent<engine::Button>();
    e->AddComponent<ButtonLook>();
    GameObject* icon = Node("SelectedIcon", e);
    Place(icon, {0, 0}, {0, 1}, {0, 0.5f}, {20, 0}, {60, 0});
    // The mark's text is on the icon object itself, where the list's controller reads it.
    auto* mark = icon->AddComponent<engine::Text>();
    mark->text.assign(1, ' ');  // GCC 12 warns wrongly on assigning a one-letter literal
    mark->fontSize = 44;
    mark->alignment = engine::TextAnchor::MiddleCenter;
    mark->raycastTarget = false;
    Themed(mark, ThemeRole::Accent);
    GameObject* name = Node("NameText", icon);
    Place(name, {1, 0}, {1, 1}, {0, 0.5f}, {16, 0}, {kEntryWidth - 140, 0});
    auto* nameText = name->AddComponent<engine::Text>();
    nameText->fontSize = 44;
    nameText->alignment = engine::TextAnchor::MiddleLeft;
    nameText->raycastTarget = false;
    Themed(nameText, ThemeRole::OnChoice);
    if (credits) {
        // Shown once a track's credits are known; the name moves up to make room.
        engine::Text* c = Label(e, "", {.size = 30, .align = engine::TextAnchor::MiddleLeft},
                                Anchors{{0, 0}, {1, 0.45f}, {96, 10}, {-24, 0}}, "Credits");
        c->raycastTarget = false;
        Themed(c, ThemeRole::SoftInk);
        c->gameObject()->SetActive(false);
    }
    return e;
}

// A row with the switch's name at the left and its sliding switch at the right; the row is the
// switch, named as its stored key wants ("Toggle" + name).
engine::Toggle* SwitchRow(GameObject* card, const std::string& name, const std::string& text,
                          float y) {
    GameObject* row = Node(name, card);
    Place(row, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {kEntryWidth, 120});
    Themed(Paint(row, Color::white(), Rounded(28))->gameObject(), ThemeRole::Card);
    Themed(Label(row, text, {.size = 44, .align = engine::TextAnchor::MiddleLeft},
                 Anchors{{0, 0}, {1, 1}, {36, 0}, {-200, 0}}, "Label"),
           ThemeRole::Ink);
    engine::ToggleSwitch* sw = AddSwitchTrack(row, 36);
    engine::Toggle* toggle = sw->toggle.get();
    sw->savePreference = true;
    row->AddComponent<TrackLook>()->toggleSwitch = engine::Ref<engine::ToggleSwitch>(sw);
    return toggle;
}

// While a panel shows, the pause card under it steps aside (through the dimmed ground it
// read as a second card). Tied to the panel's own enabling, so a pause screen closed with a
// panel open shows the same again next time.
class CoverCard : public engine::Component {
  public:
    engine::Ref<GameObject> card;
    void OnEnable() override {
        if (card) card->SetActive(false);
    }
    void OnDisable() override {
        if (card) card->SetActive(true);
    }
};

// Brings the marked entry into view when the list opens (the default snap sound is the
// fifteenth, below the fold), once the layout has given the entries their places.
class ScrollToMark : public engine::Component {
  public:
    engine::Ref<engine::ScrollRect> scroll;
    engine::Ref<GameObject> content;
    void OnEnable() override { pending_ = true; }
    void LateUpdate() override {
        engine::ScrollRect* sr = scroll.get();
        GameObject* c = content.get();
        if (!pending_ || !sr || !c) return;
        engine::Transform* list = c->transform();
        const int n = list->childCount();
        if (n < 2 || !(RectTransform::Of(c)->rect().height > 0)) return;
        pending_ = false;
        for (int i = 0; i < n; ++i) {
            engine::Transform* icon = list->GetChild(i)->Find("SelectedIcon");
            auto* mark = icon ? icon->GetComponent<engine::Text>() : nullptr;
            if (mark && mark->text == MusicPanelController::kMark) {
                sr->setVerticalNormalizedPosition(1.f - static_cast<float>(i) /
                                                            static_cast<float>(n - 1));
                return;
            }
        }
        sr->setVerticalNormalizedPosition(1);
    }

  private:
    bool pending_ = true;
};

struct PanelParts {
    GameObject* card = nullptr;
    GameObject* content = nullptr;  // the entries' parent, carrying the marks' controller
    GameObject* list = nullptr;
    engine::Toggle* toggle = nullptr;
};

// A card over the pause screen: title, switch, a scrolling list and Close, hidden until opened.
PanelParts PanelCard(GameObject* canvas, GameObject* pauseCard, const std::string& name,
                     const std::string& title, const std::string& switchName,
                     const std::string& switchText) {
    PanelParts p;
    GameObject* dim = Backdrop(name, canvas, Color::white())->gameObject();
    Themed(dim, GameLook::Dim());
    dim->AddComponent<CoverCard>()->card = pauseCard;
    p.card = Card(dim, {0, 0}, {kCardWidth, kCardHeight});
    ThemeCard(p.card);
    Themed(Label(p.card, title, {.size = 60, .style = kBold},
                 Anchors{{0, 1}, {1, 1}, {40, -130}, {-40, -30}}, "Title"),
           ThemeRole::Ink);
    p.toggle = SwitchRow(p.card, switchName, switchText, -150);
    p.list = Node("List", p.card);
    Span(p.list, {0, 0}, {1, 1}, {60, 200}, {-60, -300});
    p.list->AddComponent<engine::RectMask2D>();
    Paint(p.list, Color(0, 0, 0, 0));  // takes the drag between entries
    auto* scroll = p.list->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    p.content = Node("Content", p.list);
    RectTransform* contentRt = Place(p.content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* column = p.content->AddComponent<engine::VerticalLayoutGroup>();
    column->spacing = 16;
    column->childControlWidth = true;
    column->childForceExpandWidth = true;
    p.content->AddComponent<engine::ContentSizeFitter>()->verticalFit =
        engine::ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = contentRt;
    auto* toMark = p.list->AddComponent<ScrollToMark>();
    toMark->scroll = scroll;
    toMark->content = p.content;
    engine::Button* close =
        MakeButton("CloseButton", p.card, shell::Say("Close"), kChoice, {48, kInk}, Rounded(34));
    Place(close->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {520, 130});
    DressButton(close);
    engine::Ref<GameObject> panel(dim);
    close->onClick.AddPersistentListener([panel] {
        if (panel) panel->SetActive(false);
    });
    return p;
}

// The credits a track file carries, as the entry shows them; empty when it names none.
std::string CreditsOf(const std::string& path) {
    auto bytes = engine::Files::ReadAllBytes(path);
    if (!bytes) return {};
    auto info = engine::ProbeVorbis(*bytes);
    if (!info || (info->artist.empty() && info->license.empty())) return {};
    const std::string title = info->title.empty() ? content::TrackDisplayName(path) : info->title;
    return shell::Fill(shell::Say("Audio.Credits"),
                       {{"title", title},
                        {"author", info->artist.empty() ? "?" : info->artist},
                        {"license", info->license.empty() ? "?" : info->license}});
}

// Hands the stored choices to the game controller whenever it comes on (a game starts or is
// resumed: its enabling resets the players from the settings), and follows the two switches.
class AudioChoices : public engine::Component {
  public:
    engine::Ref<gameplay::GameController> gameController;
    engine::Ref<MusicPanel> music;
    engine::Ref<SoundsPanel> sounds;
    engine::Ref<GameObject> emptyNote;
    engine::AudioClipPtr defaultMusic;

    void LateUpdate() override {
        gameplay::GameController* gc = gameController.get();
        const bool on = gc && gc->isActiveAndEnabled();
        if (on && !applied_) Apply();
        applied_ = on;
    }

    // The lists, built once; the credits under the track names.
    void Build() {
        MusicPanel* m = music.get();
        SoundsPanel* s = sounds.get();
        if (m && !built_) {
            built_ = true;
            m->GenerateViewMusic();
            engine::Transform* list = m->content ? m->content->transform() : nullptr;
            for (int i = 1; list && i < list->childCount(); ++i) {
                const size_t file = static_cast<size_t>(i - 1);
                if (file >= m->array.size()) break;
                engine::Transform* entry = list->GetChild(i);
                engine::Transform* t = entry->Find("Credits");
                const std::string credits = CreditsOf(m->array[file]);
                if (!t || credits.empty()) continue;
                t->GetComponent<engine::Text>()->text = credits;
                t->gameObject()->SetActive(true);
                if (engine::Transform* n = entry->Find("SelectedIcon/NameText"))
                    Place(n->gameObject(), {1, 0.45f}, {1, 1}, {0, 0.5f}, {16, -7},
                          {kEntryWidth - 140, -14});
            }
            if (GameObject* note = emptyNote.get()) note->SetActive(m->array.empty());
        }
        if (s) s->GenerateViewSounds();
    }

    void Apply() {
        gameplay::GameController* gc = gameController.get();
        SoundsPanel* s = sounds.get();
        MusicPanel* m = music.get();
        if (!gc) return;
        Build();
        if (s) {
            // With nothing chosen the join plays the sound the list marks, so the mark never
            // names a sound other than the one heard.
            if (Prefs::HasKey(gameplay::kSelectedSoundKey))
                s->SetSelectedMusic();
            else if (s->audioClips.size() > SoundsPanel::kDefaultEntry)
                gc->soundAssemble = s->audioClips[SoundsPanel::kDefaultEntry];
            s->GenerateViewSounds();
        }
        // The settings' music switch off keeps the game silent; the panel's own switch and
        // choice apply under it.
        if (m && Prefs::GetString("Music") != "False") {
            m->SetSelectedMusic();
            m->GenerateViewMusic();
        }
    }

    void MusicSwitched(bool on) {
        Prefs::SetInt(gameplay::kToggleMusicKey, on ? 1 : 0);
        gameplay::GameController* gc = gameController.get();
        MusicPanel* m = music.get();
        if (!m) return;
        if (on && gc && !Prefs::HasKey(gameplay::kSelectedMusicKey)) gc->musicMain = defaultMusic;
        if (on) m->SetSelectedMusic();
        m->GenerateViewMusic();
    }

    void SoundSwitched(bool on) {
        Prefs::SetInt(gameplay::kToggleSoundKey, on ? 1 : 0);
        gameplay::GameController* gc = gameController.get();
        SoundsPanel* s = sounds.get();
        if (!s) return;
        if (on && gc) {
            gc->SetSoundActive(true);
            applied_ = false;  // the chosen (or marked) snap sound again, next LateUpdate
        }
        s->GenerateViewSounds();
        if (on)
            if (MusicPanelController* marks = s->musicController.get())
                marks->SelectPanel(Prefs::HasKey(gameplay::kSelectedSoundIdKey)
                                       ? Prefs::GetInt(gameplay::kSelectedSoundIdKey)
                                       : SoundsPanel::kDefaultEntry);
    }

  private:
    bool applied_ = false;
    bool built_ = false;
};

}  // namespace

AudioPanels BuildAudioPanels(const AudioPanelInputs& in) {
    AudioPanels out;
    if (!in.pauseCanvas || !in.pauseCard || !in.gameController) return out;
    // The scene's switches start on; a stored choice of the player's wins.
    for (const char* key : {gameplay::kToggleMusicKey, gameplay::kToggleSoundKey})
        if (!Prefs::HasKey(key)) Prefs::SetInt(key, 1);

    PanelParts music =
        PanelCard(in.pauseCanvas, in.pauseCard, "MusicPanel", shell::Say("Audio.Music"),
                  "ToggleMusic", shell::Say("Audio.MusicSwitch"));
    PanelParts sounds =
        PanelCard(in.pauseCanvas, in.pauseCard, "SoundsPanel", shell::Say("Audio.Sounds"),
                  "ToggleSound", shell::Say("Audio.SoundSwitch"));
    engine::Text* empty = Label(music.card, shell::Say("Audio.NoTracks"), {.size = 38},
                                Anchors{{0, 0}, {1, 1}, {80, 420}, {-80, -560}}, "Empty");
    Themed(empty, ThemeRole::SoftInk);

    auto* mp = music.card->AddComponent<MusicPanel>();
    mp->content = music.content;
    mp->gameController = in.gameController;
    mp->musicController = music.content->AddComponent<MusicPanelController>();
    mp->panel = [](engine::Transform* parent) { return Entry(parent, 140, true); };
    mp->offPanel = true;
    mp->offText = shell::Say("Off");
    auto* sp = sounds.card->AddComponent<SoundsPanel>();
    sp->content = sounds.content;
    sp->gameController = in.gameController;
    sp->musicController = sounds.content->AddComponent<MusicPanelController>();
    sp->panel = [](engine::Transform* parent) { return Entry(parent, 110, false); };
    // The switch turns the sounds off; an "Off" entry would switch every game sound off too.
    sp->offPanel = false;
    sp->offText = shell::Say("Off");

    // On its own object: the pause canvas is hidden while the game runs.
    GameObject* logic = GameObject::Create("AudioChoices");
    auto* choices = logic->AddComponent<AudioChoices>();
    choices->gameController = in.gameController;
    choices->music = mp;
    choices->sounds = sp;
    choices->emptyNote = empty->gameObject();
    choices->defaultMusic = in.defaultMusic;
    engine::Ref<AudioChoices> ref(choices);
    music.toggle->onValueChanged.AddPersistentListener([ref](bool on) {
        if (ref) ref->MusicSwitched(on);
    });
    sounds.toggle->onValueChanged.AddPersistentListener([ref](bool on) {
        if (ref) ref->SoundSwitched(on);
    });

    // The two buttons on the pause card.
    GameObject* row = Node("AudioRow", in.pauseCard);
    Centred(row, {0, in.rowY}, {520, 110});
    struct Opener {
        const char* name;
        const char* text;
        GameObject* panel;
        float x0, x1;
    };
    const Opener openers[] = {
        {"MusicButton", "Audio.Music", music.card->transform()->parent()->gameObject(), 0, 0.48f},
        {"SoundsButton", "Audio.Sounds", sounds.card->transform()->parent()->gameObject(), 0.52f,
         1}};
    for (const Opener& o : openers) {
        engine::Button* b =
            MakeButton(o.name, row, shell::Say(o.text), kChoice, {36, kInk}, Rounded(30));
        Span(b->gameObject(), {o.x0, 0}, {o.x1, 1});
        DressButton(b);
        engine::Ref<GameObject> panel(o.panel);
        b->onClick.AddPersistentListener([panel, ref] {
            if (AudioChoices* c = ref.get()) c->Build();
            if (panel) panel->SetActive(true);
        });
        o.panel->SetActive(false);
    }
    out.music = mp;
    out.sounds = sp;
    return out;
}

}  // namespace scenes
