#pragma once
// The game scene's music list: "Off" (optionally) and every track of the music folder, the
// chosen one marked, the choice handed to the game controller. The choice is stored by the
// track's file name as well as its place, and found again by name when the list is rebuilt, so
// a track withdrawn since (the list shifts) never leaves the mark on the wrong entry.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class AudioSource;
class GameObject;
class Transform;
}  // namespace engine

namespace gameplay {

class GameController;

inline constexpr const char* kSelectedMusicKey = "SelectedMusic";
inline constexpr const char* kSelectedMusicIdKey = "SelectedMusicId";
inline constexpr const char* kSelectedSoundIdKey = "SelectedSoundId";
inline constexpr const char* kToggleMusicKey = "ToggleToggleMusic";
inline constexpr const char* kSelectedSoundKey = "SelectedSound";
inline constexpr const char* kToggleSoundKey = "ToggleToggleSound";

// The selection marks of a list: each entry's child "SelectedIcon" shows "➤" in bold on the
// chosen entry and a blank elsewhere.
class MusicPanelController : public engine::Component {
  public:
    static constexpr const char* kMark = "\xE2\x9E\xA4";  // ➤
    // A negative id means the stored sound choice.
    void SelectPanel(int id);
    void DeselectPanels();
    static void DeleteMusic();
    static void DeleteSound();
};

class MusicPanel : public engine::Component {
  public:
    engine::Ref<engine::GameObject> content;  // carries the MusicPanelController
    engine::Ref<GameController> gameController;
    // Makes one list entry under its parent: a button on the entry's object, a child
    // "SelectedIcon" text and under it a child "NameText" text.
    std::function<engine::GameObject*(engine::Transform*)> panel;
    engine::Ref<MusicPanelController> musicController;
    bool offPanel = false;
    // The localised "Off" text (the scene looks it up; this module has no language files).
    std::string offText = "Off";
    // Full paths of the music files, in directory order.
    std::vector<std::string> array;

    void GenerateViewMusic();
    void CreateListMusic();
    void AddElementsOfMusic(int index, const std::string& name);
    void SetSelectedMusic();
    void SetButtons(bool on);

    // The entry the stored choice names: by the file name of "SelectedMusic" ("Off" text for
    // the "Off" entry), -1 when the list no longer holds it.
    int StoredEntry() const;

  private:
    std::vector<std::string> entries_;  // what each entry stands for: a path or the "Off" text
    void Choose(int index);
};

// The snap-sound list: "Off" (optionally) and every built-in sound; a click previews the sound
// and hands it to the game controller. With nothing chosen yet, entry 14 is marked.
class SoundsPanel : public engine::Component {
  public:
    static inline const std::string pathToSounds = "Audio/Sounds";
    static constexpr int kDefaultEntry = 14;

    std::vector<engine::AudioClipPtr> audioClips;
    engine::AudioSource* audioSource = nullptr;  // on the same object; made when missing
    engine::Ref<engine::GameObject> content;
    engine::Ref<GameController> gameController;
    std::function<engine::GameObject*(engine::Transform*)> panel;
    engine::Ref<MusicPanelController> musicController;
    bool offPanel = false;
    std::string offText = "Off";

    void GenerateViewSounds();
    void CreateListSounds();
    void AddElementsOfSounds(int index, const std::string& name);
    void SetSelectedMusic();
    void PlayOnce(int clipIndex);
    void SetButtons(bool on);

  private:
    bool built_ = false;
    void Choose(int index, const std::string& name);
};

}  // namespace gameplay
