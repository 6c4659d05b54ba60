#include "engine/scene/object.h"

#include "engine/core/log.h"
#include "engine/scene/engine_state.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

Object::~Object() {
    markDead();
}

void Destroy(Object* obj, float delaySeconds) {
    internal::Engine::RequestDestroy(obj, delaySeconds);
}

void DestroyImmediate(Object* obj) {
    if (!obj || !*obj->lifeCell()) return;
    // Freeing now would pull the object out from under the loop that is running; refusing keeps
    // the frame whole, and Destroy does the same work at the end of the frame.
    if (World::insideFrame()) {
        Log::Error("DestroyImmediate is refused inside a frame; use Destroy instead", obj->name());
        return;
    }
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
