// Sharing, played end to end against the reference server run inside the test: a puzzle code
// made in one run and entered on the home screen of another (a fresh data directory, another
// clock) cuts and lays out the same puzzle; a finished puzzle shared from the finish card leaves
// a watermarked PNG in the Pictures folder and, under Xvfb, the image on the clipboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "board/puzzle_generator.h"
#include "content/catalogue.h"
#include "content/puzzle_code.h"
#include "e2e_fixture.h"
#include "engine/core/md5.h"
#include "engine/io/web_request.h"
#include "engine/render/texture2d.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/share_screenshot.h"
#include "scenes/menu_scene.h"
#include "scenes/test_scene_snapshot.h"
#include "server/image_downloader.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "services/share_sheet.h"
#include "shell/language_parser.h"
#include "tests/support/embedded_server_suite.h"

// Handed to posix_spawnp below, so the X server it starts gets this process's own environment.
extern char** environ;

namespace gameplay::e2e {
namespace {

namespace fs = std::filesystem;

// What makes two boards the same puzzle: where every piece lies and how it is turned, and the
// pixels of every piece.
struct BoardPrint {
    // The string from SavePositions, compared whole, so one moved or turned piece makes two prints
    // differ.
    std::string positions;
    // One MD5 over the size and pixel digest of every piece, in the order of the board's piece
    // list.
    std::string textures;
    size_t pieces = 0;
};

// Only values are copied out, so a print stays usable after the board it came from is gone. The
// pieces are walked in list order, so the same pieces in another order give another texture
// digest.
BoardPrint PrintOf(const board::PuzzleController& pc) {
    BoardPrint p;
    p.positions = pc.SavePositions();
    p.pieces = pc.pieces.size();
    std::string all;
    for (const auto& piece : pc.pieces) {
        const auto& tex = piece->renderer->sprite->texture();
        const auto& px = tex->GetPixels32();
        // The size goes in beside the digest because the pixel bytes alone don't tell the shape:
        // 2x6 and 3x4 pictures are both 12 pixels, 48 bytes.
        all += std::to_string(tex->width()) + "x" + std::to_string(tex->height()) + ":";
        all += engine::Md5Hex(
            std::string_view(reinterpret_cast<const char*>(px.data()), px.size() * 4));
    }
    p.textures = engine::Md5Hex(all);
    return p;
}

// One server runs for the whole suite, while the client's address and cached state are set up and
// cleared around each test. Control returns to the test between frames, so waiting for a reply
// means running frames through Until.
class ShareE2E : public GameSceneTest {
  protected:
    // gtest calls this once for each suite, and ShareFromFinish inherits it, so that suite gets a
    // start and stop of its own.
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }
    void SetUp() override {
        GameSceneTest::SetUp();
        pointAtServer();
    }
    // The client side is cleared before the base fixture is torn down, so neither the share sheet
    // nor the server address set here reaches the next test.
    void TearDown() override {
        services::ShareSheet::Set(nullptr);
        Server::ServerTalker::invalidateAll();
        Server::ServerProperties::ResetAddress();
        GameSceneTest::TearDown();
    }
    // Also called in the middle of the two-run test, to point the second run at the same server.
    // It returns void because ASSERT_TRUE needs that; a failure there leaves this function only,
    // not the test that called it.
    static void pointAtServer() {
        Server::ServerTalker::invalidateAll();
        content::PuzzlePanel::ForgetSharedLocalServer();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
    }
    // Tests the predicate before each frame and once more after the last, so a condition that
    // already holds costs no frame. The 1 ms sleep gives work outside the frame loop real time:
    // 1200 frames last at least 1.2 seconds. False means the limit ran out.
    static bool Until(const std::function<bool()>& pred, int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
};

TEST_F(ShareE2E, ACodeFromOneRunCutsAndLaysOutTheSamePuzzleOnAnother) {
    // Run 1: a catalogue picture in the store and under "Path", as the catalogue leaves it.
    Open(kPortraitPhone);
    auto* codes =
        engine::GameObject::Create("Codes")->AddComponent<content::PuzzleCodeController>();
    std::string made, said;
    bool ready = false;
    codes->codeMade.AddListener([&](std::string c) { made = c; });
    codes->message.AddListener([&](std::string k) { said = k; });
    codes->ready.AddListener([&] { ready = true; });
    {
        // A 3 x 2 code for picture 1, played only to have the controller bring in the picture; the
        // grid of the real game is chosen later.
        content::PuzzleCode any;
        any.pictureId = 1;
        any.cols = 3;
        any.rows = 2;
        codes->PlayCode(content::EncodePuzzleCode(any));
        ASSERT_TRUE(Until([&] { return !codes->busy(); })) << said;
        ASSERT_TRUE(ready) << "picture 1 of the demo is open to a guest: " << said;
        // The played code is dropped so that the scene loaded next starts from set-up, where
        // SetUpGame asks for 24 pieces, and not from the 3 x 2 code.
        engine::Prefs::DeleteKey(content::kPuzzleCodeKey);
    }
    engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);
    Frames(3);
    board::PuzzleController* pc = SetUpGame(24, true);
    ASSERT_NE(pc, nullptr);
    // Taken before anything is moved, since the second run is compared with the board as it was
    // first laid out.
    const BoardPrint first = PrintOf(*pc);
    auto* gen = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
    ASSERT_NE(gen, nullptr);
    // A new controller for the newly loaded scene, so its listeners have to be attached again.
    codes = engine::GameObject::Create("Codes")->AddComponent<content::PuzzleCodeController>();
    codes->codeMade.AddListener([&](std::string c) { made = c; });
    codes->message.AddListener([&](std::string k) { said = k; });
    // The answer comes through the listeners: a code in made, or a message key in said. An empty
    // made once busy() falls is therefore a failure, with said as the reason.
    codes->MakeCode(engine::Prefs::GetString("Path", ""), PuzzleCodeOf(*gen, *pc));
    ASSERT_TRUE(Until([&] { return !codes->busy(); }));
    ASSERT_FALSE(made.empty()) << said;

