// The gallery picker: what a chooser answers reaches the listeners as the game's own copy (or a
// cancel that changes nothing); the desktop picker falls from the portal to zenity to kdialog
// to the game's own browser, handing each program its words without a shell; the Pictures
// folder lists folders, then pictures.
#include "services/picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

#include "engine/io/files.h"
#include "services/photo_copy.h"
#include "tests/services/picker_photos.h"
#include "tests/support/temp_data_dir.h"

namespace services {
namespace {

using namespace services::testing;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // The old value is copied into a string at once, because setenv may invalidate what getenv
    // returned. A null value removes the variable. Only the pointer to the name is kept, so the
    // name must outlive this object; the value may be a temporary, since setenv copies it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty old_ means the variable did not exist, so it is removed again and not set to an
    // empty string.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class PickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        photo_ = outside_ / "photo.jpg";
        ASSERT_TRUE(
            engine::Files::WriteAllBytes(photo_, JpegWithOrientation(*Quarters(64, 48), 6)));
    }
    // Runs the picker until it answers (bounded: a chooser that never answers fails the test).
    std::vector<PickResult> Pick(GalleryPicker& picker, const PickRequest& request) {
        std::vector<PickResult> heard;
        const int id = picker.AddListener([&](const PickResult& r) { heard.push_back(r); });
        EXPECT_TRUE(picker.Show(request));
        // At most 2000 polls with 2 ms pauses, so a silent chooser is given up after about four
        // seconds. The list then comes back empty, and the callers' check for exactly one result
        // fails.
        for (int i = 0; i < 2000 && picker.isOpen(); ++i) {
            picker.Poll();
            if (picker.isOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The listener holds a reference to the local list, so it must be gone before this
        // function returns.
        picker.RemoveListener(id);
        return heard;
    }
    // A stand-in for a chooser program on PATH: writes its words one per line, then `body`.
    void FakeProgram(const std::string& name, const std::string& body) {
        const std::string path = bin_ / name;
        ASSERT_TRUE(engine::Files::WriteAllText(
            path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (bin_ / name) +
                      ".args\"\n" + body + "\n"));
        // Without the execute bit the file could not be started as a program.
        chmod(path.c_str(), 0755);
    }
    // Gives one entry per line and an empty list when the program never ran. The newline after the
    // last word adds no empty entry: "a\nb\n" gives "a" and "b".
    std::vector<std::string> ArgsOf(const std::string& name) {
        std::vector<std::string> lines;
        const auto text = engine::Files::ReadAllText(bin_ / (name + ".args"));
        if (!text) return lines;
        size_t at = 0;
        while (at < text->size()) {
            const size_t end = text->find('\n', at);
            lines.push_back(text->substr(at, end - at));
            // On a last line without a newline, end + 1 would wrap round to 0 and the loop would
            // start over forever.
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return lines;
    }

    testsupport::TempDataDir data_;
    testsupport::TempDir outside_;
    testsupport::TempDir bin_;
    std::string photo_;
};

TEST_F(PickerTest, AChoiceReachesEveryListenerAsTheCopyAndACancelChangesNothing) {
    ScriptedGalleryPicker picker;
    PickRequest request;
    request.fileName = "12_25_26_4.25";
    picker.answers.push_back({PickOutcome::Chosen, photo_});
    std::vector<PickResult> second;
    // Stays registered across Pick, which adds and removes a listener of its own, so one answer
    // has to reach two listeners.
    const int other = picker.AddListener([&](const PickResult& r) { second.push_back(r); });
    std::vector<PickResult> heard = Pick(picker, request);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].outcome, PickOutcome::Chosen);
    EXPECT_EQ(heard[0].path, PhotosFolder() + "/12_25_26_4.25.png");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].path, heard[0].path);
    ASSERT_EQ(picker.shown.size(), 1u);
    // The request sets only fileName, so the title and the size checked here are PickRequest's
    // defaults.
    EXPECT_EQ(picker.shown[0].title, "Select Image");
    EXPECT_EQ(picker.shown[0].maxSize, 1024);

    // A removed listener hears nothing more; a cancel brings no path and copies nothing.
    picker.RemoveListener(other);
    picker.answers.push_back({PickOutcome::Cancelled, {}});
    heard = Pick(picker, request);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].outcome, PickOutcome::Cancelled);
    EXPECT_TRUE(heard[0].path.empty());
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(engine::Files::ListFiles(PhotosFolder()).size(), 1u);
}

TEST_F(PickerTest, ASecondShowWhileOpenIsRefusedAndABrokenFileIsReportedAsFailed) {
    ScriptedGalleryPicker picker;
    // No answer is queued yet, so the picker stays open and the second Show meets an unfinished
    // one.
    EXPECT_TRUE(picker.Show({}));
    EXPECT_FALSE(picker.Show({}));
    EXPECT_EQ(picker.shown.size(), 1u);
    const std::string broken = outside_ / "broken.png";
    // Starts with the first four bytes of a PNG signature, so a look at the opening bytes alone
    // could take it for a picture; decoding has to fail.
    ASSERT_TRUE(engine::Files::WriteAllText(broken, "\x89PNG but not really"));
    std::vector<PickResult> heard;
    picker.AddListener([&](const PickResult& r) { heard.push_back(r); });
    picker.answers.push_back({PickOutcome::Chosen, broken});
    picker.Poll();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].outcome, PickOutcome::Failed);
    EXPECT_NE(heard[0].error.find("broken.png"), std::string::npos);
    EXPECT_FALSE(picker.isOpen());
}

