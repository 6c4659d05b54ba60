#pragma once
// The set-up of a game from the chosen picture: RuntimeGeneration starts the generation (from the
// preference "Path" or a texture in memory) and hands the new puzzle to the game controller;
// CountPieceController fills the piece-count carousel; PieceCountCarousel sets the generator's
// grid when the carousel settles (and moves it on a click or a wheel notch); GridPreview shows
// the grid picture for the chosen count; SetupPicture shows the chosen picture.
//
// Piece-count table (carousel index -> pieces, rows x cols, coins paid):
//   0: 6 2x3 2   1: 24 4x6 6   2: 35 5x7 8    3: 54 6x9 12
//   4: 96 8x12 20 5: 150 10x15 36 6: 216 12x18 42 7: 294 14x21 50
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/vector.h"
#include "engine/render/picture_loader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/ui/event_system.h"

namespace board {
class PuzzleGenerator_Runtime;
}
namespace engine {
class Button;
class Carousel;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine

namespace gameplay {

class GameController;

struct GridSize {
    int rows = 0;
    int cols = 0;
};
// The grid of a carousel index (an index outside 0..7 gives 2 x 3, as the carousel does).
GridSize GridForIndex(int index);
// The grid of a piece count of the table; {0, 0} when the count is not in it.
GridSize GridForPieces(int pieces);
// The piece count of a row count of the table (2 -> 6 ... 14 -> 294); 0 when not in it.
int PiecesForRows(int rows);

// A message for the player, before it is put into words: a text key and the values its wording
// names ("{width}"), so that the scene can say it in the interface language.
struct Wording {
    std::string key;
    std::vector<std::pair<std::string, std::string>> values;
    bool empty() const { return key.empty(); }
};

class RuntimeGeneration : public engine::Component {
  public:
    engine::TexturePtr image;
    bool clearOldSaves = true;
    std::string pathToImage;
    engine::Ref<board::PuzzleGenerator_Runtime> puzzleGenerator;
    engine::Ref<GameController> gameController;
    engine::Ref<engine::GameObject> loadingPanel;
    engine::Ref<engine::Button> shuffleButton;

    // What the set-up shows when the picture cannot be fetched: the panel (with its message
    // text) and how long to wait at most, in real seconds. The panel's own buttons lead back.
    engine::Ref<engine::GameObject> failedPanel;
    engine::Ref<engine::Text> failedMessage;
    float loadTimeout = 30;
    // Puts a message into words; the scene gives the interface language's look-up (this module
    // sits below the shell). Unset, the key itself is shown.
    std::function<std::string(const Wording&)> say;
    // Raised when the picture could not be fetched (after the message is shown).
    engine::Event<> loadFailed;

    // The smallest picture side the set-up cuts: below it the pieces would be a few pixels.
    static constexpr int kMinPictureSide = 32;
    // Why the picture at `url` cannot be played, as a message for the player; empty when it can,
    // or when it cannot be told before it is fetched (a web address). A picture file is decoded
    // to tell (and the decode kept for the game that plays it next); this waits for it.
    static Wording PictureProblem(const std::string& url);
    // The same for a picture file's finished load.
    static Wording PictureProblem(const engine::PictureLoad& load);

    void Awake() override;
    // A picture file starts decoding here, in the background, so that it is ready when the
    // player presses Start; one that cannot be played is reported as soon as that is known.
    void Start() override;
    void OnDestroy() override;

    // cutAtOnceIfDecoded: the Start button's press, after which nothing else of the frame
    // waits, so a picture decoded while the player chose is cut and played in that same frame.
    // A resumed game keeps the default: its saved state is laid on after this returns.
    void GeneratePuzzle(bool cutAtOnceIfDecoded = false);
    engine::Routine StartPuzzleWhenReady();
    void SetRows(float) {}
    void SetCols(float) {}

    bool generating() const { return generating_; }

