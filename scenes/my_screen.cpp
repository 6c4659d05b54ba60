/*
 * Builds a small screen with a camera, an event system and one card, whose button changes the text
 * above it, and registers it by name so the scene manager can build it on demand.
 */
#include "scenes/my_screen.h"

#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "scenes/scene_kit.h"

namespace scenes {

void BuildMyScreen() {
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform()->setPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>();
    // Without an event system the button would get no presses.
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::GameObject* canvas = MakeCanvas("Canvas", {1080, 1920})->gameObject();
    Backdrop("Backdrop", canvas, {0.13f, 0.15f, 0.2f, 1});
    engine::GameObject* card = Card(canvas, {0, 0}, {800, 600});
    engine::Text* said = Label(card, "Hello", {.size = 72, .style = kBold}, {0, 150}, {700, 120});
    engine::Button* b = MakeButton("OkButton", card, "Press", kAccent);
    Centred(b, {0, -120}, {500, 140});
    // The callback may outlive the text, so it keeps a handle it can test.
    engine::Ref<engine::Text> ref(said);
    b->onClick.AddPersistentListener([ref] {
        if (ref) ref->text = "Pressed";
    });
}

void RegisterMyScreen() {
    // A second call finds the name taken and does nothing.
    if (!engine::SceneManager::Exists(kMyScreenName))
        engine::SceneManager::Register(kMyScreenName, &BuildMyScreen);
}

}  // namespace scenes
