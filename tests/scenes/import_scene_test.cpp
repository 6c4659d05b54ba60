// The import screen, played headless with the mouse: a pick through the picker double becomes
// the game's own upright copy in "Path" and every filter preview shows its own version; the
// turn and the crop keep the photo's proportions and never write the player's file; the chosen
// look is what the game is cut from; the camera, a dropped file and the game's own folder
// browser reach the same place; a cancel or a broken file changes nothing.
#include "scenes/import_scene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "content/picker_controller.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/platform/platform.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/bake_texture.h"
#include "gameplay/rotate_texture.h"
#include "scenes/menu_scene.h"
#include "services/camera.h"
#include "services/photo_copy.h"
#include "services/picker.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "tests/services/picker_photos.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace scenes {
namespace {

using namespace engine;
using services::testing::JpegWithOrientation;
using services::testing::Quarters;

void StandIn() {}

// A picture with detail everywhere (every filter changes it in its own way): quarters of colour
// crossed by fine stripes and a gradient.
TexturePtr Detailed(int w, int h) {
    auto t = Quarters(w, h);
    std::vector<Color32>& px = t->pixels32();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color32& c = px[static_cast<size_t>(y * w + x)];
            if ((x / 3 + y / 5) % 4 == 0) c = {20, 20, 20, 255};
            c.g = static_cast<uint8_t>((c.g + x * 255 / w) / 2);
        }
    t->Apply();
    return t;
}

uint64_t Hash(const Texture2D& t) {
    uint64_t h = 1469598103934665603ull;
    for (const Color32& c : t.GetPixels32())
        for (uint8_t b : {c.r, c.g, c.b, c.a}) h = (h ^ b) * 1099511628211ull;
    return h;
}

TexturePtr LoadFile(const std::string& path) {
    const auto bytes = Files::ReadAllBytes(path);
    return bytes ? Texture2D::LoadImage(*bytes) : nullptr;
}

class ImportSceneTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = 1280;
        o.height = 720;
        o.dpi = 96;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        auto picker = std::make_unique<services::ScriptedGalleryPicker>();
        picker_ = picker.get();
        services::GalleryPicker::Set(std::move(picker));
        auto camera = std::make_unique<services::ScriptedCamera>();
        camera_ = camera.get();
        services::Camera::Set(std::move(camera));
        if (!SceneManager::Exists("TestScene")) SceneManager::Register("TestScene", &StandIn);
        RegisterImportScene();
        original_ = outside_ / "holiday.jpg";
        originalBytes_ = JpegWithOrientation(*Detailed(400, 300), 6);
        ASSERT_TRUE(Files::WriteAllBytes(original_, originalBytes_));
    }
    void TearDown() override {
        services::GalleryPicker::Set(nullptr);
        services::Camera::Set(nullptr);
        Platform::Shutdown();
        EngineTest::TearDown();
    }
    void Open() {
        SceneManager::LoadSceneImmediate(kImportSceneName);
        Frames(40);  // the scene transition's cover fades out first
        screen_ = GameObject::FindObjectOfType<ImportScreen>();
        controller_ = GameObject::FindObjectOfType<content::PickerController>();
        ASSERT_TRUE(screen_ && controller_);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            World::RunFrame(1.0 / 60, FrameHooks{[] {
                                                     Input::BeginFrame();
                                                     WebRequest::PumpAll();
                                                 },
                                                 {}});
    }
    // Frames until every preview has loaded and the baker is idle (bounded).
    void Settle() {
        for (int i = 0, quiet = 0; i < 300 && quiet < 3; ++i) {
            Frames(1);
            const bool idle = controller_->loading() == 0 && screen_->photo &&
                              screen_->photo->texture && screen_->baker && screen_->baker->isDone;
            quiet = idle ? quiet + 1 : 0;
        }
    }
    static void Click(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        ASSERT_TRUE(go) << name;
        const Rect r = go->GetComponent<RectTransform>()->worldRect();
        Input::QueueMouseMove(r.center());
        Frames(1);
        Input::QueueMouseButton(0, true);
        Frames(1);
        Input::QueueMouseButton(0, false);
        Frames(1);
    }
    // Presses at `from`, moves to `to` in steps (past the drag threshold) and lets go.
    static void DragImport(Vector2 from, Vector2 to, bool touch) {
        const auto at = [touch](Vector2 p, int phase) {
            if (!touch) {
                Input::QueueMouseMove(p);
                if (phase != 1) Input::QueueMouseButton(0, phase == 0);
            } else {
                Input::QueueTouch(0, p,
                                  phase == 0   ? TouchPhase::Began
                                  : phase == 1 ? TouchPhase::Moved
                                               : TouchPhase::Ended);
            }
            Frames(1);
        };
        if (!touch) {
            Input::QueueMouseMove(from);
            Frames(1);
        }
        at(from, 0);
        for (int i = 1; i <= 8; ++i) at(from + (to - from) * (static_cast<float>(i) / 8), 1);
        at(to, 2);
    }
    static Vector2 CentreOf(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        return go ? go->GetComponent<RectTransform>()->worldRect().center() : Vector2{};
    }
    void PickOriginal() {
        picker_->answers.push_back({services::PickOutcome::Chosen, original_});
        Click("Gallery");
        Settle();
    }
    std::string PathFile() const { return gameplay::RotateTexture::PathFile(); }

    testsupport::TempDataDir data_;
    testsupport::TempDir outside_;
    services::ScriptedGalleryPicker* picker_ = nullptr;
    services::ScriptedCamera* camera_ = nullptr;
    ImportScreen* screen_ = nullptr;
    content::PickerController* controller_ = nullptr;
    std::string original_;
    std::vector<uint8_t> originalBytes_;
};

