/*
 * Checks the preference store against real files. Values set through Prefs live in memory until
 * Save writes them to prefs.json, and Reload drops the memory and reads the file again, which is
 * how the tests play a restart. Prefs and Files keep their state between calls and tests, so the
 * fixture points them at a fresh directory first and clears hooks and path afterwards. The hooks
 * make a rename or a keep-aside move fail on demand, to show that neither the old file nor the
 * pending values are lost.
 */
#include "engine/io/prefs.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "temp_dir.h"
#include "tests/support/unreadable_files.h"

using engine::Files;
using engine::Prefs;
using testing_support::TempDir;

namespace {

class PrefsTest : public ::testing::Test {
  protected:
    // The path has to be set before the reload, which then finds no file in the new directory and
    // so starts the store empty.
    void SetUp() override {
        Files::SetPersistentDataPath(dir.path());
        Prefs::Reload();
    }
    // Runs before dir is destroyed, so the shared path no longer names the directory when it is
    // deleted.
    void TearDown() override {
        Files::SetBeforeRenameHook({});
        Files::SetKeepAsideHook({});
        Files::SetPersistentDataPath("");
    }
    std::string File() const { return dir / "prefs.json"; }
    TempDir dir;
};

}  // namespace

// Covers each type the store can hold, including values that are easily taken for absent ones: an
// empty string, a negative number and false.
TEST_F(PrefsTest, ValuesSurviveARestart) {
    Prefs::SetString("Path", "file:///pictures/cat.jpg");
    Prefs::SetString("Empty", "");
    Prefs::SetInt("Hints", 7);
    Prefs::SetInt("Negative", -3);
    Prefs::SetFloat("Zoom", 2.5f);
    Prefs::SetBool("Music", true);
    Prefs::SetBool("Sounds", false);
    Prefs::Save();
    Prefs::Reload();  // what the next start of the game reads

    EXPECT_EQ(Prefs::GetString("Path"), "file:///pictures/cat.jpg");
    EXPECT_TRUE(Prefs::HasKey("Empty"));
    // The default differs from the stored value, so an empty string treated as missing would come
    // back as "def".
    EXPECT_EQ(Prefs::GetString("Empty", "def"), "");
    EXPECT_EQ(Prefs::GetInt("Hints"), 7);
    EXPECT_EQ(Prefs::GetInt("Negative"), -3);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Zoom"), 2.5f);
    // Booleans are stored as the texts True and False, so they can be read as strings too.
    EXPECT_EQ(Prefs::GetString("Music"), "True");
    EXPECT_EQ(Prefs::GetString("Sounds"), "False");
    EXPECT_FALSE(Prefs::HasKey("Missing"));
    EXPECT_EQ(Prefs::GetInt("Missing", 42), 42);
}

TEST_F(PrefsTest, UnsavedChangesAreGoneAfterReloadAndDeletesPersist) {
    Prefs::SetInt("Kept", 1);
    Prefs::SetInt("Deleted", 2);
    Prefs::Save();
    Prefs::DeleteKey("Deleted");
    Prefs::Save();
    // Set after the last Save, so it exists only in memory and the reload must discard it.
    Prefs::SetInt("NotSaved", 3);
    Prefs::Reload();
    EXPECT_TRUE(Prefs::HasKey("Kept"));
    EXPECT_FALSE(Prefs::HasKey("Deleted"));
    EXPECT_FALSE(Prefs::HasKey("NotSaved"));

    // Kept is still in the file at this point; its absence after the reload shows that clearing
    // everything reaches the disk as well.
    Prefs::DeleteAll();
    Prefs::Save();
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("Kept"));
}

// Saving writes a temporary file and then renames it over prefs.json. The hook stops it between
// the two steps, so the new values exist only in the temporary and the old file must still be
// complete.
TEST_F(PrefsTest, ACrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
    Prefs::SetString("authToken", "abc");
    Prefs::SetInt("Hints", 3);
    Prefs::Save();
    auto before = Files::ReadAllText(File());
    // Without this a first save that wrote nothing would make the comparison below one between two
    // absent files.
    ASSERT_TRUE(before);

    Prefs::SetInt("Hints", 4);
    Prefs::SetString("authToken", "def");
    Files::SetBeforeRenameHook([](const std::string&, const std::string&) { return false; });
    Prefs::Save();
    Files::SetBeforeRenameHook({});

    EXPECT_EQ(Files::ReadAllText(File()), before) << "the old file is untouched";
    Prefs::Reload();  // the restart after the crash, with the stray temporary still there
    EXPECT_EQ(Prefs::GetInt("Hints"), 3);
    EXPECT_EQ(Prefs::GetString("authToken"), "abc");
    // The temporary must not turn up beside the preferences once the store has been reloaded.
    EXPECT_EQ(Files::ListFiles(dir.path()), std::vector<std::string>{"prefs.json"});
}

