// Checking a picture file before it is played, and the resumed game that is cut from the picture
// its check decoded: the answers follow the file as it is now, never an earlier check of it.
#include <filesystem>
#include <string>
#include <vector>

#include "board/puzzle_generator.h"
#include "e2e_fixture.h"
#include "gameplay/runtime_generation.h"

namespace gameplay::e2e {
namespace {

namespace fs = std::filesystem;

class PictureCheck : public GameSceneTest {
  protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dataDir_ / name;
        EXPECT_TRUE(engine::Files::WriteAllBytes(path, bytes));
        return path;
    }
    static std::vector<uint8_t> Png(int w, int h) {
        return content::MakeDemoPicture(w, h, content::DemoPattern::Shapes, 3, "p")->EncodeToPNG();
    }
};

TEST_F(PictureCheck, EveryCheckAnswersForTheFileAsItIsNow) {
    const std::vector<uint8_t> good = Png(64, 48);
    const std::string words = "not a picture, only some words";
    struct Step {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: the file is removed
        bool sameSizeAndTime;        // written over the last file with its size and time kept
        const char* says;            // the message's key; "" when it can be played
    } steps[] = {
        {"a picture", good, false, ""},
        {"words", {words.begin(), words.end()}, false, "PictureNotAPicture"},
        {"the picture again", good, false, ""},
        {"a 1 x 1 PNG", Png(1, 1), false, "PictureTooSmall"},
        {"the picture again", good, false, ""},
        {"as many bytes of garbage, later", std::vector<uint8_t>(good.size(), 'x'), false,
         "PictureNotAPicture"},
        {"gone", {}, false, "PictureGone"},
    };
    const std::string url = "file://" + (dataDir_ / "pick.png");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const fs::path file = dataDir_ / "pick.png";
        std::error_code ec;
        const auto before = fs::last_write_time(file, ec);
        if (s.bytes.empty()) {
            fs::remove(file);
        } else {
            Write("pick.png", s.bytes);
            // Written in the same clock tick as the last step, the file must still read as new.
            if (!ec) fs::last_write_time(file, before + std::chrono::seconds(2));
        }
        EXPECT_EQ(RuntimeGeneration::PictureProblem(url).key, s.says);
    }
}

// The app checks the game it resumes before the scene opens; the scene then cuts the picture
// that check decoded, unless the file has changed since.
TEST_F(PictureCheck, AResumedGameIsCutFromThePictureItsCheckKept) {
    struct Case {
        const char* what;
        bool replacedByAnother;  // else garbage of the same size under the same time
        int wantWidth, wantHeight;
    } cases[] = {
        {"the file unchanged to the check", false, 300, 200},
        {"another picture written since", true, 240, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> png = Png(300, 200);
        const std::string file = Write("resume.png", png);
        const std::string url = "file://" + file;
        ASSERT_TRUE(RuntimeGeneration::PictureProblem(url).empty());
        if (c.replacedByAnother) {
            Write("resume.png", Png(240, 240));
            fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
        } else {
            // Had the scene read the file again it would find no picture in it.
            const auto time = fs::last_write_time(file);
            Write("resume.png", std::vector<uint8_t>(png.size(), 'x'));
            fs::last_write_time(file, time);
        }
        engine::Prefs::SetString("Path", url);
        engine::Prefs::SetString("StartGame", "Puzzle_resume");  // as the app's resume sets it
        Open(kPortraitPhone);
        for (int i = 0; i < 100 && !Board(); ++i) Frames(1);
        ASSERT_NE(Board(), nullptr);
        auto* gen = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
        ASSERT_NE(gen, nullptr);
        const engine::TexturePtr source = gen->GetSourceImage();
        ASSERT_NE(source, nullptr);
        // The set-up may resample the picture; its shape tells the two pictures apart.
        EXPECT_EQ(source->width() * c.wantHeight, source->height() * c.wantWidth)
            << source->width() << "x" << source->height();
        EXPECT_EQ(source->name(), "resume.png");
        Quit();
    }
}

}  // namespace
}  // namespace gameplay::e2e
