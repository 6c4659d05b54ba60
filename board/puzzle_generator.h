#pragma once
// The component that turns one picture into a playable puzzle: it draws every piece's edge codes,
// cuts and masks one texture per piece, creates the piece objects under a new puzzle root in the
// solved arrangement, attaches the board controller, the tray and the outline grid to the root
// and hands the board controller back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board_types.h"
#include "board/piece_mask.h"
#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace board {

class PuzzleController;

class PuzzleGenerator_Runtime : public engine::Component {
  public:
    // ---- Settings ----
    engine::TexturePtr square;              // tab picture with a square knob
    engine::TexturePtr smooth;              // tab picture with a rounded knob
    engine::TexturePtr arrow;               // tab picture with an arrow-shaped knob
    engine::TexturePtr subElement;          // the tab picture in use
    engine::MaterialPtr material;           // given to every piece sprite when set
    engine::MaterialPtr assembledMaterial;  // kept for the scenes; not read
    int cols = 3;                           // clamped to 2..35 when a puzzle is made
    int rows = 5;                           // clamped to 2..35
    PuzzleAnchor anchoring = PuzzleAnchor::TopLeft;
    float imageScale = 1;
    int elementBaseSize = 200;  // clamped to 2W..4W (W = width of subElement)
    int pixelsPerUnit = 200;    // clamped to 10..1024; not read while boardSize is set
    // The longer side of the board in world units, whatever the picture's pixel size, so that a
    // piece count looks and plays the same for a 50 x 40 picture and a 4000 x 3000 photo (the
    // tray's spacing, the scatter areas, the snap distance and the camera's zoom steps are all
    // world lengths). 8 is what the game's own 1600 x 1200 pictures give at 200 pixels a unit.
    // 0: the sprites use pixelsPerUnit.
    float boardSize = 8;
    bool useShadows = false;
    engine::Vector3 shadowOffset{0.1f, -0.1f, 1};
    engine::Color shadowColor{0, 0, 0, 0.5f};
    engine::MaterialPtr outlineMaterial;
    engine::Ref<engine::Transform> canvas;  // kept for the scenes; not read
    float allowedDistance = 0.75f;
    // A turned piece snaps only when it is about upright: the board controller's own tolerance.
    // (At 180 every turn passed, so a piece upside down snapped home.)
    float allowedRotation = 10;
    // The board gets allowedDistance capped at this fraction of the smaller cell side, so a
    // piece snaps or joins only when its picture lies mostly on its place, and pieces of
    // neighbouring rows and columns are never taken for neighbours. 0: no cap.
    float snapCellFraction = 0.4f;
    bool randomizeRotation = false;
    int gridWidth = 2;

    // ---- Result ----
    // The board controller of the last puzzle made; empty while a puzzle is being made and after
    // a failed load. Callers of CreateFromExternalImage poll it.
    engine::Ref<PuzzleController> puzzle;
    // A picture is being fetched for CreateFromExternalImage: once this is false with `puzzle`
    // still empty, the puzzle will not come, and failure() says why.
    bool loading() const { return loading_; }
    // Why the last puzzle could not be made; empty after a success.
    const std::string& failure() const { return failure_; }

    // The largest picture side the generator accepts; bigger pictures are refused.
    static constexpr int kMaxPictureSide = 8192;

    void SetSmoothPiece() { subElement = smooth; }
    void SetSquarePiece() { subElement = square; }
    void SetArrowPiece() { subElement = arrow; }
    int GetPieceType() const;  // 0 smooth, 1 square, 2 arrow
    bool GetRotationEnabled() const { return randomizeRotation; }
    void EnableRandomizeRotation() { randomizeRotation = true; }
    void DisableRandomizeRotation() { randomizeRotation = false; }

    // Makes the whole puzzle from a picture in memory, synchronously. Returns the board
    // controller (also kept in `puzzle`), or null when the picture cannot be cut.
    PuzzleController* CreatePuzzleFromImage(const engine::TexturePtr& _image);
    // Loads the picture from an "http://" or "file://" address and makes the puzzle once it has
    // arrived; `puzzle` stays empty until then, and for good when the load fails.
    // cutAtOnceIfDecoded: a "file://" picture already decoded (the set-up screen begins that)
    // is cut before this returns, for a caller whose own step is done by then.
    void CreateFromExternalImage(const std::string& imagePath, bool cutAtOnceIfDecoded = false);
    engine::Routine LoadTextureFromWeb(bool cutAtOnceIfDecoded = false);

    engine::TexturePtr GetSourceImage() const { return image; }
    // MD5 text of the ASCII bytes of str: 16 upper-case hex pairs joined by "-".
    std::string md5(const std::string& str) const;

    // The shapes of the last puzzle, index row * cols + col, row 0 at the top. Their masks are
    // freed once the piece textures exist.
    const std::vector<PuzzleElement>& puzzleGrid() const { return puzzleGrid_; }
    const std::string& path() const { return path_; }

    // The seed the last cut drew its edge codes from. A saved game keeps it, so that the
    // resumed game is cut into the same shapes: a fresh draw gave every piece new knobs under
    // the player's eyes, and the outline grid with them.
    int cutSeed() const { return cutSeed_; }
    // The next cut draws from `seed` instead of a new clock seed; once.
    void CutNextWithSeed(int seed) { nextCutSeed_ = seed; }
    // The board of the next puzzle scatters from `seed` first (PuzzleController::
    // ScatterNextWithSeed); once.
    void ScatterNextWithSeed(int seed) { nextScatterSeed_ = seed; }

    // World units per picture pixel of the last puzzle's sprites.
    float unitsPerPixel() const { return unitsPerPixel_; }

  private:
    // The rest of a load once the picture has arrived, or failed to (`failure` says why).
    void finishLoading(const std::string& requested, engine::TexturePtr loaded,
                       const std::string& failure);
    bool loading_ = false;
    std::string failure_;
    // Cuts every piece of `image` into puzzleGrid_; false (with the reason) when the picture
    // cannot be cut.
    bool GeneratePuzzlePieces(std::string& error);
    engine::GameObject* CreatePuzzleObjects();

    std::string path_;
    engine::TexturePtr image;
    std::vector<PuzzleElement> puzzleGrid_;
    float unitsPerPixel_ = 1.f / 200.f;
    int cutSeed_ = 0;
    std::optional<int> nextCutSeed_;
    std::optional<int> nextScatterSeed_;
};

}  // namespace board
