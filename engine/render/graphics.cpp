/*
 * Copies images on the CPU, through effect functions looked up by shader name in one process-wide
 * registry. A name without an entry falls back to a tinted copy that resamples when the sizes
 * differ. Each blit ends with Apply on the destination's texture, after its last pixel is written.
 */
#include "engine/render/graphics.h"

#include <cmath>
#include <map>
#include <set>

#include "engine/core/log.h"

namespace engine {

namespace {

struct Entry {
    Shader::Pass fn;
    int passes = 1;
};

std::map<std::string, Entry>& registry() {
    // Built on first use, so static initialisers in other source files can register shaders
    // whatever their order.
    static std::map<std::string, Entry> r;
    return r;
}

// The plain sprite effect: the source tinted by the material's colour.
void tintedCopy(const Texture2D& src, RenderTexture& dst, const Material& m) {
    const Color tint = m.color;
    const bool plain = tint == Color::white();
    const int w = dst.width(), h = dst.height();
    auto& px = dst.pixels32();
    const bool sameSize = src.width() == w && src.height() == h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            // Copies the stored pixel directly, with no trip through float colours.
            if (sameSize && plain) {
                px[i] = src.GetPixels32()[i];
                continue;
            }
            // Samples at pixel centres: shrinking to a width of 2 reads u = 0.25 and 0.75.
            Color c = sameSize ? Color(src.GetPixels32()[i])
                               : Graphics::Sample(src, (x + 0.5f) / w, (y + 0.5f) / h);
            px[i] = (c * tint).ToColor32();
        }
    }
    dst.texture()->Apply();
}

}  // namespace

void Shader::Register(const std::string& name, Pass fn, int passCount) {
    // Registering a name again replaces its entry; a pass count of 0 or less is stored as 1.
    registry()[name] = Entry{std::move(fn), passCount < 1 ? 1 : passCount};
}

bool Shader::Exists(const std::string& name) {
    return registry().count(name) > 0;
}

int Shader::passCount(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? 0 : it->second.passes;
}

void Shader::Unregister(const std::string& name) {
    registry().erase(name);
}

Color Graphics::Sample(const Texture2D& src, float u, float v) {
    if (src.filterMode == FilterMode::Point) {
        // Floor, not truncation, so u = -0.1 on a width of 4 gives column -1 rather than 0.
        const int x = static_cast<int>(std::floor(u * src.width()));
        const int y = static_cast<int>(std::floor(v * src.height()));
        return src.GetPixel(x, y);
    }
    return src.GetPixelBilinear(u, v);
}

void Graphics::Blit(const Texture2D& src, RenderTexture& dst) {
    static const Material plain;
    tintedCopy(src, dst, plain);
}

void Graphics::Blit(const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
    auto it = registry().find(m.shaderName);
    if (it == registry().end()) {
        static std::set<std::string> warned;
        if (m.shaderName != "Sprites/Default" && warned.insert(m.shaderName).second)
            Log::Warning("Shader \"" + m.shaderName + "\" has no effect; drawing a plain copy");
        tintedCopy(src, dst, m);
        return;
    }
    const Entry& e = it->second;
    if (pass >= 0) {
        // A pass past the end runs the last one: with 3 passes, 5 becomes 2.
        e.fn(src, dst, m, pass < e.passes ? pass : e.passes - 1);
        dst.texture()->Apply();
        return;
    }
    // All passes: each reads what the previous one wrote.
    e.fn(src, dst, m, 0);
    for (int p = 1; p < e.passes; ++p) {
        auto tmp = RenderTexture::GetTemporary(dst.width(), dst.height());
        // The next pass writes dst, so it reads from a copy of the previous result.
        tmp->pixels32() = dst.GetPixels32();
        e.fn(*tmp->texture(), dst, m, p);
        RenderTexture::ReleaseTemporary(tmp);
    }
    dst.texture()->Apply();
}

}  // namespace engine