    // Run 2: a fresh data directory and another clock; the code typed on the home screen.
    Quit();
    // Of the first run only made and first are used from here on; the pointers into its scene are
    // not touched after Quit.
    testsupport::TempDataDir fresh;
    app::RegisterScenes();
    // The seed is moved by 500 so that a cut or scatter drawn from the clock would come out
    // different; equal prints then have to come from the code.
    board::PinClockSeed(kClockSeed + 500);
    pointAtServer();
    std::string error;
    ASSERT_TRUE(engine::Platform::Init(DeviceOptions(kPortraitPhone, true), &error)) << error;
    engine::SceneManager::LoadSceneImmediate(scenes::kMenuSceneName);
    Frames(60);  // the cover fades off
    TapUi("PlayCodeButton");
    Frames(2);
    engine::GameObject* field = Ui("Menu/PlayCodePanel/Card/CodeField");
    ASSERT_NE(field, nullptr);
    field->GetComponent<engine::InputField>()->setText(made);
    Frames(2);
    ShotIfAsked("play_code", "portrait_phone");
    TapUi("Menu/PlayCodePanel/Card/PlayButton");
    // The order of the tests matters: the controller and board are asked for only once the game
    // scene is the active one, and the null scene is ruled out first.
    ASSERT_TRUE(Until([] {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s && s->name() == scenes::kTestSceneName && Controller() &&
               Controller()->enabled() && Board();
    })) << engine::GameObject::Find("Menu/PlayCodePanel/Card/Message")
               ->GetComponent<engine::Text>()
               ->text;
    Frames(30);  // as after Start in run 1: the tray fills and the camera settles
    EXPECT_TRUE(GenerateUIController::IsShown("Game")) << "no set-up screen for a code";
    const BoardPrint second = PrintOf(*Board());
    EXPECT_EQ(second.pieces, 24u);
    EXPECT_EQ(second.textures, first.textures) << "the same cut, piece for piece";
    EXPECT_EQ(second.positions, first.positions) << "scattered and dealt the same way";
}

// An X server of our own for the clipboard, ended with the test.
class Xvfb {
  public:
    // Tries display numbers from 140 + pid % 50 up to 239, so test processes running side by side
    // tend to start apart: pid 12345 starts at 185. A number whose socket file exists is passed
    // over. If no server comes up, display_ stays empty and the caller must check for that.
    Xvfb() {
        for (int n = 140 + getpid() % 50; n < 240 && display_.empty(); ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
            const std::string d = ":" + std::to_string(n);
            std::vector<std::string> args{"Xvfb",       d,           "-screen", "0",
                                          "320x240x24", "-nolisten", "tcp"};
            // These pointers lead into the strings of args, which must stay unchanged until the
            // spawn call returns. The list has to end with a null pointer.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
            const int err = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&fa);
            // A failed spawn ends the search, as another display number would not help when the
            // program can't be started.
            if (err != 0) return;
            // The socket file is the sign that the server is up. It gets 300 waits of 10 ms, about
            // 3 seconds, before this number is given up.
            for (int i = 0; i < 300; ++i) {
                if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                    display_ = d;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (display_.empty()) stop();
        }
    }
    ~Xvfb() { stop(); }
    const std::string& display() const { return display_; }

