// The generator: edge codes and the order of their draws, clamped settings, the puzzle root with
// its name, pieces, placement and attached components.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/grid_controller.h"
#include "board/piece_cutter.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/puzzle_move_controller.h"
#include "engine/core/md5.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/image_ops.h"
#include "engine/render/sprite_renderer.h"
#include "generator_fixture.h"

namespace board {
namespace {

using testing::GeneratorTest;

// Reads a side's code by its letter. Any letter other than t, l or b gives the right side, so a
// mistyped letter would not be noticed.
int Code(const PuzzleElement& e, char side) {
    return side == 't' ? e.top : side == 'l' ? e.left : side == 'b' ? e.bottom : e.right;
}

// A 2 x 2 grid has four shared sides. The two that belong to piece 0 are fixed, which leaves two
// to be drawn.
TEST_F(GeneratorTest, TwoByTwoCodesTakeExactlyTwoDraws) {
    generator->cols = 2;
    generator->rows = 2;
    ASSERT_NE(generator->CreatePuzzleFromImage(Picture(400, 400)), nullptr);
    EXPECT_EQ(engine::Random::drawCount(), 2u) << "piece 1's bottom and piece 2's right";

    const auto& g = generator->puzzleGrid();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].top, 0);
    EXPECT_EQ(g[0].left, 0);
    // Piece 0 takes no draws: both its inner sides are -1. Its neighbours' facing sides must
    // therefore be 1, as checked below for piece 1's left and piece 2's top.
    EXPECT_EQ(g[0].bottom, -1);
    EXPECT_EQ(g[0].right, -1);
    EXPECT_EQ(g[1].top, 0);
    EXPECT_EQ(g[1].left, 1);
    EXPECT_EQ(g[1].right, 0);
    EXPECT_EQ(g[2].top, 1);
    EXPECT_EQ(g[2].left, 0);
    EXPECT_EQ(g[2].bottom, 0);
    // The two pieces along a shared side carry opposite codes, so that the shapes fit into each
    // other. Outer sides are 0.
    EXPECT_EQ(g[3].top, -g[1].bottom);
    EXPECT_EQ(g[3].left, -g[2].right);
    EXPECT_EQ(g[3].bottom, 0);
    EXPECT_EQ(g[3].right, 0);
    for (const PuzzleElement& e : g) {
        EXPECT_TRUE(e.bottom == 1 || e.bottom == -1 || e.bottom == 0);
        EXPECT_TRUE(e.right == 1 || e.right == -1 || e.right == 0);
    }
}

TEST_F(GeneratorTest, EdgeCodesAreTheSeededDrawsInRowMajorOrderBottomBeforeRight) {
    struct Grid {
        int cols, rows;
    };
    // Grids with unequal sides show up a mix-up of columns and rows, and 2 and 35 are the limits
    // that the settings are clamped to.
    for (Grid grid : {Grid{2, 2}, Grid{3, 5}, Grid{7, 4}, Grid{2, 35}, Grid{35, 2}, Grid{35, 35}}) {
        SCOPED_TRACE(std::to_string(grid.cols) + "x" + std::to_string(grid.rows));
        generator->cols = grid.cols;
        generator->rows = grid.rows;
        // Six pixels a cell are enough, as only the codes are compared. The picture for 35 x 35 is
        // just 210 x 210.
        ASSERT_NE(generator->CreatePuzzleFromImage(Picture(grid.cols * 6, grid.rows * 6)), nullptr);
        const auto& g = generator->puzzleGrid();
        ASSERT_EQ(g.size(), static_cast<size_t>(grid.cols * grid.rows));

        // Replay the shared generator from the same seed, in the documented order.
        engine::Random::InitState(417);
        for (int i = 0; i < grid.rows; ++i) {
            for (int j = 0; j < grid.cols; ++j) {
                const PuzzleElement& e = g[static_cast<size_t>(i * grid.cols + j)];
                // These defaults survive only where nothing is drawn: 0 on the last row or column,
                // and -1 on the inner sides of piece 0.
                int bottom = i == grid.rows - 1 ? 0 : -1;
                int right = j == grid.cols - 1 ? 0 : -1;
                if (i != 0 || j != 0) {
                    // The upper bound is exclusive, so the draw is -1 or 0 and the code becomes -1
                    // or 1. The bottom must be drawn before the right; swapping the two lines
                    // would hand each the other's number.
                    if (i != grid.rows - 1) bottom = 2 * engine::Random::Range(-1, 1) + 1;
                    if (j != grid.cols - 1) right = 2 * engine::Random::Range(-1, 1) + 1;
                }
                ASSERT_EQ(e.bottom, bottom) << "piece " << i << "," << j;
                ASSERT_EQ(e.right, right) << "piece " << i << "," << j;
                // Top and left cost no draw. They are the negated bottom of the piece above and
                // the negated right of the piece before, both already settled in row-major order.
                ASSERT_EQ(e.top,
                          i == 0 ? 0 : -Code(g[static_cast<size_t>((i - 1) * grid.cols + j)], 'b'));
                ASSERT_EQ(e.left,
                          j == 0 ? 0 : -Code(g[static_cast<size_t>(i * grid.cols + j - 1)], 'r'));
            }
        }
        // One draw for each shared side, less the two of piece 0. For 7 x 4 that is 3 * 7 + 4 * 6
        // - 2 = 43.
        const uint64_t draws =
            static_cast<uint64_t>((grid.rows - 1) * grid.cols + grid.rows * (grid.cols - 1) - 2);
        EXPECT_EQ(engine::Random::drawCount(), draws);
    }
}