TEST_F(PickerTest, TheDesktopPickerFallsBackFromThePortalThroughTheProgramsToTheBrowser) {
    // With PATH replaced, a zenity or kdialog installed on this machine cannot be started by
    // accident.
    ScopedEnv path("PATH", bin_.path().c_str());  // only the stand-ins
    ScopedEnv display("DISPLAY", ":98");
    // A bus that is not there: the portal cannot answer.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (bin_ / "no-bus")).c_str());
    PickRequest request;
    request.title = "Select Image";
    request.fileName = "chosen";

    struct Case {
        // Exit code 1 is the player's cancel and ends the search, so kdialog is not asked. Exit
        // code 255 means the program could not do its work, and the search goes on. With neither
        // program installed the result is NoChooser, which leaves the choice to the game's own
        // browser.
        std::string zenity, kdialog;  // scripts; empty: not installed
        PickOutcome outcome;
        const char* ran;
    } cases[] = {
        {"echo \"" + photo_ + "\"", "", PickOutcome::Chosen, "zenity"},
        {"exit 1", "", PickOutcome::Cancelled, "zenity"},
        // zenity cannot run (no display it can open): kdialog is next.
        {"exit 255", "echo \"" + photo_ + "\"", PickOutcome::Chosen, "kdialog"},
        {"", "exit 1", PickOutcome::Cancelled, "kdialog"},
        {"", "", PickOutcome::NoChooser, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zenity + " / " + c.kdialog);
        // Programs and word lists from the row before would make an "installed" chooser out of an
        // empty entry. Removing a file that is not there is no error.
        for (const char* p : {"zenity", "kdialog", "zenity.args", "kdialog.args"})
            std::filesystem::remove(bin_ / p);
        if (!c.zenity.empty()) FakeProgram("zenity", c.zenity);
        if (!c.kdialog.empty()) FakeProgram("kdialog", c.kdialog);
        DesktopGalleryPicker picker;
        const std::vector<PickResult> heard = Pick(picker, request);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].outcome, c.outcome);
        // Only the folder is compared: two rows choose a photo under the same name "chosen", so
        // the second copy gets a number.
        if (c.outcome == PickOutcome::Chosen) {
            EXPECT_EQ(std::filesystem::path(heard[0].path).parent_path(),
                      std::filesystem::path(PhotosFolder()));
        }
        // The title and the filter must each arrive as one word, with their spaces, bar and
        // asterisks untouched.
        if (c.ran && std::string(c.ran) == "zenity") {
            EXPECT_EQ(ArgsOf("zenity"),
                      (std::vector<std::string>{"--file-selection", "--title=Select Image",
                                                "--file-filter=Pictures | *.jpg *.jpeg *.png "
                                                "*.JPG *.JPEG *.PNG"}));
        }
        if (c.ran && std::string(c.ran) == "kdialog") {
            const std::vector<std::string> args = ArgsOf("kdialog");
            ASSERT_EQ(args.size(), 5u);
            EXPECT_EQ(args[0], "--title");
            EXPECT_EQ(args[1], "Select Image");  // one word, spaces and all: no shell split it
            EXPECT_EQ(args[2], "--getopenfilename");
        }
    }
}

TEST_F(PickerTest, WithoutADisplayNoProgramIsStarted) {
    ScopedEnv path("PATH", bin_.path().c_str());  // only the stand-ins
    // Both variables are removed, since either one alone tells a program that it has a display.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    FakeProgram("zenity", "echo \"" + photo_ + "\"");
    DesktopGalleryPicker picker({ChooserKind::Zenity, ChooserKind::KDialog});
    const std::vector<PickResult> heard = Pick(picker, {});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].outcome, PickOutcome::NoChooser);
    EXPECT_FALSE(engine::Files::Exists(bin_ / "zenity.args"));
}

TEST_F(PickerTest, ThePicturesFolderListsFoldersThenPicturesByName) {
    const std::string root = outside_ / "Pictures";
    for (const char* d : {"Trips", "Album", ".cache"})
        std::filesystem::create_directories(root + "/" + d);
    // The contents are just "x", so the listing can only go by name: "b.JPG" counts in spite of
    // its capitals, while the text file, the GIF and the names with a leading dot are left out.
    for (const char* f : {"b.JPG", "a.png", "c.jpeg", "notes.txt", ".hidden.png", "d.gif"})
        ASSERT_TRUE(engine::Files::WriteAllText(root + "/" + f, "x"));
    std::vector<std::string> names;
    std::vector<bool> folders;
    for (const FolderEntry& e : ListPictureFolder(root)) {
        names.push_back(e.name);
        folders.push_back(e.folder);
        EXPECT_EQ(e.path, root + "/" + e.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Album", "Trips", "a.png", "b.JPG", "c.jpeg"}));
    EXPECT_EQ(folders, (std::vector<bool>{true, true, false, false, false}));
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(ListPictureFolder(root + "/missing").empty());
}

TEST(PhotoFileNameTest, IsTheDateThenTheSecondsSinceTheStart) {
    // The date changes from day to day, so only its shape is matched. The seconds are exact: 12.5
    // keeps its fraction, and 0 is written without a decimal point.
    EXPECT_TRUE(std::regex_match(PhotoFileName(12.5), std::regex(R"(\d\d_\d\d_\d\d_12\.5)")))
        << PhotoFileName(12.5);
    EXPECT_TRUE(std::regex_match(PhotoFileName(0), std::regex(R"(\d\d_\d\d_\d\d_0)")));
}

}  // namespace
}  // namespace services