TEST_F(ImportSceneTest, APickBecomesTheUprightCopyAndEveryPreviewShowsItsOwnLook) {
    Open();
    PickOriginal();
    ASSERT_EQ(picker_->shown.size(), 1u);
    EXPECT_EQ(picker_->shown[0].title, shell::Say("Import.PickerTitle"));
    EXPECT_EQ(picker_->shown[0].maxSize, 1024);

    const std::string path = Prefs::GetString("Path");
    ASSERT_EQ(path.rfind("file://" + services::PhotosFolder() + "/", 0), 0u) << path;
    const TexturePtr copy = LoadFile(PathFile());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 300);  // the EXIF turn: stored 400 x 300, seen 300 x 400
    EXPECT_EQ(copy->height(), 400);

    // The frame is covered with the photo's shape, one side equal to it.
    ASSERT_TRUE(screen_->photo->texture);
    EXPECT_EQ(screen_->photo->rectTransform()->sizeDelta(), Vector2(960, 1280));

    std::set<uint64_t> looks;
    std::set<const Texture2D*> textures;
    ASSERT_EQ(controller_->_filters.size(), 14u);
    for (const content::FilterPreview& f : controller_->_filters) {
        ASSERT_TRUE(f.image && f.image->texture);
        EXPECT_NE(f.image->texture, screen_->photo->texture);
        looks.insert(Hash(*f.image->texture));
        textures.insert(f.image->texture.get());
    }
    EXPECT_EQ(textures.size(), 14u);
    EXPECT_EQ(looks.size(), 14u) << "two previews show the same picture";
    EXPECT_EQ(originalBytes_, Files::ReadAllBytes(original_));

    // The screen's own registration is the only one, however often the filters are updated.
    controller_->UpdateFilters();
    controller_->UpdateFilters();
    EXPECT_EQ(services::GalleryPicker::Current().listenerCount(), 1u);
}

