#include "shell/privacy_policy.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

namespace shell {

bool PrivacyPolicyAccepted() {
    return engine::Prefs::HasKey(kPrivacyPolicyKey) &&
           engine::Prefs::GetInt(kPrivacyPolicyKey) == 1;
}

void ShowCanvasByName(const std::string& name) {
    engine::Scene* active = engine::SceneManager::GetActiveScene();
    std::vector<engine::GameObject*> canvases;
    bool found = false;
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
        // Top-level canvases of this screen only: the lasting overlay and nested canvases
        // are not screens to switch.
        if (go->scene() != active || go->transform()->parent() ||
            !go->GetComponent<engine::Canvas>())
            continue;
        canvases.push_back(go);
        found = found || go->name() == name;
    }
    if (!found) {
        engine::Log::Warning("No canvas named '" + name + "' to show");
        return;
    }
    for (engine::GameObject* go : canvases) go->SetActive(go->name() == name);
}

void PrivacyPolicy::Start() {
    if (PrivacyPolicyAccepted()) return;
    if (showCanvas)
        showCanvas("PrivacyPolicy");
    else
        ShowCanvasByName("PrivacyPolicy");
}

void PrivacyPolicy::Accept() {
    engine::Prefs::SetInt(kPrivacyPolicyKey, 1);
    // Written at once: a player who accepts and then loses the app must not be asked again.
    engine::Prefs::Save();
}

}  // namespace shell
