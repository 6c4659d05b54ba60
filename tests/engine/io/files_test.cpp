/*
 * Checks file reading and writing against a real temporary folder. The central promise is that a
 * write goes to a temporary file first and replaces the target by rename, so that an interruption
 * leaves the old content whole; a hook called just before the rename lets the tests look at that
 * moment and break off there. Path lookup, bounded reads and the moving aside of unusable files
 * are covered too. Files keeps its paths and hooks in static state, so what one test sets must be
 * cleared before the next.
 */
#include "engine/io/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/core/log.h"
#include "temp_dir.h"
#include "tests/support/unreadable_files.h"

namespace fs = std::filesystem;
using engine::Files;
using testing_support::TempDir;

namespace {

// Sets or clears an environment variable for the life of the object.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied before anything is set, because setenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        // A null value unsets the variable, which is not the same as setting it to an empty
        // string.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that did not exist is removed again rather than left empty, which is why hadOld_
    // is kept beside old_.
    ~EnvVar() { hadOld_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

  private:
    // Kept as a pointer, not a copy, so the name has to outlive the object; string literals do.
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { Files::SetPersistentDataPath(dir.path()); }
    // Hooks can capture locals of a test by reference, so they must be gone before the next test
    // writes a file.
    void TearDown() override {
        Files::SetBeforeRenameHook({});
        Files::SetKeepAsideHook({});
        Files::SetPersistentDataPath("");
    }
    TempDir dir;
};

}  // namespace

TEST_F(FilesTest, DataPathComesFromOverrideThenEnvironmentThenXdgThenHome) {
    std::string root = dir.path();
    struct Case {
        std::optional<std::string> dataDir, xdg, home;
        std::string expected;
    };
    // In the rows nullopt means unset. A trailing slash is dropped, as in root/env/ giving
    // root/env, and a relative XDG_DATA_HOME is passed over in favour of HOME.
    const Case cases[] = {
        {root + "/env/", root + "/xdg", root, root + "/env"},
        {std::nullopt, root + "/xdg", root, root + "/xdg/tessellar"},
        {std::nullopt, "relative/xdg", root, root + "/.local/share/tessellar"},
        {std::nullopt, std::nullopt, root, root + "/.local/share/tessellar"},
    };
    auto cstr = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
    for (const Case& c : cases) {
        EnvVar a("TESSELLAR_DATA_DIR", cstr(c.dataDir)), b("XDG_DATA_HOME", cstr(c.xdg)),
            h("HOME", cstr(c.home));
        // Clearing the override makes the path be worked out from the environment again, so this
        // has to come after the variables are set.
        Files::SetPersistentDataPath("");
        EXPECT_EQ(Files::persistentDataPath(), c.expected);
        EXPECT_TRUE(Files::DirectoryExists(c.expected)) << "created on first use";
    }
    // The command-line option beats the environment.
    EnvVar a("TESSELLAR_DATA_DIR", (root + "/env").c_str());
    Files::SetPersistentDataPath(root + "/cli//");
    EXPECT_EQ(Files::persistentDataPath(), root + "/cli");
    EXPECT_TRUE(Files::DirectoryExists(root + "/cli"));
}

TEST_F(FilesTest, ResourcePathFollowsEnvironmentAndOverride) {
    {
        EnvVar r("TESSELLAR_RESOURCES", dir.path().c_str());
        Files::SetResourcePath("");
        EXPECT_EQ(Files::resourcePath(), dir.path());
    }
    {
        EnvVar r("TESSELLAR_RESOURCES", nullptr);
        Files::SetResourcePath("");
        // Built from this checkout, there is no resources folder beside the test binary.
        EXPECT_EQ(Files::resourcePath(), TESSELLAR_RESOURCE_DIR);
    }
    Files::SetResourcePath(dir / "res");
    EXPECT_EQ(Files::resourcePath(), dir / "res");
    // TearDown does not touch the resource path, so the override is removed here.
    Files::SetResourcePath("");
}