TEST_F(ImportSceneTest, ThePreviewCoversItsBoxWithThePhotosShape) {
    const struct {
        float w, h;
        Vector2 box, size;
    } cases[] = {
        {4000, 3000, {820, 550}, {820, 615}},  // the box covered, aspect kept
        {1024, 768, {820, 550}, {820, 615}},   // the same photo delivered at 1024
        {3000, 4000, {820, 550}, {820, 1093.3334f}},
        {2000, 500, {820, 550}, {2200, 550}},  // very wide: the height decides
        {100, 100, {200, 150}, {200, 200}},
    };
    for (const auto& c : cases) {
        const Vector2 got = content::PickerController::CurrentSize(c.w, c.h, c.box);
        EXPECT_NEAR(got.x, c.size.x, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(got.y, c.size.y, 0.01f) << c.w << "x" << c.h;
    }
}

TEST_F(ImportSceneTest, ACancelOrABrokenFileLeavesEverythingAsItWas) {
    Prefs::SetString("Path", "file:///somewhere/earlier.png");
    Open();
    picker_->answers.push_back({services::PickOutcome::Cancelled, {}});
    Click("Gallery");
    Frames(3);
    EXPECT_EQ(Prefs::GetString("Path"), "file:///somewhere/earlier.png");
    EXPECT_EQ(GameObject::FindObjectOfType<shell::ModalDialog>(), nullptr);

    const std::string broken = outside_ / "broken.jpg";
    ASSERT_TRUE(Files::WriteAllText(broken, "this is not a photo"));
    picker_->answers.push_back({services::PickOutcome::Chosen, broken});
    Click("Gallery");
    Frames(3);
    EXPECT_EQ(Prefs::GetString("Path"), "file:///somewhere/earlier.png");
    EXPECT_NE(GameObject::FindObjectOfType<shell::ModalDialog>(), nullptr) << "the player is told";
    EXPECT_TRUE(Files::ListFiles(services::PhotosFolder()).empty());
    EXPECT_FALSE(screen_->photo->texture);
}

TEST_F(ImportSceneTest, TurningAndCroppingKeepTheProportionsAndNeverTouchThePlayersFile) {
    Open();
    PickOriginal();  // seen as 300 x 400
    Click("TurnRight");
    Settle();
    const TexturePtr turned = LoadFile(PathFile());
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width(), 400);
    EXPECT_EQ(turned->height(), 300);
    // The previews follow the turn.
    ASSERT_TRUE(controller_->_filters[0].image->texture);
    EXPECT_GT(controller_->_filters[0].image->texture->width(),
              controller_->_filters[0].image->texture->height());
    // Each preview covers its own 200 x 150 box again, not the box the upright photo needed.
    EXPECT_EQ(controller_->_filters[0].image->rectTransform()->sizeDelta(), Vector2(200, 150));

    // The crop keeps what its frame holds: the frame's 4:3, at least 1080 wide, by exact ratios.
    Click("Crop");
    ASSERT_TRUE(screen_->cropping());
    EXPECT_TRUE(screen_->cropBox->gameObject()->activeInHierarchy());
    Click("Crop");
    Settle();
    EXPECT_FALSE(screen_->cropBox->gameObject()->activeInHierarchy());
    const TexturePtr cropped = LoadFile(PathFile());
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->width(), 1080);
    EXPECT_EQ(cropped->height(), 810);
    EXPECT_EQ(originalBytes_, Files::ReadAllBytes(original_));
}

// The mean colour of a block (bottom-left first) of a picture.
Color MeanOfImport(const Texture2D& t, int x0, int y0, int w, int h) {
    double r = 0, g = 0, b = 0;
    const std::vector<Color32> px = t.GetPixels32();
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const Color32& c = px[static_cast<size_t>(y * t.width() + x)];
            r += c.r, g += c.g, b += c.b;
        }
    const double n = 255.0 * w * h;
    return Color(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
}

float DistanceOfImport(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The crop frame follows the mouse and a finger, its grip resizes it keeping the frame's
// proportion, and the crop keeps the part it was dragged to.
TEST_F(ImportSceneTest, TheCropFrameIsDraggedAndResizedAndKeepsThePartItHolds) {
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        Open();
        PickOriginal();  // seen as 300 x 400
        Click("TurnRight");
        Settle();  // 400 x 300: it fills the 4:3 frame exactly
        const TexturePtr picture = screen_->photo->texture;
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width(), 400);

        Click("Crop");
        ASSERT_TRUE(screen_->cropping());
        RectTransform* box = screen_->cropBox.get();
        const Vector2 start = box->sizeDelta();
        EXPECT_NEAR(start.x / start.y, 4.f / 3.f, 1e-3);
        // The grip towards the middle makes the frame smaller, still 4:3.
        const Vector2 grip = CentreOf("Grip");
        DragImport(grip, grip + (CentreOf("CropBox") - grip) * 0.5f, touch);
        const Vector2 smaller = box->sizeDelta();
        EXPECT_LT(smaller.x, start.x - 50);
        EXPECT_NEAR(smaller.x / smaller.y, 4.f / 3.f, 1e-3);
        // Dragged towards the turn-left button, it stops at the photo's bottom-left corner.
        DragImport(CentreOf("CropBox"), CentreOf("TurnLeft"), touch);
        const Vector2 c = box->anchoredPosition();
        EXPECT_NEAR(c.x - smaller.x / 2, -480, 0.5f);
        EXPECT_NEAR(c.y - smaller.y / 2, -360, 0.5f);

        Click("Crop");
        Settle();
        const TexturePtr cropped = LoadFile(PathFile());
        ASSERT_TRUE(cropped);
        EXPECT_EQ(cropped->width(), 1080);
        EXPECT_EQ(cropped->height(), 810);
        // What was kept is the picture's bottom-left, not its middle.
        const int w = static_cast<int>(smaller.x / 960 * 400), h = w * 3 / 4;
        const Color kept = MeanOfImport(*cropped, 0, 0, 1080, 810);
        const Color corner = MeanOfImport(*picture, 0, 0, w, h);
        const Color middle = MeanOfImport(*picture, 200 - w / 2, 150 - h / 2, w, h);
        EXPECT_LT(DistanceOfImport(kept, corner), 0.05f);
        EXPECT_GT(DistanceOfImport(kept, middle), 0.1f);
        EXPECT_EQ(originalBytes_, Files::ReadAllBytes(original_));
    }
}