    // A puzzle code handed over by the menu (content::kPuzzleCodeKey): the generator takes its
    // grid, knob shape, rotation and both seeds and the game starts without the set-up screen.
    // False (and nothing changed) when there is none or it does not decode; the key is used up.
    bool StartFromCode();

  private:
    // Shows `shown` on the failure panel and logs `why`.
    void failLoading(const Wording& shown, const std::string& why);
    engine::Routine CheckPicture(std::string url);
    std::string checkedUrl_;  // passed PictureProblem when the scene started
    std::string startUrl_;    // its decode began when the scene started
    bool generating_ = false;
    bool fromCode_ = false;  // the generation under way plays a puzzle code
    int generation_ = 0;     // a second GeneratePuzzle retires the routine of the first
    double begun_ = 0;       // when the last GeneratePuzzle was called, real seconds
};

class CountPieceController : public engine::Component {
  public:
    // Makes one carousel panel, as a template would be copied: a child "Text" (piece count) and
    // a child "Price" with its own child "Text" (coins paid).
    std::function<engine::GameObject*()> prefab;
    engine::Vector2 count{6, 8};  // panels on a phone (x) and on a tablet (y)
    engine::Ref<engine::Carousel> scroll;

    void Start() override;
    void GeneratePanels(int n);
};

// The game's additions to the snapping carousel of piece counts: on every settle it logs
// "CurrentPanel <index>", sets the generator's grid, and raises panelChanged (GridPreview.SetGrid
// is bound there). It sits on the carousel's object.
//
// A click on a panel brings that panel to the middle; a wheel notch moves one panel (turned
// away from the player, or to the right, shows the next count, as the scroll view would move).
class PieceCountCarousel : public engine::Component,
                           public engine::IPointerClickHandler,
                           public engine::IScrollHandler {
  public:
    engine::Ref<engine::Carousel> carousel;                       // on the same object when unset
    engine::Ref<board::PuzzleGenerator_Runtime> puzzleGenerator;  // main camera's object when unset
    engine::Event<int> panelChanged;
    engine::Event<int> panelChanging;

    void Start() override;
    void OnPanelSettled(int index);
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnScroll(engine::PointerEventData& e) override;

  private:
    float wheel_ = 0;  // wheel travel not yet turned into a step (smooth wheels, touchpads)
};

class GridPreview : public engine::Component {
  public:
    std::array<engine::TexturePtr, 8> _sprites{};  // grid pictures for 6 ... 294 pieces
    engine::Ref<board::PuzzleGenerator_Runtime> puzzleGenerator;
    engine::Ref<engine::RawImage> rawImage;
    // Draw the preview for the generator's grid and knob shape, at the picture element's size,
    // instead of showing _sprites (which show one shape only). SetGrid is then also what a
    // change of shape or of the element's size calls.
    bool drawShape = false;

    void Start() override;
    void SetGrid();

  private:
    struct Drawn {
        int rows = 0, cols = 0, width = 0, height = 0;
        const engine::Texture2D* tab = nullptr;
    };
    Drawn drawn_;
};

// Shows the picture the game will be cut from on the set-up screen: loaded from the preference
// "Path" into `picture`, fitted inside `box` (its size when the scene starts) with its own
// shape, and every element of `fitted` (the grid preview over it) given the same rectangle.
// Nothing is shown while it loads or when it cannot be loaded; the set-up reports that.
class SetupPicture : public engine::Component {
  public:
    engine::Ref<engine::RawImage> picture;
    std::vector<engine::Ref<engine::RectTransform>> fitted;
    engine::Event<> fittedChanged;  // raised once the elements took the picture's shape

    void Start() override;
    engine::Routine Load(std::string path);
    // Fits the elements to a picture of that size (pixels) inside the box.
    void Fit(int width, int height);
    // How many picture pixels a side make one screen pixel of the fitted box (1 when the
    // picture is not larger than it is shown).
    int ShrinkFactor(int width, int height) const;

  private:
    engine::Vector2 box_;
};

}  // namespace gameplay