TEST_F(GeneratorTest, ANewPuzzleIsReseededFromTheClock) {
    generator->cols = 6;
    generator->rows = 6;
    // Packs a piece's two drawn codes into one number without clashes: bottom -1 and right 1 give
    // -2, and the nine combinations cover -4 to 4. Top and left need no place, since they follow
    // from the neighbours.
    auto codes = [&] {
        std::vector<int> out;
        for (const PuzzleElement& e : generator->puzzleGrid())
            out.push_back(e.bottom * 3 + e.right);
        return out;
    };
    auto picture = Picture(120, 120);
    ASSERT_NE(generator->CreatePuzzleFromImage(picture), nullptr);
    const auto first = codes();
    // Leaves the shared generator in a different state on purpose. If the generator did not reseed
    // itself for each puzzle, the next codes would continue from here.
    engine::Random::InitState(1);
    engine::Random::Range(0, 10);  // whatever came before does not matter
    ASSERT_NE(generator->CreatePuzzleFromImage(picture), nullptr);
    EXPECT_EQ(codes(), first) << "same millisecond, same shapes";
    // The clock stood still for the first two puzzles. Moving its seed by one is the only change
    // before the third.
    PinClockSeed(418);
    ASSERT_NE(generator->CreatePuzzleFromImage(picture), nullptr);
    EXPECT_NE(codes(), first) << "another millisecond, other shapes";
}

TEST_F(GeneratorTest, SettingsAreClampedAndKeepTheClampedValues) {
    // Inputs first, then what must be left in the generator. Columns and rows are held to 2..35
    // and pixels per unit to 10..1024. The rows cover values below and above the ranges, values
    // inside them, and the limits themselves, which must pass unchanged.
    struct Case {
        int cols, rows, ppu, base;
        int wantCols, wantRows, wantPpu, wantBase;
    };
    // The smooth knob is 96 wide: the base size is kept within 192..384.
    const Case cases[] = {
        {1, 40, 5, 50, 2, 35, 10, 192},
        {3, 5, 200, 200, 3, 5, 200, 200},
        {36, 0, 2000, 1000, 35, 2, 1024, 384},
        {-4, 35, 1024, 384, 2, 35, 1024, 384},
    };
    for (const Case& c : cases) {
        generator->cols = c.cols;
        generator->rows = c.rows;
        generator->pixelsPerUnit = c.ppu;
        generator->elementBaseSize = c.base;
        ASSERT_NE(generator->CreatePuzzleFromImage(Picture(210, 210)), nullptr);
        // The clamped values are written back to the generator's own fields, so code that reads
        // the settings after a build sees what was really used.
        EXPECT_EQ(generator->cols, c.wantCols);
        EXPECT_EQ(generator->rows, c.wantRows);
        EXPECT_EQ(generator->pixelsPerUnit, c.wantPpu);
        EXPECT_EQ(generator->elementBaseSize, c.wantBase);
        EXPECT_EQ(generator->puzzleGrid().size(), static_cast<size_t>(c.wantCols * c.wantRows));
    }
}

