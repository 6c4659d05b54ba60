/*
 * Creates a uniquely named folder and deletes it on destruction, optionally making it the engine's
 * data path.
 */
#include "tests/support/temp_data_dir.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/io/files.h"
#include "engine/io/prefs.h"

namespace testsupport {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessellar-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) {
        // Nothing a test does without its folder can be trusted.
        std::perror("tessellar tests: no temporary folder");
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TempDataDir::TempDataDir() {
    // The path is set first, so the preferences reloaded and cleared are the new folder's.
    engine::Files::SetPersistentDataPath(path());
    engine::Prefs::Reload();
    engine::Prefs::DeleteAll();
}

}  // namespace testsupport
