#pragma once
// How picking and placing pieces looks: a picked piece (or group) lifts off the board, slightly
// larger with a soft shadow under it, and settles back when it is let go; a piece that goes home
// gives a short glow at its place. It only watches the board controller (the held object, the
// loose list) and draws on top of what the board does: the board's rules, positions and saved
// strings never see it.
//
// The lift is drawn by scaling the held object about its visual centre after every other update
// of the frame and undoing that once the frame is drawn, so the board, the tray and the saves
// only ever read the object's true placement.
//
//   held                   lift -> 1 over liftTime (eased), shadow under every renderer of the
//                          held object, offset and shown with the lift
//   released               lift -> 0 over liftTime on the object that was held, while it lasts
//   a loose piece goes     glow at its solved place: its silhouette, fading out and growing
//   home (gliding there)   over glowTime; one per piece
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace board {
class PuzzleController;
}
namespace engine {
class GameObject;
class SpriteRenderer;
class Transform;
}  // namespace engine

namespace gameplay {

// The silhouette effect: every pixel takes white with the source's alpha, blurred by "_Blur"
// texture pixels; the renderer's colour tints it (black for a shadow, white for a glow).
inline constexpr const char* kSilhouetteShader = "Sprites/Silhouette";
void RegisterSilhouetteShader();

class PieceFeedback : public engine::Component {
  public:
    // The board to watch; the one on the object tagged "Puzzle_Main" when empty.
    engine::Ref<board::PuzzleController> board;
    float liftScale = 1.06f;
    float liftTime = 0.16f;
    // Where the shadow falls at full lift, in piece heights, and how dark it is.
    engine::Vector2 shadowOffset{0.06f, -0.11f};
    engine::Color shadowColor{0, 0, 0, 0.42f};
    float shadowBlur = 8;  // texture pixels
    float glowTime = 0.35f;
    float glowScale = 1.12f;
    engine::Color glowColor{1, 1, 0.92f, 0.85f};

    // The lift of the held (or last held) object, 0 resting .. 1 fully lifted (for tests).
    float lift() const { return lift_; }
    // Glows still running (for tests).
    int glowCount() const { return static_cast<int>(glows_.size()); }

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct Glow {
        engine::Ref<engine::GameObject> object;
        engine::Vector3 centre;
        engine::Vector3 baseScale;
        float age = 0;
    };
    struct Applied {
        engine::Ref<engine::Transform> target;
        engine::Vector3 position, scale;            // what the board left
        engine::Vector3 shownPosition, shownScale;  // what was drawn
    };

    board::PuzzleController* currentBoard();
    void trackPlacements(board::PuzzleController& pc);
    void startGlow(board::PuzzleController& pc, int id);
    void updateGlows(float dt);
    void applyLift();
    void undoLift();
    void updateShadows();
    void hideShadows(size_t from);
    engine::Routine afterDrawing();

    engine::Ref<board::PuzzleController> watched_;
    std::vector<char> wasLoose_;
    std::vector<char> isLoose_;  // this frame's, kept for its storage
    engine::Ref<engine::Transform> lifted_;
    float lift_ = 0;
    Applied applied_;
    bool pending_ = false;
    std::vector<engine::Ref<engine::SpriteRenderer>> shadows_;
    std::vector<Glow> glows_;
    engine::MaterialPtr shadowMaterial_, glowMaterial_;
};

}  // namespace gameplay