TEST_F(GeneratorTest, RootNameTagPiecesAndAttachedComponents) {
    struct Case {
        const char* path;  // null: preference absent
        const char* digest;
    };
    const Case cases[] = {
        {nullptr, "D4-1D-8C-D9-8F-00-B2-04-E9-80-09-98-EC-F8-42-7E"},
        {"file:///pictures/cat.png", "87-E7-71-04-40-50-CA-75-5A-BC-82-DF-AA-20-6D-21"},
    };
    for (const Case& c : cases) {
        // The preference has to be in place before the puzzle is built, because the root's name
        // ends in the digest of that path. The other case's value must not linger, hence the
        // explicit delete.
        if (c.path)
            engine::Prefs::SetString("Path", c.path);
        else
            engine::Prefs::DeleteKey("Path");
        EXPECT_EQ(generator->md5(c.path ? c.path : ""), c.digest);

        generator->cols = 4;
        generator->rows = 3;
        generator->gridWidth = 3;
        generator->outlineMaterial = std::make_shared<engine::Material>("Outline");
        PuzzleController* controller =
            generator->CreatePuzzleFromImage(Picture(400, 300, 2, "Lake"));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(generator->puzzle.get(), controller);
        engine::GameObject* root = controller->gameObject();
        EXPECT_EQ(root->name(), std::string("Puzzle_Lake_4x3") + c.digest);
        // The digest is 16 bytes as two hex digits each with 15 dashes between them: 32 + 15 = 47.
        EXPECT_EQ(root->name().size(), std::string("Puzzle_Lake_4x3").size() + 47);
        EXPECT_EQ(root->tag(), "Puzzle_Main");
        EXPECT_EQ(root->transform()->parent(), nullptr);
        EXPECT_EQ(root->transform()->position(), engine::Vector3(0, 0, 0));

        ASSERT_EQ(root->transform()->childCount(), 12);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                // Children are in row-major order, but names put the column first: child 6 is
                // column 2 of row 1, named piece_2x1.
                engine::Transform* piece = root->transform()->GetChild(row * 4 + col);
                EXPECT_EQ(piece->gameObject()->name(),
                          "piece_" + std::to_string(col) + "x" + std::to_string(row));
                EXPECT_NE(piece->GetComponent<engine::SpriteRenderer>(), nullptr);
                EXPECT_EQ(piece->childCount(), 0) << "no shadows unless asked";
            }
        EXPECT_EQ(controller->pieces.size(), 12u) << "prepared from the root's children";

        auto* grid = root->GetComponent<GridController>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->generator.get(), generator);
        EXPECT_EQ(grid->controller.get(), controller);
        EXPECT_EQ(grid->outlineColor, engine::Color(1, 1, 1, 1));
        // The outline grid lives outside the root, as the controller takes its pieces from the
        // root's children.
        ASSERT_TRUE(grid->grid);
        EXPECT_EQ(grid->grid->transform()->parent(), nullptr) << "not a piece of the root";
        EXPECT_EQ(grid->outlineWidth, 3);
        EXPECT_EQ(grid->outlineMaterial, generator->outlineMaterial);

        auto* tray = root->GetComponent<PuzzleMoveController>();
        ASSERT_NE(tray, nullptr);
        EXPECT_EQ(tray->generator.get(), generator);
        EXPECT_EQ(tray->controller.get(), controller);
        EXPECT_EQ(tray->puzzleParent.get(), root);
        EXPECT_FLOAT_EQ(tray->parkedSize, 0.2f);
        EXPECT_FLOAT_EQ(tray->ejectOffset, 2.25f);
        // The tray's current offsets start out equal to the configured ones, on both axes.
        EXPECT_FLOAT_EQ(tray->currentOffsetFromBorderX, 0.5f);
        EXPECT_FLOAT_EQ(tray->offsetFromBorderX, 0.5f);
        EXPECT_FLOAT_EQ(tray->currentOffsetFromBorderY, 1.7f);
        EXPECT_FLOAT_EQ(tray->offsetFromBorderY, 1.7f);
        EXPECT_TRUE(tray->ShowBorderCapability);
        // Destroyed at once rather than at the end of a frame, since no frame runs between the two
        // cases.
        engine::DestroyImmediate(root);
    }
}

