/*
 * Start skips ahead to the loading screen only after acceptance; otherwise nothing happens until
 * Choose fires one of two events.
 */
#include "shell/scene_chooser.h"

namespace shell {

void SceneChooser::Start() {
    if (!PrivacyPolicyAccepted()) return;
    if (showCanvas)
        showCanvas("ScreenLoading");
    else
        ShowCanvasByName("ScreenLoading");
}

void SceneChooser::Choose() {
    if (PrivacyPolicyAccepted())
        privacyPolicyAccepted.Invoke();
    else
        privacyPolicyNotAccepted.Invoke();
}

}  // namespace shell