TEST_F(FilesTest, TextAndBytesRoundTripWhole) {
    std::string text = "line 1\nline 2\r\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    ASSERT_TRUE(Files::WriteAllText(dir / "a.txt", text));
    EXPECT_EQ(Files::ReadAllText(dir / "a.txt"), text);

    // Zero bytes at the start, in the middle and at the end would cut the data short if it were
    // handled as a C string.
    std::vector<uint8_t> bytes = {0, 1, 2, 0, 255, 0};
    ASSERT_TRUE(Files::WriteAllBytes(dir / "b.bin", bytes));
    EXPECT_EQ(Files::ReadAllBytes(dir / "b.bin"), bytes);

    ASSERT_TRUE(Files::WriteAllText(dir / "empty", ""));
    // An empty file gives an empty string while a missing one gives nullopt, so a caller can tell
    // them apart.
    EXPECT_EQ(Files::ReadAllText(dir / "empty"), std::string());

    // Replacing shrinks the file: nothing of the longer old content survives.
    ASSERT_TRUE(Files::WriteAllText(dir / "a.txt", "x"));
    EXPECT_EQ(Files::ReadAllText(dir / "a.txt"), "x");

    EXPECT_FALSE(Files::ReadAllText(dir / "missing").has_value());
    EXPECT_FALSE(Files::ReadAllBytes(dir.path()).has_value()) << "a directory is no file";
}

TEST_F(FilesTest, WritesCreateMissingFoldersAndDeleteRemoves) {
    ASSERT_TRUE(Files::WriteAllText(dir / "Images/sub/p.png", "png"));
    EXPECT_TRUE(Files::Exists(dir / "Images/sub/p.png"));
    EXPECT_TRUE(Files::DirectoryExists(dir / "Images/sub"));
    EXPECT_FALSE(Files::Exists(dir / "Images")) << "Exists is for files";

    EXPECT_TRUE(Files::Delete(dir / "Images/sub/p.png"));
    EXPECT_FALSE(Files::Exists(dir / "Images/sub/p.png"));
    EXPECT_FALSE(Files::Delete(dir / "Images/sub/p.png"));

    EXPECT_TRUE(Files::CreateDirectory(dir / "x/y/z"));
    EXPECT_TRUE(Files::CreateDirectory(dir / "x/y/z")) << "already there is fine";
}

TEST_F(FilesTest, ListFilesIsSortedAndSkipsFoldersAndTemporaries) {
    for (const char* n : {"b.mp3", "a.mp3", "C.ogg"}) ASSERT_TRUE(Files::WriteAllText(dir / n, n));
    Files::CreateDirectory(dir / "folder");
    // What an interrupted write leaves behind.
    Files::SetBeforeRenameHook([](const std::string&, const std::string&) { return false; });
    // Returning false from the hook abandons the write before the rename, so d.mp3 does not appear
    // and its temporary file stays in the folder.
    EXPECT_FALSE(Files::WriteAllText(dir / "d.mp3", "half"));
    Files::SetBeforeRenameHook({});

    // Names sort by byte value, so the capital C comes before the small letters.
    EXPECT_EQ(Files::ListFiles(dir.path()), (std::vector<std::string>{"C.ogg", "a.mp3", "b.mp3"}));
    EXPECT_TRUE(Files::ListFiles(dir / "nope").empty());
}

TEST_F(FilesTest, AnInterruptedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(Files::WriteAllText(dir / "save", "old content"));
    std::string seenTemp;
    Files::SetBeforeRenameHook([&](const std::string& temp, const std::string& target) {
        seenTemp = temp;
        EXPECT_EQ(target, dir / "save");
        EXPECT_EQ(Files::ReadAllText(temp), "new content") << "data is complete before rename";
        return false;  // the process dies here
    });
    EXPECT_FALSE(Files::WriteAllText(dir / "save", "new content"));
    EXPECT_EQ(Files::ReadAllText(dir / "save"), "old content");
    // A rename works only within one file system, so the temporary file has to sit beside its
    // target.
    EXPECT_EQ(fs::path(seenTemp).parent_path(), fs::path(dir.path())) << "temp in the same dir";
    EXPECT_TRUE(Files::IsTempName(fs::path(seenTemp).filename().string()));

    Files::SetBeforeRenameHook({});
    ASSERT_TRUE(Files::WriteAllText(dir / "save", "new content"));
    EXPECT_EQ(Files::ReadAllText(dir / "save"), "new content");
}