// The board does not know the type of the camera's controller. It finds one through a static
// function that has to be installed before the puzzle is created, because the tray receives its
// reference during creation.
TEST_F(GeneratorTest, TrayGetsTheMainCamerasControllerThroughTheInstalledLookup) {
    struct FakeCameraController : engine::Component {};
    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->setTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>();
    auto* cameraController = cameraObject->AddComponent<FakeCameraController>();

    // Called with the camera's object; the test's own component type stands in for the real
    // controller.
    PuzzleMoveController::findCameraController = [](engine::GameObject* go) -> engine::Component* {
        return go->GetComponent<FakeCameraController>();
    };
    PuzzleController* controller = generator->CreatePuzzleFromImage(Picture(300, 500));
    // The hook is static and outlives the test. It is cleared before the first assertion, because
    // a failing ASSERT returns at once and would leave the lookup installed for the tests that
    // follow.
    PuzzleMoveController::findCameraController = nullptr;
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetComponent<PuzzleMoveController>()->_camera.get(), cameraController);
}

TEST_F(GeneratorTest, ControllerSettingsAreCopiedFromTheGenerator) {
    // 300 x 500 pixels at 200 a unit in 3 x 5 cells: cells of 0.5 x 0.5 units, so the snap
    // distance is capped at 0.4 of that.
    EXPECT_FLOAT_EQ(generator->allowedRotation, 10.f);
    for (bool rotate : {false, true}) {
        // One value on each side of the cap: 0.75 is cut to 0.4 * 0.5 = 0.2, while 0.15 is below
        // it and passes through. The allowed rotation has no such cap here, so even 180 is copied
        // as it is.
        generator->allowedDistance = rotate ? 0.15f : 0.75f;
        generator->allowedRotation = rotate ? 12.f : 180.f;
        generator->randomizeRotation = rotate;
        generator->anchoring = rotate ? PuzzleAnchor::Center : PuzzleAnchor::TopLeft;
        PuzzleController* controller = generator->CreatePuzzleFromImage(Picture(300, 500));
        ASSERT_NE(controller, nullptr);
        EXPECT_FLOAT_EQ(controller->allowedDistance, rotate ? 0.15f : 0.2f);
        EXPECT_FLOAT_EQ(controller->allowedRotation, generator->allowedRotation);
        EXPECT_EQ(controller->randomizeRotation, rotate);
        EXPECT_EQ(generator->GetRotationEnabled(), rotate);
        EXPECT_EQ(controller->anchoring, generator->anchoring);
        engine::DestroyImmediate(controller->gameObject());
    }
}

