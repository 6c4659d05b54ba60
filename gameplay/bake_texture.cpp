/*
 * Bake starts a coroutine that downloads the picture, filters it when a material is set, and hands
 * the result to both previews through show. The generation number ties a load to its Bake, so an
 * overtaken load ends without touching the previews or isDone.
 */
#include "gameplay/bake_texture.h"

#include <string>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"

namespace gameplay {

void BakeTexture::Bake(engine::MaterialPtr material) {
    publicShader = std::move(material);
    isDone = false;
    ++generation_;
    StartCoroutine(LoadImage());
}

void BakeTexture::show(engine::TexturePtr texture) {
    shown_ = texture;
    if (output) output->texture = texture;
    if (outputTablet) outputTablet->texture = texture;
}

engine::Routine BakeTexture::LoadImage() {
    const int mine = generation_;
    const std::string url = engine::Prefs::GetString("Path");
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::GetTexture(url);
    request->Send();
    co_await *request;
    if (mine != generation_) co_return;  // a later Bake owns the previews now

    engine::TexturePtr texture = request->texture();
    if (!texture) {
        engine::Log::Warning("Failed to load texture url:" + url, gameObject()->name());
        show(nullptr);
        // A failed load is finished as well: isDone only says the wait is over, and a null shown()
        // tells the failure.
        isDone = true;
        co_return;
    }
    if (publicShader) {
        auto target = engine::RenderTexture::GetTemporary(texture->width(), texture->height());
        engine::Graphics::Blit(*texture, *target, *publicShader);
        // The filtered pixels go back into the downloaded texture, so the previews do not depend
        // on the temporary target released below.
        texture->SetPixels32(target->GetPixels32());
        texture->Apply();
        engine::RenderTexture::ReleaseTemporary(target);
    }
    show(texture);
    isDone = true;
}

}  // namespace gameplay