// One bad string must not cost the player the other values: Coins has to reach the disk although
// Path cannot be written as it is.
TEST_F(PrefsTest, AStringThatIsNotUtf8DoesNotStopTheSave) {
    Prefs::SetString("Path", "file:///home/u/\xE4pfel.jpg");  // Latin-1, not UTF-8
    Prefs::SetInt("Coins", 5);
    Prefs::Save();
    EXPECT_EQ(Prefs::GetString("Path"), "file:///home/u/\xE4pfel.jpg");  // until the restart
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Coins"), 5);
    // The byte E4 is not valid UTF-8 here, so the file holds the replacement character U+FFFD
    // instead, which is the three bytes EF BF BD.
    EXPECT_EQ(Prefs::GetString("Path"), "file:///home/u/\xEF\xBF\xBDpfel.jpg");
}

// A store that marked its values as saved before the rename succeeded would skip the second Save
// and lose them.
TEST_F(PrefsTest, AFailedSaveIsRetriedByTheNextSave) {
    Prefs::SetInt("Hints", 1);
    Files::SetBeforeRenameHook([](const std::string&, const std::string&) { return false; });
    Prefs::Save();
    Files::SetBeforeRenameHook({});
    Prefs::Save();  // nothing changed since, yet the values never reached the disk
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Hints"), 1);
}

// Only the words true and false count, in any case. Text with a space before it or a letter after
// it, and the digit 1, are no booleans.
TEST_F(PrefsTest, BooleansReadCaseInsensitively) {
    struct Case {
        const char* stored;
        std::optional<bool> read;
    };
    const Case cases[] = {
        {"True", true},        {"true", true},     {"TRUE", true},          {"tRuE", true},
        {"False", false},      {"false", false},   {"FALSE", false},        {"1", std::nullopt},
        {"yes", std::nullopt}, {"", std::nullopt}, {" True", std::nullopt}, {"Truex", std::nullopt},
    };
    for (const Case& c : cases) {
        Prefs::SetString("Music", c.stored);
        EXPECT_EQ(Prefs::TryGetBool("Music"), c.read) << '"' << c.stored << '"';
        // The fallback is chosen to be the opposite of the stored value, so returning it by
        // mistake shows. For "True" it is false and true is expected; for "yes", which has no
        // value, it is true and must come back.
        bool fallback = !c.read.value_or(false);
        EXPECT_EQ(Prefs::GetBool("Music", fallback), c.read.value_or(fallback)) << c.stored;
    }
    Prefs::SetInt("Music", 1);
    EXPECT_FALSE(Prefs::TryGetBool("Music").has_value()) << "an int is no boolean text";
    EXPECT_FALSE(Prefs::TryGetBool("Missing").has_value());
    EXPECT_TRUE(Prefs::GetBool("Missing", true));
}

// The getters do not convert between types: the int 1 is neither the string "1" nor the float 1.0,
// and each mismatch gives the caller's default. The key still counts as present.
TEST_F(PrefsTest, ValuesOfAnotherTypeReadAsTheDefault) {
    Prefs::SetInt("MusicPlayer", 1);
    Prefs::SetString("Language", "ko");
    EXPECT_EQ(Prefs::GetString("MusicPlayer", "def"), "def");
    EXPECT_EQ(Prefs::GetInt("Language", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("MusicPlayer", 0.5f), 0.5f);
    EXPECT_TRUE(Prefs::HasKey("MusicPlayer"));
    // Overwriting changes the type.
    Prefs::SetString("MusicPlayer", "1");
    EXPECT_EQ(Prefs::GetInt("MusicPlayer", -1), -1);
    EXPECT_EQ(Prefs::GetString("MusicPlayer"), "1");
}

// Goes through three kinds of bad content in one directory, so the kept copies are numbered on:
// the truncated text becomes .unreadable-1 and the array .unreadable-2.
TEST_F(PrefsTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    ASSERT_TRUE(Files::WriteAllText(File(), "{\"Hints\": 5, truncated"));
    engine::LogCapture log;
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("Hints"));
    EXPECT_TRUE(log.Contains("unreadable"));
    EXPECT_EQ(Files::ReadAllText(File() + ".unreadable-1"), "{\"Hints\": 5, truncated");

    // The emptied store must be usable at once, and its save goes to the name that the move has
    // freed.
    Prefs::SetInt("Hints", 1);
    Prefs::Save();
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Hints"), 1);

    // Valid JSON that is not an object, and values of types the store never writes.
    ASSERT_TRUE(Files::WriteAllText(File(), "[1, 2]"));
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("Hints"));
    EXPECT_TRUE(Files::Exists(File() + ".unreadable-2"));
    // This file is a valid object and so is not moved aside; only single entries are unusable.
    // 99999999999 is beyond the largest 32-bit int, 2147483647, and must give the default rather
    // than a truncated number.
    ASSERT_TRUE(Files::WriteAllText(File(), R"({"list": [1], "big": 99999999999, "s": "x"})"));
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("big", -1), -1) << "out of int range";
    EXPECT_EQ(Prefs::GetString("list", "def"), "def");
    // Changes a value so that the Save has something to write; the rewritten file must still hold
    // the list that no getter can return.
    Prefs::SetString("s", "y");
    Prefs::Save();
    EXPECT_NE(Files::ReadAllText(File())->find("\"list\""), std::string::npos)
        << "entries the store does not know are carried through";
}