TEST_F(GeneratorTest, PiecesSitOnTheirCellsAndTheirPixelsWhereThePictureHadThem) {
    // Sizes that do not divide evenly: a cell is 517 / 5 = 103.4 by 389 / 4 = 97.25 pixels. Pieces
    // sit on these fractional cells, while their pixel blocks start on whole pixels, and the pivot
    // has to make up the difference.
    const int PW = 517, PH = 389, ppu = 100;
    generator->cols = 5;
    generator->rows = 4;
    generator->pixelsPerUnit = ppu;
    for (PuzzleAnchor anchor : {PuzzleAnchor::TopLeft, PuzzleAnchor::Center}) {
        SCOPED_TRACE(anchor == PuzzleAnchor::Center ? "Center" : "TopLeft");
        generator->anchoring = anchor;
        auto picture = Picture(PW, PH, 3);
        PuzzleController* controller = generator->CreatePuzzleFromImage(picture);
        ASSERT_NE(controller, nullptr);
        engine::Transform* root = controller->transform();
        // Half the picture in world units, used to undo the centring: 2.585 across and 1.945 up.
        // Both are 0 for the top-left anchor.
        const float f = anchor == PuzzleAnchor::Center ? PW / float(ppu) / 2 : 0;
        const float e = anchor == PuzzleAnchor::Center ? PH / float(ppu) / 2 : 0;
        EXPECT_EQ(root->GetChild(0)->position(), engine::Vector3(-f, e, 0));
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 5; ++col) {
                const int id = row * 5 + col;
                engine::Transform* piece = root->GetChild(id);
                // Rows run downwards from the top. With the top-left anchor, piece 7 (row 1,
                // column 2) sits at x = 2 * 1.034 = 2.068 and y = -0.9725.
                const engine::Vector3 want(PW / 5.f / ppu * col - f, e - PH / 4.f / ppu * row, 0);
                EXPECT_NEAR(piece->position().x, want.x, 1e-4f);
                EXPECT_NEAR(piece->position().y, want.y, 1e-4f);
                EXPECT_EQ(piece->position().z, 0.f);

                // The sprite's bottom-left corner lands on its block's whole-pixel origin.
                const PuzzleElement& el = generator->puzzleGrid()[static_cast<size_t>(id)];
                auto* renderer = piece->GetComponent<engine::SpriteRenderer>();
                ASSERT_TRUE(renderer->sprite);
                EXPECT_EQ(renderer->sprite->texture(), el.texture);
                EXPECT_EQ(renderer->sprite->pivot(), el.pivot);
                EXPECT_EQ(renderer->sprite->pixelsPerUnit(), float(ppu));
                // Works out the piece's rectangle in the picture from its codes and cell. The
                // texture must have just this size, or the pixel comparison below would read the
                // wrong places.
                const PieceBlock b =
                    BlockOf(el, row, col, PW, PH, 5, 4, generator->elementBaseSize);
                ASSERT_EQ(el.texture->width(), b.width);
                ASSERT_EQ(el.texture->height(), b.height);
                const engine::Bounds bounds = renderer->bounds();
                // Turns the world position back into picture pixels. For y, the top of the picture
                // is at e, and pixel rows count from the bottom, so PH is added: a point at height
                // e gives PH and one at the picture's lower edge gives 0.
                EXPECT_NEAR((bounds.min().x + f) * ppu, b.x, 2e-3f);
                EXPECT_NEAR((bounds.min().y - e) * ppu + PH, b.y, 2e-3f);

                // Colours are the picture's; only alpha is masked.
                const auto& px = el.texture->GetPixels32();
                // Samples the block in steps. Fully masked pixels are compared as well, so the
                // picture's colour must be kept even where alpha is cut away.
                for (int y = 0; y < b.height; y += 7)
                    for (int x = 0; x < b.width; x += 5) {
                        const engine::Color32 want = picture->GetPixel32(b.x + x, b.y + y);
                        const engine::Color32 got = px[static_cast<size_t>(y) * b.width + x];
                        ASSERT_EQ(got.r, want.r);
                        ASSERT_EQ(got.g, want.g);
                        ASSERT_EQ(got.b, want.b);
                    }
            }
        }
        engine::DestroyImmediate(controller->gameObject());
    }
}

TEST_F(GeneratorTest, BorderBlocksStartAndEndAtThePicturesEdges) {
    struct Case {
        int PW, PH, cols, rows;
    };
    // Mostly uneven divisions, where rounding each cell separately could leave a gap or an overrun
    // at the far edge. For example, 4000 / 35 is about 114.29 pixels a column.
    const Case cases[] = {{400, 300, 3, 5},
                          {4000, 3000, 35, 35},
                          {1003, 997, 7, 3},
                          {257, 1111, 2, 35},
                          {999, 77, 35, 2}};
    // The knob picture turned a quarter serves the left and right sides. It is the same for every
    // piece, so it is made once, outside the loops.
    const auto rotated =
        engine::ImageOps::Rotate90(generator->smooth->GetPixels32(), 96, 48, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.PW) + "x" + std::to_string(c.PH));
        for (int i = 0; i < c.rows; ++i) {
            for (int j = 0; j < c.cols; ++j) {
                // Border codes are 0; inner sides either way round.
                for (int inner : {-1, 1}) {
                    // Built directly from chosen codes rather than by the generator, so both
                    // directions are tried at every cell without depending on the random draws.
                    // All inner sides of a piece share one direction at a time.
                    const PuzzleElement e(i == 0 ? 0 : inner, j == 0 ? 0 : inner,
                                          i == c.rows - 1 ? 0 : inner, j == c.cols - 1 ? 0 : inner,
                                          200, *generator->smooth, generator->smooth->GetPixels32(),
                                          rotated);
                    const PieceBlock b = BlockOf(e, i, j, c.PW, c.PH, c.cols, c.rows, 200);
                    if (j == 0) {
                        ASSERT_EQ(b.x, 0);
                    }
                    if (j == c.cols - 1) {
                        ASSERT_EQ(b.x + b.width, c.PW);
                    }
                    // Pixel rows count from the bottom while grid rows count from the top, so the
                    // first grid row must end at PH and the last one must start at 0.
                    if (i == 0) {
                        ASSERT_EQ(b.y + b.height, c.PH);
                    }
                    if (i == c.rows - 1) {
                        ASSERT_EQ(b.y, 0);
                    }
                    // Holds for every block, inner ones included: a knob that sticks out of its
                    // cell must still stay within the picture, or the cut would read pixels that
                    // do not exist.
                    ASSERT_GE(b.x, 0);
                    ASSERT_GE(b.y, 0);
                    ASSERT_LE(b.x + b.width, c.PW);
                    ASSERT_LE(b.y + b.height, c.PH);
                }
            }
        }
    }
}

