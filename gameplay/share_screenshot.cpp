/*
 * Turns the shown picture into a marked PNG and runs one share action at a time on it.
 * SendScreenshot fetches the picture, blends the mark into a copy, encodes it and keeps the saved
 * file's path in currentPath. ShareTo starts a job on that file, Update polls the job each frame,
 * and SharedScreenshot passes the outcome to the listeners. A non-null job_ is what marks an
 * action as running.
 */
#include "gameplay/share_screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/texture2d.h"

namespace gameplay {
namespace {

uint8_t Lerp8(uint8_t p, uint8_t m, float t) {
    // The difference is a signed int, so a darker mark works too: p 200, m 100, t 0.5 gives 150.
    // With t in 0..1 the result stays between p and m and fits a byte.
    return static_cast<uint8_t>(std::lround(static_cast<float>(p) + (m - p) * t));
}

// Signed distances (negative inside) of the shapes the mark's piece is made of.
float Box(float x, float y, float cx, float cy, float half) {
    // dx and dy are how far the point lies beyond the sides. With half 10, a point 13 and 14 away
    // from the centre has 3 and 4, so 5 from the corner; at the centre both are -10, and so is the
    // result.
    const float dx = std::fabs(x - cx) - half;
    const float dy = std::fabs(y - cy) - half;
    const float outside = std::hypot(std::max(dx, 0.f), std::max(dy, 0.f));
    return outside + std::min(std::max(dx, dy), 0.f);
}

float Disc(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

}  // namespace

std::shared_ptr<engine::Texture2D> AddWatermark(const engine::Texture2D& picture,
                                                const engine::Texture2D& mark) {
    auto out = std::make_shared<engine::Texture2D>(picture.width(), picture.height(),
                                                   picture.GetPixels32());
    out->setName(picture.name());
    const int W = picture.width(), H = picture.height();
    const int w = mark.width(), mh = mark.height();
    if (W <= 0 || H <= 0 || w <= 0 || mh <= 0) return out;
    std::vector<engine::Color32>& px = out->pixels32();
    const std::vector<engine::Color32>& mk = mark.GetPixels32();
    for (int y = 0; y < H; ++y) {
        const int my = std::min(y, mh - 1);
        // A 100-wide picture with a 20-wide mark blends columns 80..99 from mark columns 0..19. A
        // 10-wide picture starts at 0 and reads mark columns 10..19, so the index never goes
        // negative.
        for (int x = std::max(0, W - w); x < W; ++x) {
            const engine::Color32 m = mk[static_cast<size_t>(my) * w + (x - (W - w))];
            if (m.a == 0) continue;
            engine::Color32& p = px[static_cast<size_t>(y) * W + x];
            const float t = m.a / 255.f;
            p = engine::Color32{Lerp8(p.r, m.r, t), Lerp8(p.g, m.g, t), Lerp8(p.b, m.b, t),
                                Lerp8(p.a, m.a, t)};
        }
    }
    out->Apply();
    return out;
}

std::shared_ptr<engine::Texture2D> MakeWatermark(int height) {
    const int h = std::max(1, height);
    // A height of 1000 gives a width of 200; the lower limits keep at least one row and eight
    // columns for tiny, zero or negative heights.
    const int w = std::max(8, static_cast<int>(std::lround(h * 0.2)));
    std::vector<engine::Color32> px(static_cast<size_t>(w) * h);
    const float fw = static_cast<float>(w);
    // The piece: a square with knobs to the top and the right and a blank on the left, in the
    // bottom corner, so it reads as the game's sign on any picture without hiding its middle.
    const float half = fw * 0.2f;
    const float cx = fw * 0.46f, cy = fw * 0.5f;
    const float knob = half * 0.45f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            // The shade deepens towards the edge and keeps light pictures' marks readable.
            const float across = fx / fw;
            float shadeA = 0.28f * across * across;
            // Taking the minimum joins shapes and the maximum with a negated distance cuts one
            // out. The blank comes last so that it is cut from the finished union.
            float d = Box(fx, fy, cx, cy, half);
            d = std::min(d, Disc(fx, fy, cx, cy + half + knob * 0.6f, knob));
            d = std::min(d, Disc(fx, fy, cx + half + knob * 0.6f, cy, knob));
            d = std::max(d, -Disc(fx, fy, cx - half + knob * 0.4f, cy, knob));
            // The distance becomes a soft edge one pixel wide: -0.5 or less is full cover, 0 is
            // half, 0.5 or more is none. The piece stays slightly see-through at 0.85.
            const float piece = std::clamp(0.5f - d, 0.f, 1.f) * 0.85f;
            // A soft shadow under the piece, a little down and right.
            const float sd = Box(fx - fw * 0.02f, fy + fw * 0.02f, cx, cy, half);
            // The stronger of shade and shadow counts; adding them would make the shadow too dark
            // near the right edge.
            shadeA = std::max(shadeA, std::clamp(0.5f - sd / (fw * 0.05f), 0.f, 1.f) * 0.35f);
            // The piece lies over the shade. Piece 0.85 over shade 0.2 gives alpha 0.88 and a
            // white share of about 0.966, hence level 247; shade alone gives the dark level 20.
            // The colour is not multiplied by alpha, as AddWatermark's blend expects.
            const float a = piece + shadeA * (1 - piece);
            const float white = a > 0 ? piece / a : 0;
            const auto level = static_cast<uint8_t>(std::lround(20 + 235 * white));
            px[static_cast<size_t>(y) * w + x] =
                engine::Color32{level, level, static_cast<uint8_t>(std::min(255, level + 8)),
                                static_cast<uint8_t>(std::lround(a * 255))};
        }
    }
    auto tex = std::make_shared<engine::Texture2D>(w, h, std::move(px));
    tex->setName("Watermark");
    return tex;
}