TEST_F(FilesTest, FailedRenameOrUnwritableFolderReportsFailureAndLeavesNoTemp) {
    engine::LogCapture log;
    Files::CreateDirectory(dir / "taken");
    Files::WriteAllText(dir / "taken/inside", "keep");
    // Renaming a file over a non-empty directory fails.
    EXPECT_FALSE(Files::WriteAllText(dir / "taken", "data"));
    EXPECT_EQ(Files::ReadAllText(dir / "taken/inside"), "keep");
    // Unlike the interruption by the hook, a rename that fails cleans up its temporary file.
    for (auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(Files::IsTempName(e.path().filename().string())) << e.path();
    EXPECT_TRUE(log.Contains("Cannot replace"));

    if (geteuid() != 0) {  // root writes anywhere
        Files::CreateDirectory(dir / "ro");
        chmod((dir / "ro").c_str(), 0500);
        EXPECT_FALSE(Files::WriteAllText(dir / "ro/f", "x"));
        chmod((dir / "ro").c_str(), 0700);
    }
    EXPECT_FALSE(Files::WriteAllText(dir / "", "x"));
}

// A bounded read tells "nothing there" (a first start) from "something there we cannot use",
// which the game must keep; the limit counts bytes, not what they hold.
TEST_F(FilesTest, BoundedReadsTellMissingFromUnreadable) {
    using Status = Files::TextRead::Status;
    // The limit is inclusive: 100 bytes fit into a limit of 100, 101 do not.
    ASSERT_TRUE(Files::WriteAllText(dir / "fits", std::string(100, 'x')));
    ASSERT_TRUE(Files::WriteAllText(dir / "over", std::string(101, 'x')));
    ASSERT_TRUE(Files::WriteAllText(dir / "empty", ""));
    testsupport::UnreadableFile{"dir", "", testsupport::UnreadableFile::Kind::Directory}.Put(dir /
                                                                                             "dir");
    testsupport::UnreadableFile{"io", "", testsupport::UnreadableFile::Kind::ReadError}.Put(dir /
                                                                                            "io");
    struct Case {
        std::string name;
        Status status;
        std::string error;
    };
    // A path below a missing folder is simply missing, but a path below a plain file fails, since
    // something is there and in the way. In these rows the error text is filled for TooLarge and
    // Failed alone.
    const Case cases[] = {
        {"fits", Status::Read, ""},
        {"empty", Status::Read, ""},
        {"missing", Status::Missing, ""},
        {"over", Status::TooLarge, "it is larger than the 100 bytes such a file may hold"},
        {"dir", Status::Failed, "it is a directory"},
        {"io", Status::Failed, "Input/output error"},
        {"missing/below", Status::Missing, ""},
        {"fits/below", Status::Failed, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files::TextRead r = Files::ReadText(dir / c.name, 100);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.text, c.status == Status::Read ? *Files::ReadAllText(dir / c.name) : "");
    }
}

TEST_F(FilesTest, KeepAsideTakesTheNextFreeNameAndMovesDirectoriesToo) {
    ASSERT_TRUE(Files::WriteAllText(dir / "f", "first"));
    EXPECT_EQ(Files::KeepAside(dir / "f"), dir / "f.unreadable-1");
    ASSERT_TRUE(Files::WriteAllText(dir / "f", "second"));
    // Numbers 1 and 2 are taken now, so the next move goes to 3 and the existing files keep their
    // content.
    ASSERT_TRUE(Files::WriteAllText(dir / "f.unreadable-2", "someone else's"));
    EXPECT_EQ(Files::KeepAside(dir / "f"), dir / "f.unreadable-3");
    EXPECT_EQ(Files::ReadAllText(dir / "f.unreadable-1"), "first");
    EXPECT_EQ(Files::ReadAllText(dir / "f.unreadable-2"), "someone else's");
    EXPECT_EQ(Files::ReadAllText(dir / "f.unreadable-3"), "second");
    EXPECT_FALSE(fs::exists(dir / "f"));

    EXPECT_EQ(Files::KeepAside(dir / "f"), std::string()) << "nothing there, nothing to move";

    ASSERT_TRUE(Files::WriteAllText(dir / "d/inside", "x"));
    // Numbering starts at 1 for a different name, and a directory moves with what is in it.
    EXPECT_EQ(Files::KeepAside(dir / "d"), dir / "d.unreadable-1");
    EXPECT_EQ(Files::ReadAllText(dir / "d.unreadable-1/inside"), "x");
}