// A file the store cannot read (too deep, too large, unreadable, a directory in its place) is
// kept aside at start, so the Save at quit never replaces the player's sign-in and settings.
TEST_F(PrefsTest, AFileItCannotReadIsKeptAsideBeforeTheSaveAtQuit) {
    for (const auto& bad : testsupport::UnreadableFiles(R"({"Hints": 5})", Prefs::kMaxFileBytes)) {
        SCOPED_TRACE(bad.name);
        // Starts each round in an empty directory, so the copy is numbered 1 every time.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        bad.Put(File());
        engine::LogCapture log;
        Prefs::Reload();
        EXPECT_FALSE(Prefs::HasKey("Hints"));
        EXPECT_TRUE(log.Contains("is unreadable"));
        // With a value pending, the Save really writes a file, which is what would destroy the old
        // one had it not been moved.
        Prefs::SetInt("Music", 1);
        Prefs::Save();
        EXPECT_TRUE(bad.IntactAt(File() + ".unreadable-1"));
        Prefs::Reload();
        EXPECT_EQ(Prefs::GetInt("Music"), 1) << "the new file holds what was set since";
    }
}

// With the move failing there is no place for the old file, so Save must leave it alone and keep
// the new value pending in memory.
TEST_F(PrefsTest, AFileThatCannotBeMovedAsideIsNotSavedOver) {
    const std::string text = testsupport::NestedJson(100000);
    ASSERT_TRUE(Files::WriteAllText(File(), text));
    Files::SetKeepAsideHook([](const std::string&) { return false; });
    engine::LogCapture log;
    Prefs::Reload();
    Prefs::SetInt("Music", 1);
    Prefs::Save();
    EXPECT_EQ(Files::ReadAllText(File()), text);
    EXPECT_TRUE(log.Contains("Not writing over"));
    EXPECT_EQ(Prefs::GetInt("Music"), 1) << "the value stays for this run";

    // The next save, once the move works, writes the values still pending.
    Files::SetKeepAsideHook({});
    // Nothing was set since the refused save, so this works only if the value is still marked as
    // unsaved. The move is tried again before the write.
    Prefs::Save();
    EXPECT_EQ(Files::ReadAllText(File() + ".unreadable-1"), text);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Music"), 1);
}

// Switching directories takes the store along: pending values are written to the old directory,
// and later reads come from the new one. Language is never saved explicitly in the first
// directory, yet it is found there on return.
TEST_F(PrefsTest, ChangingTheDataDirectoryReadsThatDirectorysFile) {
    Prefs::SetString("Language", "ru");
    TempDir other;
    Files::SetPersistentDataPath(other.path());
    EXPECT_FALSE(Prefs::HasKey("Language")) << "a fresh directory has no preferences";
    Prefs::SetString("Language", "ja");
    Prefs::Save();

    Files::SetPersistentDataPath(dir.path());
    EXPECT_EQ(Prefs::GetString("Language"), "ru") << "unsaved values went to their own directory";
    Files::SetPersistentDataPath(other.path());
    EXPECT_EQ(Prefs::GetString("Language"), "ja");
}

// JSON has no way to write infinity, so the set is refused, the earlier 1.0 stays, and the log
// names the key.
TEST_F(PrefsTest, NonFiniteFloatsAreRefused) {
    engine::LogCapture log;
    Prefs::SetFloat("Zoom", 1.0f);
    Prefs::SetFloat("Zoom", std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Zoom"), 1.0f);
    EXPECT_TRUE(log.Contains("Zoom"));
}

// A file cut short at any byte (a disk full, a copy from an older device) never crashes the
// game and never leaves it reading half the values: either all of them or none, with the
// damaged file kept.
TEST_F(PrefsTest, AFileCutShortAnywhereReadsWholeOrNotAtAll) {
    Prefs::SetString("authToken", "abc");
    Prefs::SetInt("Hints", 12);
    Prefs::SetString("Language", "\xED\x95\x9C");
    Prefs::Save();
    std::string whole = *Files::ReadAllText(File());
    engine::LogCapture quiet;
    // Runs from an empty file up to one missing just its last byte; the full length is left out
    // because nothing is cut there.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // Clears the copy kept in the round before, so the check for .unreadable-1 speaks of this
        // cut alone.
        for (const auto& name : Files::ListFiles(dir.path())) Files::Delete(dir / name);
        ASSERT_TRUE(Files::WriteAllText(File(), whole.substr(0, cut)));
        Prefs::Reload();
        // Language is checked only in the full case; the two other keys are enough to reveal a
        // partial read.
        bool all = Prefs::GetString("authToken") == "abc" && Prefs::GetInt("Hints") == 12 &&
                   Prefs::HasKey("Language");
        bool none = !Prefs::HasKey("authToken") && !Prefs::HasKey("Hints");
        EXPECT_TRUE(all || none) << "cut at " << cut;
        // A cut at 0 leaves an empty file, which has nothing worth keeping, so no copy is demanded
        // for it.
        if (none && cut > 0) {
            EXPECT_TRUE(Files::Exists(File() + ".unreadable-1")) << "cut at " << cut;
        }
    }
}