// The loading mark shows only while a photo loads, never over the hint of an empty frame.
TEST_F(ImportSceneTest, TheLoadingMarkShowsOnlyWhileAPhotoLoads) {
    // "Path" still names a picture of another puzzle: nothing of it is loaded here.
    Prefs::SetString("Path", "file://" + original_);
    Open();
    GameObject* mark = controller_->loadingIcon.get();
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_TRUE(screen_->hint->gameObject()->activeSelf());

    picker_->answers.push_back({services::PickOutcome::Chosen, original_});
    Click("Gallery");
    controller_->Loader();  // a load in flight
    EXPECT_TRUE(mark->activeSelf());
    Frames(1);
    EXPECT_FALSE(screen_->hint->gameObject()->activeSelf()) << "one of them at a time";
    Settle();
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_FALSE(screen_->hint->gameObject()->activeSelf());
}

TEST_F(ImportSceneTest, TheChosenLookIsWhatTheGameIsCutFrom) {
    Open();
    PickOriginal();
    Click("Filter1");  // Greyscale
    EXPECT_EQ(screen_->chosenLook(), 1);
    ASSERT_TRUE(screen_->lookView && screen_->lookView->gameObject()->activeSelf());
    Click("Play");
    Frames(40);  // the scene loader's cover, then the game
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "TestScene");
    const TexturePtr played = LoadFile(PathFile());
    ASSERT_TRUE(played);
    for (const auto& [x, y] : {std::pair{10, 10}, {150, 200}, {290, 390}}) {
        const Color32 c = played->GetPixel32(x, y);
        EXPECT_NEAR(c.r, c.g, 2) << x << "," << y;
        EXPECT_NEAR(c.g, c.b, 2) << x << "," << y;
    }
    EXPECT_EQ(originalBytes_, Files::ReadAllBytes(original_));
}

TEST_F(ImportSceneTest, WithoutACameraTheButtonSaysSoAndWithOneThePhotoIsPlayed) {
    std::vector<std::string> logged;
    const int sink = Log::AddSink([&](const LogEntry& e) { logged.push_back(e.message); });
    camera_->permission = services::CameraPermission::NotAvailable;
    Open();
    Click("Camera");
    auto* button = GameObject::Find("Camera")->GetComponent<Button>();
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(button->gameObject()->GetComponentInChildren<Text>()->text,
              shell::Say("Import.NoCamera"));
    EXPECT_FALSE(screen_->cameraPanel->activeSelf());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Permission result: NotAvailable"),
              logged.end());
    Log::RemoveSink(sink);

    // A camera that is there: the live picture shows, and the photo taken is the puzzle.
    SceneManager::LoadSceneImmediate("TestScene");
    camera_->permission = services::CameraPermission::Granted;
    Open();
    Click("Camera");
    ASSERT_TRUE(screen_->cameraPanel->activeSelf());
    camera_->nextFrame = Detailed(1600, 1200);
    Frames(2);
    auto* live = GameObject::Find("CameraPanel/Card/Live/Preview")->GetComponent<RawImage>();
    EXPECT_EQ(live->texture, camera_->frame());
    Click("Take");
    Settle();
    EXPECT_FALSE(screen_->cameraPanel->activeSelf());
    const std::string path = Prefs::GetString("Path");
    EXPECT_EQ(path.rfind("file://" + services::PhotosFolder() + "/", 0), 0u) << path;
    EXPECT_EQ(std::filesystem::path(path).extension(), ".jpg");
    const TexturePtr photo = LoadFile(PathFile());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width(), 1024);
    EXPECT_EQ(photo->height(), 768);
    EXPECT_TRUE(screen_->photo->texture);
    EXPECT_FALSE(camera_->running());
}

