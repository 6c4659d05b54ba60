/*
 * Builds the music list and the sound list, one button per entry, and carries a click on to the
 * marks, the prefs and the game controller. One index serves as the entry's child position, its
 * stored id and the argument of Choose, so entries must be added in order and the list object must
 * hold nothing else. GenerateViewMusic and GenerateViewSounds make the entries first; later calls
 * reuse them and apply the toggle pref. The indices are fixed at that point, so offPanel has to be
 * set beforehand.
 */
#include "gameplay/music_panel.h"

#include "content/music_catalogue.h"
#include "engine/audio/audio_source.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/game_controller.h"

namespace gameplay {

using engine::Prefs;

namespace {

engine::Text* IconOf(engine::Transform* entry) {
    engine::Transform* icon = entry->Find("SelectedIcon");
    return icon ? icon->gameObject()->GetComponent<engine::Text>() : nullptr;
}

// Cuts after the last slash of either kind, so "a/b\c.ogg" gives "c.ogg"; a name without a
// separator comes back whole.
std::string FileNameOf(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A new entry from the template: blank mark, its name shown, a click that runs onClick.
engine::GameObject* MakeEntry(const std::function<engine::GameObject*(engine::Transform*)>& make,
                              engine::GameObject* list, const std::string& shown,
                              std::function<void()> onClick) {
    if (!list || !make) return nullptr;
    engine::GameObject* entry = make(list->transform());
    if (!entry) return nullptr;
    if (engine::Text* icon = IconOf(entry->transform())) icon->text = " ";
    if (engine::Transform* nameT = entry->transform()->Find("SelectedIcon/NameText"))
        if (auto* text = nameT->gameObject()->GetComponent<engine::Text>()) text->text = shown;
    // An entry without a Button is still returned and keeps its place in the list; it just cannot
    // be clicked.
    if (auto* button = entry->GetComponent<engine::Button>())
        button->onClick.AddPersistentListener(std::move(onClick));
    return entry;
}

void SetListButtons(engine::GameObject* list, bool on) {
    if (!list) return;
    for (int i = 0; i < list->transform()->childCount(); ++i)
        if (auto* b = list->transform()->GetChild(i)->gameObject()->GetComponent<engine::Button>())
            b->setInteractable(on);
}

}  // namespace

// Marks by child position, so an id beyond the last child leaves the whole list blank.
void MusicPanelController::SelectPanel(int id) {
    if (id < 0) id = Prefs::GetInt(kSelectedSoundIdKey);
    engine::Transform* list = transform();
    for (int i = 0; i < list->childCount(); ++i) {
        if (engine::Text* icon = IconOf(list->GetChild(i))) {
            icon->text = i == id ? kMark : " ";
            icon->fontStyle = i == id ? engine::FontStyle::Bold : engine::FontStyle::Normal;
        }
    }
}

// Leaves the font style alone, since SelectPanel sets it again on every entry along with the text.
void MusicPanelController::DeselectPanels() {
    engine::Transform* list = transform();
    for (int i = 0; i < list->childCount(); ++i)
        if (engine::Text* icon = IconOf(list->GetChild(i))) icon->text = " ";
}

// Both keys go together: StoredEntry then returns -1, and MusicPanel::SetSelectedMusic hands no
// track to the controller.
void MusicPanelController::DeleteMusic() {
    Prefs::DeleteKey(kSelectedMusicKey);
    Prefs::DeleteKey(kSelectedMusicIdKey);
}

void MusicPanelController::DeleteSound() {
    Prefs::DeleteKey("SelectedSound");
    Prefs::DeleteKey(kSelectedSoundIdKey);
}

void MusicPanel::CreateListMusic() {
    array.clear();
    const std::string dir = content::MusicDirectory();
    for (const std::string& name : engine::Files::ListFiles(dir)) array.push_back(dir + "/" + name);
}

// Entries are built while entries_ is empty, so a call that could make none is tried again by the
// next one. An array filled beforehand is used as it stands instead of the folder's listing.
void MusicPanel::GenerateViewMusic() {
    if (entries_.empty()) {
        if (array.empty()) CreateListMusic();
        if (offPanel) AddElementsOfMusic(0, offText);
        // With the "Off" entry at 0 the tracks move up by one: array[0] becomes entry 1 and
        // array[2] entry 3.
        for (size_t i = 0; i < array.size(); ++i)
            AddElementsOfMusic(static_cast<int>(i) + (offPanel ? 1 : 0), array[i]);
    }
    if (Prefs::GetInt(kToggleMusicKey) == 0) {
        if (GameController* gc = gameController.get()) gc->SetMusicActive(false);
        if (MusicPanelController* marks = musicController.get()) marks->DeselectPanels();
        SetButtons(false);
        return;
    }
    SetButtons(true);
    // Looked up on each call, so the marks cleared while music was off return to the stored track.
    // Activating the music is not done here but in SetSelectedMusic.
    const int stored = StoredEntry();
    if (MusicPanelController* marks = musicController.get()) {
        if (stored >= 0)
            marks->SelectPanel(stored);
        else
            marks->DeselectPanels();
    }
}

void MusicPanel::AddElementsOfMusic(int index, const std::string& name) {
    // The click holds a Ref instead of a bare this, so a click that comes after the panel is gone
    // does nothing.
    engine::Ref<MusicPanel> self(this);
    const std::string shown =
        (offPanel && index == 0) ? name : content::TrackDisplayName(FileNameOf(name));
    if (!MakeEntry(panel, content.get(), shown, [self, index] {
            if (MusicPanel* p = self.get()) p->Choose(index);
        }))
        return;
    // Resizing to index + 1 would cut off higher entries, hence the need to add in ascending
    // order.
    entries_.resize(static_cast<size_t>(index) + 1);
    entries_[static_cast<size_t>(index)] = name;
}

void MusicPanel::Choose(int index) {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
    const std::string& name = entries_[static_cast<size_t>(index)];
    if (MusicPanelController* marks = musicController.get()) marks->SelectPanel(index);
    Prefs::SetString(kSelectedMusicKey, name);
    Prefs::SetInt(kSelectedMusicIdKey, index);
    if (GameController* gc = gameController.get()) gc->SetMusic(name);
}

int MusicPanel::StoredEntry() const {
    if (!Prefs::HasKey(kSelectedMusicKey)) return -1;
    const std::string stored = Prefs::GetString(kSelectedMusicKey);
    if (offPanel && stored == offText) return 0;
    const std::string file = FileNameOf(stored);
    // Starts past the "Off" entry, whose text is not a file name. The first entry with the same
    // file name wins.
    for (size_t i = offPanel ? 1 : 0; i < entries_.size(); ++i)
        if (FileNameOf(entries_[i]) == file) return static_cast<int>(i);
    return -1;
}

void MusicPanel::SetSelectedMusic() {
    GameController* gc = gameController.get();
    if (!gc) return;
    if (Prefs::HasKey(kSelectedMusicKey)) {
        // Found again by file name, so a moved data directory still plays the chosen track.
        const std::string stored = Prefs::GetString(kSelectedMusicKey);
        const std::string file = FileNameOf(stored);
        const std::string here = content::MusicDirectory() + "/" + file;
        // The rebuilt path is used only when the name passes the check and the file exists in the
        // present music folder. Otherwise the stored string goes through unchanged, which is also
        // how the "Off" text reaches the controller.
        gc->SetMusic(content::IsPlainTrackName(file) && engine::Files::Exists(here) ? here
                                                                                    : stored);
    }
    if (Prefs::GetInt(kToggleMusicKey) != 0) {
        gc->SetMusicActive(true);
    } else {
        gc->SetMusicActive(false);
        if (MusicPanelController* marks = musicController.get()) marks->DeselectPanels();
    }
}

void MusicPanel::SetButtons(bool on) {
    SetListButtons(content.get(), on);
}

void SoundsPanel::CreateListSounds() {
    audioClips = engine::AudioClip::LoadAll(pathToSounds);
}

// built_ is set before loading, so the clips are loaded here once, even if none were found.
void SoundsPanel::GenerateViewSounds() {
    if (!audioSource) audioSource = gameObject()->GetComponent<engine::AudioSource>();
    if (!audioSource) audioSource = gameObject()->AddComponent<engine::AudioSource>();
    if (!built_) {
        built_ = true;
        CreateListSounds();
        if (!audioClips.empty()) {
            if (offPanel) AddElementsOfSounds(0, offText);
            for (size_t i = 0; i < audioClips.size(); ++i)
                AddElementsOfSounds(static_cast<int>(i) + (offPanel ? 1 : 0),
                                    audioClips[i]->name());
            // Only the mark is set: the default is neither stored nor played. Entry 14 is
            // audioClips[13] with the "Off" entry present and audioClips[14] without it.
            const int id = Prefs::HasKey(kSelectedSoundIdKey) ? Prefs::GetInt(kSelectedSoundIdKey)
                                                              : kDefaultEntry;
            if (MusicPanelController* marks = musicController.get()) marks->SelectPanel(id);
        }
    }
    // Has to follow the marking above, so that a list first built with the sound off ends up with
    // no mark.
    if (Prefs::GetInt(kToggleSoundKey) == 0) {
        if (GameController* gc = gameController.get()) gc->SetSoundActive(false);
        if (MusicPanelController* marks = musicController.get()) marks->DeselectPanels();
        SetButtons(false);
    } else {
        SetButtons(true);
    }
}

void SoundsPanel::AddElementsOfSounds(int index, const std::string& name) {
    engine::Ref<SoundsPanel> self(this);
    // The click keeps its own copy of the full clip name, because the entry shows only the part
    // after the last separator.
    MakeEntry(panel, content.get(), FileNameOf(name), [self, index, name] {
        if (SoundsPanel* p = self.get()) p->Choose(index, name);
    });
}

void SoundsPanel::Choose(int index, const std::string& name) {
    if (MusicPanelController* marks = musicController.get()) marks->SelectPanel(index);
    Prefs::SetString(kSelectedSoundKey, name);
    Prefs::SetInt(kSelectedSoundIdKey, index);
    // Turns the entry index back into a clip index: with "Off" present, entry 3 plays clip 2, and
    // entry 0 gives -1 and previews nothing.
    const int clip = offPanel ? index - 1 : index;
    if (clip >= 0) PlayOnce(clip);
    if (GameController* gc = gameController.get()) gc->SetSound(name);
}

// Hands over the stored sound name without a preview or a change of marks; with nothing stored the
// controller is not called.
void SoundsPanel::SetSelectedMusic() {
    if (GameController* gc = gameController.get())
        if (Prefs::HasKey(kSelectedSoundKey)) gc->SetSound(Prefs::GetString(kSelectedSoundKey));
}

void SoundsPanel::PlayOnce(int clipIndex) {
    // The source is normally found or made by GenerateViewSounds; without one, or with an index
    // outside the clips, nothing plays.
    if (!audioSource || clipIndex < 0 || static_cast<size_t>(clipIndex) >= audioClips.size())
        return;
    audioSource->PlayOneShot(audioClips[static_cast<size_t>(clipIndex)]);
}

void SoundsPanel::SetButtons(bool on) {
    SetListButtons(content.get(), on);
}

}  // namespace gameplay
