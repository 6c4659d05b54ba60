#pragma once
// The background-music tracks the player can choose from live in <data dir>/Music, one file per
// track named after it. GetMusic keeps that folder in step with the server's list once per run:
// it drops what the server withdrew, then fetches what is missing, in the background, at the
// lowest priority so the screens' own requests go first.
#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "server/server_talker.h"

namespace content {

// The folder of the downloaded tracks: <persistent data directory>/Music.
std::string MusicDirectory();

// A name that can only ever mean one file inside the music folder: not empty, not "." or "..",
// no separator and no NUL. Anything else from the server could reach outside the folder.
bool IsPlainTrackName(std::string_view name);

// The name a list shows for a track file: the file-name part of a path, without its extension
// (from the last dot on). A name whose only dot is its first character keeps it ("..ogg" has
// none to lose either way).
std::string TrackDisplayName(std::string_view pathOrName);

// Whether an answer to "getOneMusic" says the track is withdrawn. Only an answer that says so
// counts: the JSON false our server sends, or the text "False"/"false" older servers send. No
// answer (null), an error object or any other value keeps the track.
bool SaysWithdrawn(const engine::Json& answer);

// Where a track may be fetched from: https anywhere, http only from this machine, so a track
// never travels in the clear from elsewhere.
bool IsAllowedTrackLink(std::string_view link);

class GetMusic : public engine::Component {
  public:
    // The one GetMusic of the run; a later one destroys its own object at once.
    static inline engine::Ref<GetMusic> playerInstance;

    Server::ServerTalker serv;

    // What this instance did, for the screens and the tests: the local tracks it asked the
    // server about, the ones it deleted as withdrawn, and the downloads it started.
    int tracksChecked = 0;
    int tracksRemoved = 0;
    int downloadsStarted = 0;
    // Set once both passes have run (the downloads themselves may still be under way).
    bool finished = false;

    void Awake() override;

  private:
    engine::Routine Run();
    engine::Routine RemoveWithdrawn();
    engine::Routine DownloadMissing();
};

}  // namespace content