TEST_F(GeneratorTest, ShadowsAndMaterials) {
    generator->cols = 2;
    generator->rows = 3;
    generator->useShadows = true;
    generator->shadowOffset = engine::Vector3(0.2f, -0.3f, 1);
    generator->shadowColor = engine::Color(0, 0, 0, 0.25f);
    generator->material = std::make_shared<engine::Material>("Piece");
    PuzzleController* controller = generator->CreatePuzzleFromImage(Picture(300, 300));
    ASSERT_NE(controller, nullptr);
    // Shadows are children of their pieces and not of the root, so the root's children still map
    // one to one to the 2 x 3 pieces.
    ASSERT_EQ(controller->transform()->childCount(), 6) << "shadows hang under their pieces";
    for (engine::Transform* piece : controller->transform()->children()) {
        ASSERT_EQ(piece->childCount(), 1);
        engine::Transform* shadow = piece->GetChild(0);
        EXPECT_EQ(shadow->gameObject()->name(), piece->gameObject()->name() + "_Shadow");
        EXPECT_EQ(shadow->gameObject()->tag(), "ShadowPuzzlePiece");
        // The offset is local to the piece, so a shadow follows when its piece is moved.
        EXPECT_EQ(shadow->localPosition(), generator->shadowOffset);
        auto* pieceRenderer = piece->GetComponent<engine::SpriteRenderer>();
        auto* shadowRenderer = shadow->GetComponent<engine::SpriteRenderer>();
        ASSERT_NE(shadowRenderer, nullptr);
        // Piece and shadow share one sprite; only the tint and the sorting order differ. Order -1
        // draws shadows below renderers of order 0.
        EXPECT_EQ(shadowRenderer->sprite, pieceRenderer->sprite);
        EXPECT_EQ(shadowRenderer->color, generator->shadowColor);
        EXPECT_EQ(shadowRenderer->sortingOrder, -1);
        EXPECT_EQ(pieceRenderer->material, generator->material);
        EXPECT_EQ(shadowRenderer->material, nullptr) << "the shadow keeps the default material";
    }
}

TEST_F(GeneratorTest, PieceTypeFollowsTheTabPictureInUse) {
    // The type is 0 for smooth, 1 for square and 2 for arrow. Smooth is what the fixture starts
    // with.
    EXPECT_EQ(generator->GetPieceType(), 0);
    generator->SetSquarePiece();
    EXPECT_EQ(generator->GetPieceType(), 1);
    EXPECT_EQ(generator->subElement, generator->square);
    generator->SetArrowPiece();
    EXPECT_EQ(generator->GetPieceType(), 2);
    generator->SetSmoothPiece();
    EXPECT_EQ(generator->subElement, generator->smooth);
    generator->EnableRandomizeRotation();
    EXPECT_TRUE(generator->GetRotationEnabled());
    generator->DisableRandomizeRotation();
    EXPECT_FALSE(generator->GetRotationEnabled());
}

