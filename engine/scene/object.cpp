#include "engine/scene/object.h"

#include "engine/core/log.h"
#include "engine/scene/engine_state.h"
#include "engine/scene/game_object.h"

namespace engine {

Object::~Object() {
    markDead();
}

void Destroy(Object* obj, float delaySeconds) {
    internal::Engine::RequestDestroy(obj, delaySeconds);
}

void DestroyImmediate(Object* obj) {
    if (!obj || !*obj->lifeCell()) return;
    if (internal::Engine::S().phase != 0)
        Log::Warning("DestroyImmediate inside a frame; use Destroy so the frame's loops stay valid",
                     obj->name());
    internal::Engine::DestroyNow(obj);
}

void DontDestroyOnLoad(GameObject* go) {
    if (!go || go->destroyRequested()) return;
    if (go->transform()->parent()) {
        Log::Warning("DontDestroyOnLoad only keeps root objects; move the object to the root first",
                     go->name());
        return;
    }
    internal::Engine::SetSceneOfTree(go, internal::Engine::KeptScene());
}

}  // namespace engine