content::PuzzleCode PuzzleCodeOf(const board::PuzzleGenerator_Runtime& generator,
                                 const board::PuzzleController& puzzle) {
    content::PuzzleCode code;
    code.cols = generator.cols;
    code.rows = generator.rows;
    code.pieceType = generator.GetPieceType();
    code.rotation = generator.GetRotationEnabled();
    code.cutSeed = generator.cutSeed();
    code.scatterSeed = puzzle.scatterSeed();
    return code;
}

std::string ShareFileStem(double seconds) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%m_%d_%y", &local);
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", seconds);
    return std::string(date) + "_" + time;
}

std::string ShareScreenshot::text(const std::string& key) const {
    return say ? say(key) : key;
}

bool ShareScreenshot::SendScreenshot() {
    // Cleared before the first test, so that no early return leaves the previous file's path for
    // ShareTo to pick up.
    currentPath.clear();
    const std::shared_ptr<engine::Texture2D> shown = originalTexture ? originalTexture() : nullptr;
    if (!shown || shown->width() <= 0 || shown->height() <= 0) {
        engine::Log::Warning("Nothing to share: no picture is shown");
        return false;
    }
    const std::shared_ptr<engine::Texture2D> mark =
        watermark ? watermark : MakeWatermark(shown->height());
    const std::vector<uint8_t> png = AddWatermark(*shown, *mark)->EncodeToPNG();
    const std::filesystem::path file =
        services::ShareSheet::Current().SavePicture(png, ShareFileStem(engine::Time::time));
    currentPath = file.string();
    return !currentPath.empty();
}

bool ShareScreenshot::ShareTo(services::ShareTarget target) {
    if (job_) return false;
    // With an error code the file test returns false instead of throwing. A file deleted since the
    // last save is therefore written anew, and if that fails the listeners still hear of it
    // through SharedScreenshot.
    std::error_code ec;
    if (currentPath.empty() || !std::filesystem::is_regular_file(currentPath, ec))
        if (!SendScreenshot()) {
            SharedScreenshot(false, target);
            return false;
        }
    job_ = services::ShareSheet::Current().Start(target,
                                                 {currentPath, text(headlineText), text(nameText)});
    jobTarget_ = target;
    Update();  // an action that is over at once reports in this frame
    return true;
}

void ShareScreenshot::Update() {
    if (!job_) return;
    // An empty optional means still running; a contained false is a finished action that failed,
    // and is reported as well.
    const std::optional<bool> outcome = job_->Poll();
    if (!outcome) return;
    // The job is released before the listeners are called, so busy() is already false for them and
    // they may start another action.
    job_.reset();
    SharedScreenshot(*outcome, jobTarget_);
}

void ShareScreenshot::SharedScreenshot(bool worked, services::ShareTarget target) {
    if (worked) shared.Invoke();
    actionDone.Invoke(target, worked);
}

}  // namespace gameplay
