#pragma once
// The game scene's music and snap-sound panels, opened from the pause card: each a card over
// the pause screen with its switch ("ToggleMusic", "ToggleSound", remembered as "Toggle" + the
// name), its list (the mark on the choice) and a Close button. The music list is "Off" and the
// downloaded tracks, each with the credits its file carries; the sound list is every built-in
// snap sound, previewed on a tap.
//
//   Pause/AudioRow                 MusicButton, SoundsButton (on the pause card)
//   Pause/MusicPanel               card: Title, ToggleMusic, List/Content (entries), Empty, Close
//   Pause/SoundsPanel              card: Title, ToggleSound, List/Content (entries), Close
//
// The choices reach the game controller each time it is enabled (a game starts or resumes) and
// whenever a switch or an entry changes.
#include "engine/audio/audio_clip.h"

namespace engine {
class GameObject;
}
namespace gameplay {
class GameController;
class MusicPanel;
class SoundsPanel;
}  // namespace gameplay

namespace scenes {

struct AudioPanelInputs {
    engine::GameObject* pauseCanvas = nullptr;  // the panels go over everything on it
    engine::GameObject* pauseCard = nullptr;    // the row of the two buttons goes on it
    float rowY = 0;                             // where on the card, canvas units from its centre
    gameplay::GameController* gameController = nullptr;
    // What plays while nothing was chosen (the scene's own loop), given back when the music
    // switch comes on again with no track chosen.
    engine::AudioClipPtr defaultMusic;
};

struct AudioPanels {
    gameplay::MusicPanel* music = nullptr;
    gameplay::SoundsPanel* sounds = nullptr;
};

AudioPanels BuildAudioPanels(const AudioPanelInputs& inputs);

}  // namespace scenes
