#pragma once
// Puzzle codes: a short text that names a catalogue picture and everything that makes one
// puzzle of it (piece grid, knob shape, rotation, the seeds of the cut and of the scatter), so a
// friend who enters it plays the same puzzle, piece for piece, laid out the same way.
//
// The text is Crockford base-32 (no I, L, O, U; read case-blind, I and L as 1, O as 0), in groups
// of four joined by "-", over a few bytes: a version, the fields as varints, and two check bytes
// (of an MD5), so a mistyped code is told apart from one naming a picture the server lacks.
//
// The server is named by its API address, except one on the sharer's own machine (the game's
// embedded server, on a port that changes between starts): such a code names "the player's own
// server", whose demo catalogue has the same pictures under the same ids. A code is played only
// against the server this game talks to; one naming another server is refused with a message,
// never used to point the game at an address read from a code.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/routine.h"
#include "server/server_talker.h"

namespace content {

struct PuzzleCode {
    bool ownMachine = true;  // the server ran on the sharer's machine (loopback)
    std::string server;      // its API address, when not
    int pictureId = 0;
    int cols = 0, rows = 0;
    int pieceType = 0;  // 0 smooth, 1 square, 2 arrow
    bool rotation = false;
    int cutSeed = 0;
    int scatterSeed = 0;
    bool operator==(const PuzzleCode&) const = default;
};

// The code for `code`'s fields ("" when a field is out of range: grid 2..35, type 0..2, picture
// id not negative).
std::string EncodePuzzleCode(const PuzzleCode& code);
// The fields of a code the player typed or pasted (spaces, dashes and case do not matter);
// empty when it is not a well-formed code of this version.
std::optional<PuzzleCode> DecodePuzzleCode(std::string_view text);

// Whether `url` names this machine: http(s) to 127.0.0.1 (any 127/8), localhost or [::1].
bool IsLoopbackAddress(std::string_view url);
// Code fields for a server at `address`: ownMachine for a loopback one, else the address.
void SetCodeServer(PuzzleCode& code, const std::string& address);
// Whether a code's server is the one this game talks to (Server::ServerProperties::Address()).
bool NamesOwnServer(const PuzzleCode& code);

// The preference under which the menu hands a code to the game scene ("PuzzleCode").
inline constexpr const char* kPuzzleCodeKey = "PuzzleCode";

// Finds the catalogue pictures of codes through the protocol's own lists: the categories, then
// each category's pictures (answers from the response cache when fresh), until one matches.
//
//   MakeCode(path, fields)  -> codeMade(code text) when "Path" is a catalogue picture's local
//                              copy; else message("Code.LocalPhoto" / "Code.Offline")
//   PlayCode(text)          -> the picture downloaded, "Path" and kPuzzleCodeKey stored, then
//                              ready(); else message(key) and nothing stored
class PuzzleCodeController : public engine::Component {
  public:
    engine::Event<std::string> codeMade;
    engine::Event<std::string> message;  // a language key
    engine::Event<> ready;

    void MakeCode(std::string path, PuzzleCode fields);
    void PlayCode(std::string text);
    bool busy() const { return busy_; }

  private:
    struct Found {
        bool answered = false;  // the catalogue could be read at all
        bool found = false;
        int id = 0;
        std::string image;
        bool open = false;
    };
    // Walks the catalogue until `match` holds for a picture's id and image address.
    engine::Routine find(std::function<bool(int id, const std::string& image)> match, Found* out);
    engine::Routine makeCode(std::string path, PuzzleCode fields);
    engine::Routine playCode(std::string text);

    Server::ServerTalker talker_;
    bool busy_ = false;
};

}  // namespace content