  private:
    // Runs after a failed try and again from the destructor, so pid_ is cleared once the child is
    // reaped. The guard matters: kill with pid 0 would signal the test's own process group.
    // waitpid keeps the ended child from staying as a zombie.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    pid_t pid_ = 0;
    std::string display_;
};

bool OnPath(const char* program) {
    // The name goes into the shell command unquoted, so it must be a plain word, as the callers'
    // literals are.
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct ShareCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores; it also
    // labels the screenshots.
    const char* name;
    Device device;
    bool dark;
};

class ShareFromFinish : public ShareE2E, public ::testing::WithParamInterface<ShareCase> {};

// Plays a six-piece game to its finish, shares twice from the card and once from snapshot mode,
// checking the files each time, and copies the last one to the clipboard. The clipboard part comes
// last so that everything before it is checked even where no X server can be had.
TEST_P(ShareFromFinish, AFinishedPuzzleIsSharedAsAWatermarkedPngAndCopiedAsAnImage) {
    const std::string shot = GetParam().name;
    engine::Prefs::SetBool("Theme", GetParam().dark);
    // The player's Pictures folder, as xdg-user-dirs names it, in the test's own folder.
    const fs::path home = dataDir_ / "home";
    fs::create_directories(home / ".config");
    // The folder is deliberately not called Pictures: finding the file under Bilder shows that
    // this setting was read. $HOME is written literally, for the reader of the file to expand.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    // With this unset, the configuration folder falls back to .config under the HOME set above.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("WAYLAND_DISPLAY");
    // Held for the whole test body, since the clipboard is read back from this server near the
    // end.
    std::optional<Xvfb> x;
    if (OnPath("Xvfb") && OnPath("xclip")) x.emplace();
    // The display is named only once the game runs (as a desktop has it), and only for the
    // clipboard: the headless platform has no use for it.
    unsetenv("DISPLAY");

    Open(GetParam().device);
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    while (!pc->movedPieces.empty()) pc->ReturnPiece(pc->movedPieces.front(), 0);
    Frames(150);
    ASSERT_TRUE(GenerateUIController::IsShown("Finish"));
    // The demo picture lives on this device only: the card says why it has no code.
    engine::Text* codeLine = Ui("Finish/Card/CodeButton/Text")->GetComponent<engine::Text>();
    // Polled because the line may take some frames to reach its final text.
    ASSERT_TRUE(Until([&] { return codeLine->text == shell::Say("Code.LocalShort"); }))
        << codeLine->text;
    ShotIfAsked("finish_share", shot);

    TapUi("Finish/Card/ShareButton");
    Frames(2);
    EXPECT_TRUE(Ui("Finish/SharePanel")->activeSelf());
    ShotIfAsked("share_panel", shot);
    const fs::path folder = home / "Bilder" / "Tessellar";
    std::vector<fs::path> files;
    // The iterator throws if the folder was never made, which fails the test too.
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    const auto saved = engine::Texture2D::LoadImage(*engine::Files::ReadAllBytes(files[0]));
    ASSERT_NE(saved, nullptr);
    auto* gen = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
    const auto picture = gen->GetSourceImage();
    // Equal widths keep the column loop below inside both pictures.
    ASSERT_EQ(saved->width(), picture->width());
    // The mark is made for the picture's height, so the same call gives the width of the strip it
    // covers at the right edge.
    const int w = MakeWatermark(picture->height())->width();
    int leftChanged = 0, rightChanged = 0;
    // Samples every 7th row and every 3rd column. With a picture 300 wide and a mark 80 wide,
    // columns below 220 count as left and the rest as right. PNG is lossless, so the left side
    // must match exactly.
    for (int y = 0; y < picture->height(); y += 7)
        for (int xx = 0; xx < picture->width(); xx += 3) {
            const bool differs = !(saved->GetPixel32(xx, y) == picture->GetPixel32(xx, y));
            (xx < picture->width() - w ? leftChanged : rightChanged) += differs;
        }
    EXPECT_EQ(leftChanged, 0) << "only the mark's columns change";
    EXPECT_GT(rightChanged, 0) << "the mark is in the file";

    // A second share is a second file, the first kept.
    TapUi("Finish/SharePanel/Card/CloseButton");
    Frames(2);
    TapUi("Finish/Card/ShareButton");
    Frames(2);
    // A default-made directory_iterator is the end mark, so the distance is the number of entries.
    // A reused file name would leave it at 1.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    // From snapshot mode the picture goes out as the filter shows it.
    TapUi("Finish/SharePanel/Card/CloseButton");
    TapUi("Finish/FiltersButton");
    Frames(5);
    ASSERT_TRUE(scenes::SnapshotModeShown());
    Tap({engine::Screen::width / 2.f, engine::Screen::height / 2.f});  // a tap steps the filter
    Frames(5);
    const std::shared_ptr<engine::Texture2D> filtered = scenes::ShownFinishPicture();
    ASSERT_NE(filtered, nullptr);
    // Without this check the comparison below would also pass for a picture the filter had left
    // unchanged.
    ASSERT_NE(filtered->GetPixels32(), picture->GetPixels32()) << "a filter is on";
    TapUi("Finish/SnapshotView/ShareButton");
    Frames(2);
    // Asked of the component, because a directory listing has no set order and would not tell
    // which file is newest.
    const std::string filteredFile =
        engine::GameObject::FindObjectOfType<ShareScreenshot>()->currentPath;
    const auto sharedFiltered =
        engine::Texture2D::LoadImage(*engine::Files::ReadAllBytes(filteredFile));
    ASSERT_NE(sharedFiltered, nullptr);
    // Here the whole image is compared, against the filtered picture marked by the same functions.
    EXPECT_EQ(sharedFiltered->GetPixels32(),
              AddWatermark(*filtered, *MakeWatermark(filtered->height()))->GetPixels32());
    EXPECT_TRUE(Ui("Finish/SharePanel")->activeSelf());
    ShotIfAsked("share_panel_snapshot", shot);

    if (!x || x->display().empty()) {
        // GTEST_SKIP returns from the test at once, so HOME is put back first.
        setenv("HOME", oldHome.c_str(), 1);
        GTEST_SKIP() << "no Xvfb or xclip: the clipboard leg needs scripts/setup's packages";
    }
    setenv("DISPLAY", x->display().c_str(), 1);
    engine::Text* status = Ui("Finish/SharePanel/Card/Status")->GetComponent<engine::Text>();
    TapUi("Finish/SharePanel/Card/CopyImageButton");
    EXPECT_TRUE(Until([&] { return status->text == shell::Say("Share.CopyDone"); }, 600))
        << status->text;
    const fs::path back = dataDir_ / "clipboard.png";
    // xclip runs as a child process and finds the server through the DISPLAY set above. The single
    // quotes keep a path with spaces in one piece.
    const std::string read = "xclip -selection clipboard -t image/png -o > '" + back.string() + "'";
    ASSERT_EQ(std::system(read.c_str()), 0);
    const std::string last = engine::GameObject::FindObjectOfType<ShareScreenshot>()->currentPath;
    // Compared byte for byte as files, not as decoded pixels, so a picture encoded anew could fail
    // even with the same look.
    EXPECT_EQ(engine::Files::ReadAllBytes(back.string()), engine::Files::ReadAllBytes(last))
        << "the image on the clipboard is the shared file";
    setenv("HOME", oldHome.c_str(), 1);
}

// Two cases cover both themes and both kinds of device, without running every pairing.
INSTANTIATE_TEST_SUITE_P(Devices, ShareFromFinish,
                         ::testing::Values(ShareCase{"desktop_window_dark", kDesktopWindow, true},
                                           ShareCase{"portrait_phone_light", kPortraitPhone,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gameplay::e2e