// The float masks are needed only while the pieces are cut. Once the textures exist, a finished
// grid must no longer hold them, or a large puzzle would keep a mask's worth of memory for
// nothing. Elements built outside the generator, as in the mask-sharing test, still have theirs.
TEST_F(GeneratorTest, BuiltPuzzleKeepsNoFloatMasks) {
    generator->cols = 10;
    generator->rows = 10;
    ASSERT_NE(generator->CreatePuzzleFromImage(Picture(500, 500)), nullptr);
    for (const PuzzleElement& e : generator->puzzleGrid()) {
        EXPECT_FALSE(e.hasMask());
        ASSERT_TRUE(e.texture);
    }
}

// Cutting from a fixed seed is pinned: codes, block sizes, pivots and every pixel. A change here
// changes every saved puzzle's pieces, so it must be deliberate.
std::string PinnedBytes(const std::vector<PuzzleElement>& grid) {
    std::string bytes;
    for (const PuzzleElement& e : grid) {
        // The codes can stand side by side without a separator, since each is one digit with an
        // optional minus: 0, 1, -1, 0 reads "01-10". The pivot is written with six decimals, so
        // smaller changes in it do not alter the digest.
        bytes += std::to_string(e.top) + std::to_string(e.left) + std::to_string(e.bottom) +
                 std::to_string(e.right) + "|" + std::to_string(e.texture->width()) + "x" +
                 std::to_string(e.texture->height()) + "|" + std::to_string(e.pivot.x) + "," +
                 std::to_string(e.pivot.y) + "|";
        const auto& px = e.texture->GetPixels32();
        // Raw pixel bytes follow in the texture's own order. The size written before them keeps
        // textures with equal bytes but different shapes apart.
        bytes.append(reinterpret_cast<const char*>(px.data()), px.size() * sizeof(px[0]));
    }
    return bytes;
}

// The second case has few pieces of many pixels each, which are filled in bands of rows by
// several threads at once: their pixels must be the ones a whole-piece fill gives.
TEST_F(GeneratorTest, CuttingFromAFixedSeedIsPinned) {
    // The knob shape is chosen by a function without captures, which converts to a plain pointer
    // and so fits in the table. The second case gives six pieces with cells of about 400 x 450
    // pixels.
    struct Case {
        int cols, rows, pictureWidth, pictureHeight, pictureSeed;
        void (*pieceType)(PuzzleGenerator_Runtime&);
        const char* digest;
    };
    const Case cases[] = {
        {6, 4, 613, 409, 9, [](PuzzleGenerator_Runtime& g) { g.SetArrowPiece(); },
         "959cdf7ebf60c0032eb1836b8322fda2"},
        {3, 2, 1201, 899, 4, [](PuzzleGenerator_Runtime& g) { g.SetSmoothPiece(); },
         "37b846ca01ac9d37eb69734e2be7ea00"},
    };
    for (const Case& c : cases) {
        // Set for each case, so neither digest depends on what ran before. Seed, grid and knob
        // shape must all be in place before the puzzle is created.
        PinClockSeed(417);
        generator->cols = c.cols;
        generator->rows = c.rows;
        c.pieceType(*generator);
        ASSERT_NE(generator->CreatePuzzleFromImage(
                      Picture(c.pictureWidth, c.pictureHeight, c.pictureSeed)),
                  nullptr);
        EXPECT_EQ(engine::Md5Hex(PinnedBytes(generator->puzzleGrid())), c.digest)
            << c.cols << "x" << c.rows;
    }
}

// The same for a picture with its own alpha everywhere (soft knob edges over translucent
// pixels), cut at the default base size into more pieces.
TEST_F(GeneratorTest, CuttingATranslucentPictureIsPinned) {
    generator->cols = 9;
    generator->rows = 7;
    generator->SetSquarePiece();
    auto picture = Picture(1301, 977, 5, "demo", content::DemoPattern::Mixed);
    // Writes straight into the picture's own pixels. The alpha varies from pixel to pixel and
    // wraps at 256: at x = 100, y = 10 the sum is 300 + 50 + 6 = 356, stored as 100.
    auto& px = picture->pixels32();
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x)
            px[static_cast<size_t>(y) * picture->width() + x].a =
                static_cast<uint8_t>(x * 3 + y * 5 + (x * y) % 7);
    // Must come after the pixel edits and before the cut, so that the generator works on the
    // finished picture.
    picture->Apply();
    ASSERT_NE(generator->CreatePuzzleFromImage(picture), nullptr);
    EXPECT_EQ(engine::Md5Hex(PinnedBytes(generator->puzzleGrid())),
              "f86de882b78f252eb1266e7bf1ca06a1");
}

