#pragma once
// Temporary folders for tests: a plain one, and the one way a test gets a data directory of its
// own (the persistent data path, preferences read from it), so no test reads or writes another
// test's files or a player's.
#include <filesystem>
#include <string>

namespace testsupport {

// A new empty folder under the system's temp folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A TempDir made the persistent data path, with the preferences read from it (empty). The path
// is left pointing at the removed folder afterwards: a late write fails there instead of
// reaching the default data directory, which outside ctest is a player's own.
class TempDataDir : public TempDir {
  public:
    TempDataDir();
};

}  // namespace testsupport