TEST_F(ImportSceneTest, TheCameraPathRunsWithGStreamersTestSource) {
    services::Camera::Set(std::make_unique<services::GStreamerCamera>(
        "videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240"));
    camera_ = nullptr;
    Open();
    Click("Camera");
    ASSERT_TRUE(screen_->cameraPanel->activeSelf());
    auto* live = GameObject::Find("CameraPanel/Card/Live/Preview")->GetComponent<RawImage>();
    // The source runs on GStreamer's own thread: frames until its first picture shows.
    for (int i = 0; i < 400 && !live->texture; ++i) {
        Frames(1);
        if (!live->texture) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_TRUE(live->texture);
    EXPECT_EQ(live->texture->width(), 320);
    Click("Take");
    Settle();
    EXPECT_FALSE(screen_->cameraPanel->activeSelf());
    const TexturePtr photo = LoadFile(PathFile());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width(), 320);
    EXPECT_EQ(photo->height(), 240);
    EXPECT_FALSE(services::Camera::Current().running());
}

TEST_F(ImportSceneTest, APictureDroppedOnTheMenuOpensTheImportScreenWithIt) {
    RegisterMenuScene();
    SceneManager::LoadSceneImmediate(kMenuSceneName);
    Frames(3);
    Input::QueueDroppedFile(outside_ / "notes.txt");  // not a picture: nothing happens
    Frames(30);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), kMenuSceneName);
    Input::QueueDroppedFile(original_);
    Frames(40);
    ASSERT_EQ(SceneManager::GetActiveScene()->name(), kImportSceneName);
    screen_ = GameObject::FindObjectOfType<ImportScreen>();
    controller_ = GameObject::FindObjectOfType<content::PickerController>();
    Settle();
    EXPECT_EQ(Prefs::GetString("Path").rfind("file://" + services::PhotosFolder() + "/", 0), 0u);
    EXPECT_TRUE(screen_->photo->texture);

    // On the import screen itself a drop replaces the photo.
    const std::string second = outside_ / "second.png";
    ASSERT_TRUE(Files::WriteAllBytes(second, Detailed(200, 100)->EncodeToPNG()));
    Input::QueueDroppedFile(second);
    Settle();
    const TexturePtr shown = LoadFile(PathFile());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 200);
}

TEST_F(ImportSceneTest, WithNoChooserTheGamesOwnBrowserListsThePictures) {
    Open();
    picker_->answers.push_back({services::PickOutcome::NoChooser, {}});
    Click("Gallery");
    Frames(2);
    ASSERT_TRUE(screen_->browserPanel->activeSelf());
    EXPECT_EQ(screen_->browsing(), services::PicturesFolder());

    const std::string root = outside_ / "Pictures";
    std::filesystem::create_directories(root + "/Trips");
    ASSERT_TRUE(Files::WriteAllBytes(root + "/Trips/beach.jpg", originalBytes_));
    screen_->CloseBrowser();
    screen_ = nullptr;
    SceneManager::LoadSceneImmediate(kImportSceneName);
    Frames(2);
    screen_ = GameObject::FindObjectOfType<ImportScreen>();
    controller_ = GameObject::FindObjectOfType<content::PickerController>();
    screen_->ShowBrowser(root);
    Frames(2);
    const auto entry = [](const std::string& label) -> GameObject* {
        for (Text* t : GameObject::FindObjectsOfType<Text>())
            if (t->text == label) return t->gameObject()->transform()->parent()->gameObject();
        return nullptr;
    };
    GameObject* trips = entry("Trips  ›");
    ASSERT_TRUE(trips);
    trips->GetComponent<Button>()->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(screen_->browsing(), root + "/Trips");
    GameObject* beach = entry("beach.jpg");
    ASSERT_TRUE(beach);
    EXPECT_TRUE(entry("‹  " + shell::Say("Import.Up")));
    beach->GetComponent<Button>()->onClick.Invoke();
    Settle();
    EXPECT_FALSE(screen_->browserPanel->activeSelf());
    EXPECT_EQ(Prefs::GetString("Path").rfind("file://" + services::PhotosFolder() + "/", 0), 0u);
    EXPECT_TRUE(screen_->photo->texture);
}

}  // namespace
}  // namespace scenes