// Elements with the same four codes have the same mask, so BuildElements may build it once and
// share it. The test checks both halves of that: a shared mask equals the one an element builds
// for itself, and equal combinations really point to one buffer.
TEST_F(GeneratorTest, ElementsOfOneCodeCombinationShareOneMaskBuiltAsTheirOwnWouldBe) {
    const auto& top = generator->square->GetPixels32();
    const auto left = engine::ImageOps::Rotate90(top, 96, 48, false);
    // Every combination of the four codes, twice over and in a shuffled order.
    std::vector<EdgeCodes> codes;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 81; ++k) {
            // 37 has no factor in common with 81, so each pass visits every number from 0 to 80
            // once, in a mixed order. The second pass starts 11 further on, so twins do not sit at
            // matching places.
            const int n = (k * 37 + pass * 11) % 81;
            // Reads n as four base-3 digits, each lowered by 1 to give a code. For n = 37 the
            // digits are 1, 1, 0, 1 and the codes 0, 0, -1, 0.
            codes.push_back({n / 27 - 1, n / 9 % 3 - 1, n / 3 % 3 - 1, n % 3 - 1});
        }
    std::vector<PuzzleElement> grid;
    std::string error;
    ASSERT_TRUE(BuildElements(codes, 230, 96, 48, top, left, grid, error)) << error;
    ASSERT_EQ(grid.size(), codes.size());
    // The first 81 entries already hold every combination once; the second half serves as the
    // place to look for twins.
    for (size_t id = 0; id < 81; ++id) {
        const EdgeCodes& c = codes[id];
        const PuzzleElement& e = grid[id];
        // The reference, built alone from the same knob pictures and sizes and so sharing nothing
        // with the grid.
        const PuzzleElement own(c.top, c.left, c.bottom, c.right, 230, 96, 48, top, left);
        EXPECT_EQ(std::vector<int>({e.top, e.left, e.bottom, e.right}),
                  std::vector<int>({c.top, c.left, c.bottom, c.right}));
        EXPECT_EQ(e.maskWidth, own.maskWidth);
        EXPECT_EQ(e.maskHeight, own.maskHeight);
        EXPECT_EQ(e.pixelOffset, own.pixelOffset);
        EXPECT_EQ(e.mask(), own.mask()) << "piece " << id;
        const auto twin = std::find_if(grid.begin() + 81, grid.end(), [&](const PuzzleElement& o) {
            return o.top == c.top && o.left == c.left && o.bottom == c.bottom && o.right == c.right;
        });
        ASSERT_NE(twin, grid.end());
        // Compares addresses, not contents. Two equal copies would pass the mask comparison above
        // but fail here.
        EXPECT_EQ(&twin->mask(), &e.mask()) << "one buffer per combination";
    }

    // Codes must lie in -1..1. One bad entry after 162 good ones makes the whole build fail, and
    // the message names the code.
    codes.push_back({0, 2, 0, 0});
    EXPECT_FALSE(BuildElements(codes, 230, 96, 48, top, left, grid, error));
    EXPECT_NE(error.find("Edge code 2"), std::string::npos) << error;
}

TEST_F(GeneratorTest, ImageScaleResamplesBeforeCutting) {
    generator->imageScale = 0.5f;
    // 401 x 201 halves to 200.5 x 100.5: halves go to the even neighbour.
    ASSERT_NE(generator->CreatePuzzleFromImage(Picture(401, 201, 1, "Half")), nullptr);
    // 200.5 becomes 200 and 100.5 becomes 100, both even; rounding halves up would give 201 and
    // 101.
    EXPECT_EQ(generator->GetSourceImage()->width(), 200);
    EXPECT_EQ(generator->GetSourceImage()->height(), 100);
    // The resampled copy keeps the picture's name, which the puzzle root's name is built from.
    EXPECT_EQ(generator->GetSourceImage()->name(), "Half");
}

}  // namespace
}  // namespace board
