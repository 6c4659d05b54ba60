// The desktop share sheet: where pictures go, how they are written, and the programs it starts.
#include "services/share_sheet.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "services/url_opener.h"

namespace services {
namespace {

namespace fs = std::filesystem;

// An environment variable set for one test and put back after it.
class EnvVar {
  public:
    // The old value is copied into a string, because the pointer from getenv may not survive the
    // setenv that follows. Passing nullopt removes the variable for the test.
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // An empty old_ means the variable did not exist before, so it is removed again and not left
    // as an empty string.
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class ShareSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/share-sheet-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        ShareSheet::Set(nullptr);
        UrlOpener::Set(nullptr);
        fs::remove_all(dir_);
    }
    // Polls every 5 ms for up to 20 seconds. A job that never answers gives nullopt, which equals
    // neither true nor false, so the caller's comparison fails instead of hanging.
    static std::optional<bool> Wait(ShareJob& job) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            // This asks whether there is an answer, not whether it is true: a job that reports
            // false also ends the wait.
            if (auto r = job.Poll()) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    fs::path dir_;
};

TEST_F(ShareSheetTest, PicturesFolderFollowsTheUserDirsFile) {
    struct Case {
        const char* name;
        const char* line;  // nullptr: no user-dirs.dirs
        std::string expected;
    };
    const std::string home = (dir_ / "home").string();
    const Case cases[] = {
        {"home relative", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", home + "/Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/pics\"", "/srv/pics"},
        {"relative path is not trusted", "XDG_PICTURES_DIR=\"pics\"", home + "/Pictures"},
        {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Music\"", home + "/Pictures"},
        {"no file", nullptr, home + "/Pictures"},
    };
    // HOME points into the test's directory, so "$HOME/Bilder" has to come out as home +
    // "/Bilder". Both variables are put back when the test's scope ends.
    const EnvVar homeVar("HOME", home);
    const EnvVar config("XDG_CONFIG_HOME", (dir_ / "config").string());
    for (const Case& c : cases) {
        // Each case starts with an empty config folder; otherwise the "no file" case would read
        // the line written by the case before it.
        fs::remove_all(dir_ / "config");
        fs::create_directories(dir_ / "config");
        if (c.line)
            std::ofstream(dir_ / "config" / "user-dirs.dirs") << "# comment\n" << c.line << "\n";
        EXPECT_EQ(UserPicturesFolder().string(), c.expected) << c.name;
    }
    // The last case left no user-dirs file, so the sheet builds on the default Pictures folder.
    DesktopShareSheet sheet;
    EXPECT_EQ(sheet.Folder(), fs::path(home) / "Pictures" / "Tessellar");
}

TEST_F(ShareSheetTest, SavingNeverReplacesAnEarlierPictureAndKeepsNamesPlain) {
    ScriptedShareSheet sheet;
    sheet.folder = dir_ / "Pictures" / "Tessellar";
    const std::vector<uint8_t> first{1, 2, 3}, second{4, 5};
    const fs::path a = sheet.SavePicture(first, "12_25_26_3.50");
    const fs::path b = sheet.SavePicture(second, "12_25_26_3.50");
    // The stem already contains a dot. The extension must be appended, not put in place of ".50".
    EXPECT_EQ(a, sheet.folder / "12_25_26_3.50.png");
    EXPECT_EQ(b, sheet.folder / "12_25_26_3.50-2.png");
    EXPECT_EQ(fs::file_size(a), 3u) << "the first share is still there";
    EXPECT_EQ(fs::file_size(b), 2u);
    // A stem that would name another folder is not used as a path.
    EXPECT_EQ(sheet.SavePicture(first, "../../escape"), sheet.folder / "Tessellar.png");
    EXPECT_FALSE(fs::exists(dir_ / "escape.png"));

    // A file where the folder should be: nothing saved, said so by an empty path.
    std::ofstream(dir_ / "blocked") << "x";
    sheet.folder = dir_ / "blocked" / "Tessellar";
    EXPECT_TRUE(sheet.SavePicture(first, "x").empty());
}

TEST_F(ShareSheetTest, ProgramsGetTheirArgumentsLiterallyAndReportTheirExit) {
    // Quotes, spaces and a command substitution in a file name stay one plain argument.
    const fs::path odd = dir_ / "a b'\";$(touch pwned).png";
    std::unique_ptr<ShareJob> job = StartProgram({"touch", odd.string()});
    EXPECT_EQ(Wait(*job), true);
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    // A shell would run the substitution in the working directory, not beside the picture, so both
    // places are checked.
    EXPECT_FALSE(fs::exists("pwned"));

    EXPECT_EQ(Wait(*StartProgram({"false"})), false);
    EXPECT_EQ(Wait(*StartProgram({"no-such-program-for-sharing"})), false);
    // A program still running after the launch time has started (a mail program left open).
    EXPECT_EQ(Wait(*StartProgram({"sleep", "1"}, {}, 0.05)), true);
}

TEST_F(ShareSheetTest, ActionsRefuseAMissingFileAndTheClipboardNeedsADisplay) {
    DesktopShareSheet sheet;
    // Polled once without waiting: the refusal must be ready as soon as Start returns.
    EXPECT_EQ(sheet.Start(ShareTarget::CopyImage, {dir_ / "gone.png", "", ""})->Poll(), false);

    std::ofstream(dir_ / "p.png") << "png";
    // Both variables are removed, so neither an X11 nor a Wayland session of the machine running
    // the test can be found.
    const EnvVar display("DISPLAY", std::nullopt);
    const EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_EQ(Wait(*sheet.Start(ShareTarget::CopyImage, {dir_ / "p.png", "", ""})), false)
        << "no display: not reported as copied";
}

TEST_F(ShareSheetTest, ShowInFolderOpensOnlyTheFolderAsAnEscapedFileAddress) {
    auto opener = std::make_unique<ScriptedUrlOpener>();
    ScriptedUrlOpener* seen = opener.get();
    UrlOpener::Set(std::move(opener));
    // The space must become %20 and the '#' %23; a bare '#' would start a fragment and cut the
    // folder name short.
    const fs::path folder = dir_ / "My Pictures#1";
    fs::create_directories(folder);
    std::ofstream(folder / "p.png") << "png";

    DesktopShareSheet sheet;
    EXPECT_EQ(sheet.Start(ShareTarget::ShowInFolder, {folder / "p.png", "", ""})->Poll(), true);
    ASSERT_EQ(seen->opened.size(), 1u);
    EXPECT_EQ(seen->opened[0], "file://" + dir_.string() + "/My%20Pictures%231");

    EXPECT_FALSE(UrlOpener::Current().OpenFolder(folder / "p.png")) << "a file is not a folder";
    EXPECT_FALSE(UrlOpener::Current().OpenFolder(dir_ / "missing"));
    // Still one entry: the two refused calls never reached the opener's list.
    EXPECT_EQ(seen->opened.size(), 1u);
    // From here the opener itself reports failure, and the share job has to pass that on.
    seen->succeed = false;
    EXPECT_EQ(sheet.Start(ShareTarget::ShowInFolder, {folder / "p.png", "", ""})->Poll(), false);
}

}  // namespace
}  // namespace services
