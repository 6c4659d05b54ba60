// End to end: the executable runs headless, writes its screenshot, refuses bad options.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "engine/render/texture2d.h"
#include "tests/support/temp_data_dir.h"

namespace {

namespace fs = std::filesystem;

class AppRun : public ::testing::Test {
  protected:
    // Exit status of the app with args; its stderr lands in err_.
    int Run(const std::string& args) {
        const fs::path errFile = dir_ / "stderr.txt";
        const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                std::string(TESSELLAR_APP_PATH) + "' " + args + " 2>'" +
                                errFile.string() + "' >/dev/null";
        const int status = std::system(cmd.c_str());
        std::ifstream in(errFile);
        err_.assign(std::istreambuf_iterator<char>(in), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::shared_ptr<engine::Texture2D> LoadPng(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return engine::Texture2D::LoadImage(bytes);
    }
    testsupport::TempDir tmp_;
    const fs::path dir_{tmp_.path()};
    std::string err_;
};

TEST_F(AppRun, HeadlessRunWritesAScreenshotOfTheDemo) {
    const fs::path shot = dir_ / "demo.png";
    const fs::path data = dir_ / "data";
    ASSERT_EQ(Run("--headless --scene Demo --frames 120 --screenshot '" + shot.string() +
                  "' --data-dir '" + data.string() + "'"),
              0)
        << err_;
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::is_directory(data));
    auto tex = LoadPng(shot);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 1280);
    EXPECT_EQ(tex->height(), 720);
    // A scene, not a blank frame: the board, its grid and the tiles give many colours.
    std::set<uint32_t> colours;
    for (const auto& c : tex->GetPixels32())
        colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    EXPECT_GT(colours.size(), 20u);
}

TEST_F(AppRun, PhoneSizedRun) {
    const fs::path shot = dir_ / "phone.png";
    ASSERT_EQ(Run("--headless --frames 3 --size 1080x2400 --dpi 400 --touch --screenshot '" +
                  shot.string() + "' --data-dir '" + (dir_ / "d").string() + "'"),
              0)
        << err_;
    auto tex = LoadPng(shot);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 1080);
    EXPECT_EQ(tex->height(), 2400);
}

TEST_F(AppRun, BadCommandLinesAreRefusedWithAReason) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--frames abc", "--frames"},
        {"--frames", "needs a value"},
        {"--size 12", "--size"},
        {"--size 0x100", "--size"},
        {"--dpi -3", "--dpi"},
        {"--scene NoSuchScene", "NoSuchScene"},
        {"--bogus", "unknown option"},
        {"--picture", "needs a value"},
        {"--picture /no/such/picture.png", "no picture file"},
        {"--picture x.png --scene Demo", "--picture"},
        {"--server http://example.com/api", "not accepted"},
        {"--server ftp://127.0.0.1/", "not accepted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(std::string("--headless ") + c.args), 2);
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    }
}

