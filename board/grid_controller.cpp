/*
 * Builds the outline grid as a separate scene object and switches it on and off. Start builds it
 * through GridGenerator and leaves it hidden; SetGrid then flips between ShowGrid and HideGrid,
 * which change whether the object is active and keep its contents. While generateGrid is set,
 * LateUpdate copies the puzzle root's placement onto the grid, and OnDestroy removes the grid
 * together with this component.
 */
#include "board/grid_controller.h"

#include <string>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "engine/render/sprite_renderer.h"

namespace board {

void GridController::Start() {
    GridGenerator();
    if (grid) grid->SetActive(false);
    generateGrid = true;
}

void GridController::LateUpdate() {
    if (!grid || !generateGrid) return;
    // The same choice of root as in GridGenerator: the controller's thisTransform, or this
    // component's own transform without one.
    const engine::Transform* root =
        controller && controller->thisTransform ? controller->thisTransform.get() : transform();
    engine::Transform* g = grid->transform();
    if (g->position() != root->position()) g->setPosition(root->position());
    if (g->rotation() != root->rotation()) g->setRotation(root->rotation());
    // The grid has no parent to scale it, so the root's world scale goes in as its local scale.
    if (g->localScale() != root->lossyScale()) g->setLocalScale(root->lossyScale());
}

void GridController::OnDestroy() {
    if (grid) engine::Destroy(grid.get());
}

void GridController::SetGrid() {
    // Only SetGrid changes click; calling ShowGrid or HideGrid directly leaves it as it was, and
    // the next toggle still goes by click.
    if (click) {
        click = false;
        HideGrid();
    } else {
        click = true;
        ShowGrid();
    }
}

void GridController::ShowGrid() {
    if (generateGrid) {
        if (grid) grid->SetActive(true);
    } else {
        GridGenerator();
        generateGrid = true;
    }
}

void GridController::HideGrid() {
    if (grid) grid->SetActive(false);
}

bool GridController::isOverlapped(int id) const {
    const int cols = generator ? generator->cols : 0;
    if (cols <= 0) return false;
    // With an odd column count, the piece below differs by an odd id, so parity alone alternates
    // both ways: 3 columns skip 1, 3, 5 and 7.
    if (cols % 2 == 1) return id % 2 == 1;
    const int row = id / cols;
    // With an even count, parity would give stripes, so odd rows swap it: 4 columns skip 0 and 2,
    // then 5 and 7.
    return (row % 2 == 0 && id % 2 == 0) || (row % 2 == 1 && id % 2 == 1);
}

void GridController::GridGenerator() {
    if (!generator || !controller) return;
    if (!grid) grid = engine::GameObject::Create("Grid");
    PuzzleController& board = *controller;
    engine::Transform* root = board.thisTransform ? board.thisTransform.get() : transform();
    // The outlines sit where the solved board sits; the grid is its own scene root.
    grid->transform()->setPosition(root->position());
    grid->transform()->setRotation(root->rotation());
    grid->transform()->setLocalScale(root->lossyScale());

    engine::SpriteRenderer* guide = board.GenerateBackground(
        generator->GetSourceImage(), true, generator->anchoring == PuzzleAnchor::Center);
    if (engine::GameObject* bg = engine::GameObject::FindWithTag("Puzzle_Background")) {
        if (auto* r = bg->GetComponent<engine::SpriteRenderer>()) {
            if (r->material)
                r->material->color = engine::Color(1, 1, 1, 0.5f);
            else
                r->color = engine::Color(1, 1, 1, 0.5f);
        }
    }

    // The outline effect's name is shared with the gameplay code that registers it.
    if (!outlineMaterial) outlineMaterial = std::make_shared<engine::Material>("Sprites/Outline");
    {
        // The guide copy and the piece copies share this one material, so these values reach every
        // outline.
        outlineMaterial->SetColor("_OutlineColor", outlineColor);
        outlineMaterial->SetFloat("_Size", 3);
        outlineMaterial->SetFloat("_OutlineSize", 1.7f);
    }
    if (guide) {
        engine::GameObject* copy = engine::GameObject::Create("GuideOutline");
        copy->transform()->setPosition(guide->transform()->position());
        copy->transform()->setRotation(guide->transform()->rotation());
        copy->transform()->setLocalScale(guide->transform()->lossyScale());
        copy->transform()->SetParent(grid->transform(), true);
        auto* r = copy->AddComponent<engine::SpriteRenderer>();
        r->sprite = guide->sprite;
        r->material = outlineMaterial;
        r->sortingOrder = 0;
    }

    // Each outline is a copy of the piece's own picture, so the grid does not depend on the
    // pieces carrying shadow copies (a scene may leave them off).
    for (int id = 0; id < static_cast<int>(board.pieces.size()); ++id) {
        const PuzzlePiecePtr& p = board.pieces[static_cast<size_t>(id)];
        // Skipped pieces still use up their id, so a gap in the list does not shift the
        // checkerboard.
        if (!p || !p->renderer || !p->renderer->sprite || isOverlapped(id)) continue;
        engine::GameObject* copy = engine::GameObject::Create("Outline" + std::to_string(id));
        copy->transform()->SetParent(grid->transform(), false);
        // The grid carries the root's placement, so a start position relative to the root works
        // unchanged as a local position here.
        copy->transform()->setLocalPosition(p->startPosition);
        copy->transform()->setLocalRotation(p->startRotation);
        copy->transform()->setLocalScale(engine::Vector3::one());
        auto* r = copy->AddComponent<engine::SpriteRenderer>();
        r->sprite = p->renderer->sprite;
        r->flipX = p->renderer->flipX;
        r->flipY = p->renderer->flipY;
        r->material = outlineMaterial;
        r->sortingOrder = 0;
        if (addOutliner) addOutliner(copy);
    }
}

}  // namespace board
