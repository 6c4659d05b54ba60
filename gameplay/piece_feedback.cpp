#include "gameplay/piece_feedback.h"

#include <algorithm>
#include <cmath>

#include "board/puzzle_controller.h"
#include "board/puzzle_piece.h"
#include "engine/core/time.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"

namespace gameplay {
namespace {

// Box blur of one row or column of alpha values, radius r, edges treated as clear.
void blurLine(const float* in, float* out, int n, int stride, int r) {
    float sum = 0;
    const float norm = 1.f / static_cast<float>(2 * r + 1);
    for (int i = -r; i <= r; ++i)
        if (i >= 0 && i < n) sum += in[i * stride];
    for (int i = 0; i < n; ++i) {
        out[i * stride] = sum * norm;
        const int add = i + r + 1, drop = i - r;
        if (add < n) sum += in[add * stride];
        if (drop >= 0) sum -= in[drop * stride];
    }
}

void silhouettePass(const engine::Texture2D& src, engine::RenderTexture& dst,
                    const engine::Material& m, int) {
    const int w = dst.width(), h = dst.height();
    const int sw = src.width(), sh = src.height();
    const std::vector<engine::Color32>& px = src.GetPixels32();
    std::vector<float> a(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = sw == w ? x : x * sw / w;
            const int sy = sh == h ? y : y * sh / h;
            a[static_cast<size_t>(y) * w + x] = px[static_cast<size_t>(sy) * sw + sx].a / 255.f;
        }
    const float blur = m.HasProperty("_Blur") ? m.GetFloat("_Blur") : 0.f;
    // Two box passes each way come close to a Gaussian of that radius.
    const int r = std::clamp(static_cast<int>(std::lround(blur / 2)), 0, 32);
    if (r > 0) {
        std::vector<float> t(a.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                blurLine(&a[static_cast<size_t>(y) * w], &t[static_cast<size_t>(y) * w], w, 1, r);
            for (int x = 0; x < w; ++x)
                blurLine(&t[static_cast<size_t>(x)], &a[static_cast<size_t>(x)], h, w, r);
        }
    }
    std::vector<engine::Color32>& out = dst.pixels32();
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = {255, 255, 255,
                  static_cast<uint8_t>(std::lround(std::clamp(a[i], 0.f, 1.f) * 255))};
}

const bool kSilhouetteRegistered = (RegisterSilhouetteShader(), true);

float smooth(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

engine::MaterialPtr silhouette(float blur) {
    auto m = std::make_shared<engine::Material>(kSilhouetteShader);
    m->SetFloat("_Blur", blur);
    return m;
}

// The box of every enabled renderer on or under t, in world space.
bool visualBounds(engine::Transform* t, engine::Bounds& out) {
    bool any = false;
    for (engine::SpriteRenderer* r :
         t->gameObject()->GetComponentsInChildren<engine::SpriteRenderer>()) {
        if (!r->enabled() || !r->sprite) continue;
        if (!any) {
            out = r->bounds();
            any = true;
        } else {
            out.Encapsulate(r->bounds());
        }
    }
    return any;
}

}  // namespace

void RegisterSilhouetteShader() {
    (void)kSilhouetteRegistered;
    if (!engine::Shader::Exists(kSilhouetteShader))
        engine::Shader::Register(kSilhouetteShader, silhouettePass);
}

void PieceFeedback::Start() {
    RegisterSilhouetteShader();
    shadowMaterial_ = silhouette(shadowBlur);
    glowMaterial_ = silhouette(2);
    StartCoroutine(afterDrawing());
}

engine::Routine PieceFeedback::afterDrawing() {
    for (;;) {
        co_await engine::EndOfFrame{};
        undoLift();
    }
}

board::PuzzleController* PieceFeedback::currentBoard() {
    if (board) return board.get();
    engine::GameObject* root = engine::GameObject::FindWithTag("Puzzle_Main");
    return root ? root->GetComponent<board::PuzzleController>() : nullptr;
}

void PieceFeedback::LateUpdate() {
    // A frame that was not drawn (or whose end was skipped) leaves its lift behind: put the
    // object back before looking at it again.
    undoLift();
    const float dt = engine::Time::unscaledDeltaTime;
    board::PuzzleController* pc = currentBoard();
    if (pc != watched_.get()) {
        watched_ = pc;
        wasLoose_.clear();
        lifted_.reset();
        lift_ = 0;
    }
    if (pc) trackPlacements(*pc);
    updateGlows(dt);

    engine::Transform* held =
        pc && pc->currentObject && pc->currentPiece >= 0 ? pc->currentObject->transform() : nullptr;
    if (held) lifted_ = held;
    const float step = liftTime > 0 ? dt / liftTime : 1.f;
    lift_ = std::clamp(lift_ + (held ? step : -step), 0.f, 1.f);
    engine::Transform* t = lifted_.get();
    if (t && t->gameObject()->destroyRequested()) {
        lifted_.reset();
        t = nullptr;
    }
    if (!t || lift_ <= 0) {
        if (lift_ <= 0) lifted_.reset();
        hideShadows(0);
        return;
    }
    applyLift();
    updateShadows();
}

void PieceFeedback::applyLift() {
    engine::Transform* t = lifted_.get();
    engine::Bounds b;
    if (!t || !visualBounds(t, b)) return;
    const float k = 1 + (liftScale - 1) * smooth(lift_);
    const engine::Vector3 p = t->position();
    const engine::Vector3 s = t->localScale();
    const engine::Vector3 c = b.center;
    applied_.target = t;
    applied_.position = p;
    applied_.scale = s;
    applied_.shownPosition = {c.x + (p.x - c.x) * k, c.y + (p.y - c.y) * k, p.z};
    applied_.shownScale = {s.x * k, s.y * k, s.z};
    t->setPosition(applied_.shownPosition);
    t->setLocalScale(applied_.shownScale);
    pending_ = true;
}

void PieceFeedback::undoLift() {
    if (!pending_) return;
    pending_ = false;
    engine::Transform* t = applied_.target.get();
    if (!t) return;
    // Whatever moved the object after the lift was drawn keeps its say.
    if ((t->position() - applied_.shownPosition).sqrMagnitude() < 1e-10f)
        t->setPosition(applied_.position);
    if ((t->localScale() - applied_.shownScale).sqrMagnitude() < 1e-10f)
        t->setLocalScale(applied_.scale);
}

void PieceFeedback::updateShadows() {
    engine::Transform* t = lifted_.get();
    size_t used = 0;
    const float e = smooth(lift_);
    const auto renderers = t->gameObject()->GetComponentsInChildren<engine::SpriteRenderer>();
    // Every shadow just behind the farthest corner of any member, so no shadow darkens a piece
    // of its own group. Measured by the pivots, a piece leaning far over after a quick carry
    // had corners a cell's depth behind its pivot, and the shadow drew over them.
    float farZ = -1e30f;
    for (engine::SpriteRenderer* r : renderers)
        if (r->enabled() && r->sprite) farZ = std::max(farZ, r->bounds().max().z);
    for (engine::SpriteRenderer* r : renderers) {
        if (!r->enabled() || !r->sprite) continue;
        if (used == shadows_.size() || !shadows_[used]) {
            engine::GameObject* go = engine::GameObject::Create("LiftShadow");
            auto* sr = go->AddComponent<engine::SpriteRenderer>();
            sr->material = shadowMaterial_;
            if (used == shadows_.size())
                shadows_.emplace_back(sr);
            else
                shadows_[used] = sr;
        }
        engine::SpriteRenderer* sr = shadows_[used++].get();
        engine::Transform* st = sr->transform();
        const float height = r->sprite->size().y * std::fabs(r->transform()->lossyScale().y);
        const engine::Vector3 at = r->transform()->position();
        // The shadow lies flat on the board while the piece leans with the drag, behind its
        // farthest corner (and still nearer than the resting pieces and the tray's bar).
        st->setPosition(
            {at.x + shadowOffset.x * height * e, at.y + shadowOffset.y * height * e, farZ + 0.05f});
        const engine::Quaternion q = r->transform()->rotation();
        st->setRotation(engine::Quaternion(0, 0, q.z, q.w));
        st->setLocalScale(r->transform()->lossyScale());
        sr->sprite = r->sprite;
        sr->flipX = r->flipX;
        sr->flipY = r->flipY;
        sr->sortingLayerName = r->sortingLayerName;
        sr->sortingOrder = r->sortingOrder;
        shadowMaterial_->renderQueue = r->material ? r->material->renderQueue : 3000;
        sr->color = engine::Color(shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * e);
        sr->setEnabled(true);
    }
    hideShadows(used);
}

void PieceFeedback::hideShadows(size_t from) {
    for (size_t i = from; i < shadows_.size(); ++i)
        if (engine::SpriteRenderer* sr = shadows_[i].get()) sr->setEnabled(false);
}

void PieceFeedback::trackPlacements(board::PuzzleController& pc) {
    const size_t n = pc.pieces.size();
    // Two buffers swapped each frame: this runs every frame, and the board may hold a thousand
    // pieces.
    std::vector<char>& loose = isLoose_;
    loose.assign(n, 0);
    for (int id : pc.movedPieces)
        if (id >= 0 && static_cast<size_t>(id) < n) loose[static_cast<size_t>(id)] = 1;
    if (wasLoose_.size() == n) {
        for (size_t id = 0; id < n; ++id) {
            if (!wasLoose_[id] || loose[id]) continue;
            const board::PuzzlePiecePtr& p = pc.pieces[id];
            // Gliding home is a snap or a hint; a piece put in place at once is a restored save
            // or a rebuilt board, which is not the player's doing.
            if (p && (p->isMoving || pc.state == board::PuzzleState::ReturnPiece))
                startGlow(pc, static_cast<int>(id));
        }
    }
    wasLoose_.swap(loose);
}

void PieceFeedback::startGlow(board::PuzzleController& pc, int id) {
    const board::PuzzlePiece& p = *pc.pieces[static_cast<size_t>(id)];
    engine::SpriteRenderer* r = p.renderer.get();
    engine::Transform* root = pc.thisTransform ? pc.thisTransform.get() : pc.transform();
    if (!r || !r->sprite || !root) return;
    const engine::Sprite& s = *r->sprite;
    const engine::Vector2 size = s.size();
    const engine::Vector3 localCentre{p.startPosition.x + (0.5f - s.pivot().x) * size.x,
                                      p.startPosition.y + (0.5f - s.pivot().y) * size.y,
                                      p.startPosition.z};
    engine::GameObject* go = engine::GameObject::Create("SnapGlow");
    auto* gr = go->AddComponent<engine::SpriteRenderer>();
    gr->sprite = r->sprite;
    gr->material = glowMaterial_;
    gr->sortingLayerName = "Default";
    gr->sortingOrder = r->sortingOrder;
    gr->color = engine::Color(glowColor.r, glowColor.g, glowColor.b, 0);
    Glow g;
    g.object = go;
    // Over the resting pieces (they stack 0.001 apart by id), under held pieces and the tray.
    g.centre = root->TransformPoint(localCentre);
    g.centre.z = root->position().z - 0.001f * static_cast<float>(pc.pieces.size() + 1) - 0.1f;
    g.baseScale = root->lossyScale();
    go->transform()->setRotation(root->rotation() * p.startRotation);
    glows_.push_back(g);
    updateGlows(0);
}

void PieceFeedback::updateGlows(float dt) {
    for (Glow& g : glows_) {
        g.age += dt;
        engine::GameObject* go = g.object.get();
        if (!go) continue;
        const float t = glowTime > 0 ? std::clamp(g.age / glowTime, 0.f, 1.f) : 1.f;
        // A quick rise, then an eased fade while it grows.
        const float alpha = t < 0.15f ? t / 0.15f : 1 - smooth((t - 0.15f) / 0.85f);
        const float k = 1 + (glowScale - 1) * (1 - (1 - t) * (1 - t));
        auto* r = go->GetComponent<engine::SpriteRenderer>();
        if (!r || !r->sprite) continue;
        const engine::Sprite& s = *r->sprite;
        const engine::Vector2 size = s.size();
        // Grow about the piece's visual centre, not its pivot corner.
        const engine::Vector3 fromPivot{(0.5f - s.pivot().x) * size.x * g.baseScale.x * k,
                                        (0.5f - s.pivot().y) * size.y * g.baseScale.y * k, 0};
        go->transform()->setLocalScale({g.baseScale.x * k, g.baseScale.y * k, 1});
        go->transform()->setPosition(g.centre - go->transform()->rotation() * fromPivot);
        r->color.a = glowColor.a * alpha;
        if (t >= 1) engine::Destroy(go);
    }
    std::erase_if(glows_, [&](const Glow& g) {
        return !g.object || g.object->destroyRequested() || (glowTime > 0 && g.age >= glowTime);
    });
}

void PieceFeedback::OnDisable() {
    undoLift();
    hideShadows(0);
}

void PieceFeedback::OnDestroy() {
    undoLift();
    for (auto& s : shadows_)
        if (s) engine::Destroy(s->gameObject());
    for (auto& g : glows_)
        if (g.object) engine::Destroy(g.object.get());
    shadows_.clear();
    glows_.clear();
}

}  // namespace gameplay