// With no option the game opens at the splash: no game scene, so no picture is chosen or made
// (the menus choose it later).
TEST_F(AppRun, AStartWithNoOptionOpensTheSplashNotTheGame) {
    const fs::path data = dir_ / "data";
    const fs::path shot = dir_ / "splash.png";
    ASSERT_EQ(Run("--headless --frames 60 --screenshot '" + shot.string() + "' --data-dir '" +
                  data.string() + "'"),
              0)
        << err_;
    EXPECT_FALSE(fs::exists(data / "DemoPictures"));
    std::ifstream in(data / "prefs.json");
    const std::string prefs(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(prefs.find("\"Path\""), std::string::npos) << prefs;
    // The splash: the themed ground with the emblem, not a board.
    auto tex = LoadPng(shot);
    ASSERT_NE(tex, nullptr);
    const engine::Color32 corner = tex->GetPixels32().front();
    EXPECT_EQ(corner.r, 0x16);
    EXPECT_EQ(corner.g, 0x1A);
    EXPECT_EQ(corner.b, 0x23);
}

// Opened straight in the game scene, the game plays a demo picture made into the data
// directory; with --picture it plays that file. Either way "Path" holds the picture's file://
// URL.
TEST_F(AppRun, GameSceneOpensOnADemoPictureOrTheGivenOne) {
    const fs::path data = dir_ / "data";
    ASSERT_EQ(Run("--headless --frames 2 --scene TestScene --data-dir '" + data.string() + "'"), 0)
        << err_;
    size_t pictures = 0;
    for (const auto& e : fs::directory_iterator(data / "DemoPictures"))
        pictures += e.path().extension() == ".png";
    EXPECT_EQ(pictures, 1u);  // only the one played is made
    auto prefsText = [&] {
        std::ifstream in(data / "prefs.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(prefsText().find("file://" + (data / "DemoPictures").string()), std::string::npos)
        << prefsText();

    const fs::path picture = fs::directory_iterator(data / "DemoPictures")->path();
    fs::copy_file(picture, dir_ / "mine.png");
    ASSERT_EQ(Run("--headless --frames 2 --picture '" + (dir_ / "mine.png").string() +
                  "' --server https://puzzles.example.org/api --data-dir '" + data.string() + "'"),
              0)
        << err_;
    EXPECT_NE(prefsText().find("file://" + (dir_ / "mine.png").string()), std::string::npos)
        << prefsText();
}

// Opened straight in the game scene without --picture, the game takes up where the player left
// it: the most recently saved game that is not finished and whose picture is still there.
TEST_F(AppRun, AStartWithoutAPictureResumesTheLastUnfinishedGame) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    const fs::path kept = dir_ / "kept.png";
    {
        engine::Texture2D picture(64, 48);
        std::ofstream out(kept, std::ios::binary);
        const auto png = picture.EncodeToPNG();
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
    }
    auto entry = [](const std::string& name, const std::string& url, int progress) {
        return "{\"name\":\"" + name + "\",\"positions\":\"\",\"game_state\":\"\",\"img_path\":\"" +
               url + "\",\"pieces\":6,\"game_progress\":" + std::to_string(progress) +
               ",\"time\":12.5,\"timer_enabled\":true,\"piece_type\":0,\"rotation_enabled\":false}";
    };
    const fs::path damaged = dir_ / "damaged.png";
    std::ofstream(damaged, std::ios::binary) << "not a picture";
    const fs::path tiny = dir_ / "tiny.png";
    {
        engine::Texture2D picture(1, 1);
        std::ofstream out(tiny, std::ios::binary);
        const auto png = picture.EncodeToPNG();
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
    }
    const std::string keptUrl = "file://" + kept.string();
    // Oldest first: the one to resume, then a finished game and games whose picture is gone,
    // damaged or too small to cut.
    std::ofstream(data / "driver.dll")
        << "{\"saves\":[" << entry("Puzzle_kept_3x2", keptUrl, 50) << ","
        << entry("Puzzle_done_3x2", keptUrl, 100) << ","
        << entry("Puzzle_gone_3x2", "file://" + (dir_ / "gone.png").string(), 30) << ","
        << entry("Puzzle_damaged_3x2", "file://" + damaged.string(), 30) << ","
        << entry("Puzzle_tiny_3x2", "file://" + tiny.string(), 30) << "]}";
    ASSERT_EQ(Run("--headless --frames 2 --scene TestScene --data-dir '" + data.string() + "'"), 0)
        << err_;
    std::ifstream in(data / "prefs.json");
    const std::string prefs(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(prefs.find(keptUrl), std::string::npos) << prefs;
    EXPECT_FALSE(fs::exists(data / "DemoPictures")) << "a demo picture was drawn instead";
}

TEST_F(AppRun, UnwritableScreenshotFailsTheRun) {
    std::ofstream(dir_ / "plain") << "x";  // no directory can be made under a file
    EXPECT_EQ(Run("--headless --frames 1 --screenshot '" + (dir_ / "plain" / "y.png").string() +
                  "' --data-dir '" + (dir_ / "d").string() + "'"),
              1);
    EXPECT_NE(err_.find("screenshot"), std::string::npos) << err_;
}

// Stored files nested 100 000 levels deep once crashed every start until the player deleted
// them by hand: the game starts, keeps them aside untouched and writes files of its own. (The
// game scene opened straight reads all three at once.)
TEST_F(AppRun, StartsWhenEveryStoredFileNestsTooDeep) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::pair<const char*, std::string> files[] = {
        {"prefs.json", R"({"Language":"en","deep":)" + deep + "}"},
        {"driver.dll",
         R"({"saves":[{"name":"a","positions":"","img_path":"file:///p.png","x":)" + deep + "}]}"},
        {"velmor.css", R"({"money":5,"deep":)" + deep + "}"},
    };
    for (const auto& [name, text] : files) std::ofstream(data / name) << text;
    ASSERT_EQ(Run("--headless --frames 30 --scene TestScene --data-dir '" + data.string() + "'"), 0)
        << err_;
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::ifstream in(data / (std::string(name) + ".unreadable-1"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        EXPECT_NE(err_.find(std::string(name) + " is unreadable (it nests deeper than"),
                  std::string::npos);
    }
    EXPECT_TRUE(fs::is_regular_file(data / "prefs.json")) << "the quit wrote a fresh one";
}

}  // namespace
