/*
 * Reads and writes whole files, and works out where the game's data and resources live on first
 * use. A write fills a hidden temporary file beside its target, syncs it and renames it over the
 * target, so readers find the old content or the new. Paths that KeepAside could not move enter a
 * guarded set, and WriteAll must move such a file away before replacing it. Failures come back as
 * false, nullopt or a status.
 */
#include "engine/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

std::string g_dataPath;
// Kept apart from the string so that SetPersistentDataPath("") can have the default worked out
// again on the next call.
bool g_dataPathResolved = false;
std::string g_resourcePath;
bool g_resourcePathResolved = false;
Files::BeforeRenameHook g_beforeRename;
Files::KeepAsideHook g_keepAsideHook;
// Paths holding something the game could not read and could not move aside. Writes refuse to
// replace them; reads happen on loader threads too, hence the lock.
std::mutex g_guardMutex;
// Entries are GuardKey spellings; look paths up through IsGuarded, which normalises them and takes
// the lock.
std::set<std::string> g_guarded;
// Tells apart the temporary files of threads writing at the same time; the process id in the name
// does so between processes.
std::atomic<unsigned> g_tempCounter{0};

// The size check keeps the root: "data//" becomes "data", but "/" stays "/".
std::string StripTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// An unset variable and an empty one look the same to callers, so both fall through to the next
// choice.
std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string DefaultDataPath() {
    if (std::string dir = EnvOrEmpty("TESSELLAR_DATA_DIR"); !dir.empty()) return dir;
    // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
    if (std::string xdg = EnvOrEmpty("XDG_DATA_HOME"); !xdg.empty() && xdg[0] == '/')
        return xdg + "/tessellar";
    if (std::string home = EnvOrEmpty("HOME"); !home.empty())
        return home + "/.local/share/tessellar";
    // No home at all (a service account): stay next to where we run rather than fail.
    return "tessellar-data";
}

// Asks Linux for the running binary through its /proc link; an empty result makes the caller skip
// the installed layout.
std::string ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string DefaultResourcePath() {
    if (std::string dir = EnvOrEmpty("TESSELLAR_RESOURCES"); !dir.empty()) return dir;
    // An installed game carries its resources beside the executable; a build tree reads them
    // from the source checkout.
    if (std::string exeDir = ExecutableDir(); !exeDir.empty()) {
        std::error_code ec;
        // With the error code overload a missing or unreadable directory gives false instead of
        // throwing, and the search goes on.
        if (fs::is_directory(exeDir + "/resources", ec)) return exeDir + "/resources";
    }
#ifdef TESSELLAR_RESOURCE_DIR
    return TESSELLAR_RESOURCE_DIR;
#else
    return "resources";
#endif
}

bool EnsureDirectory(const std::string& dir) {
    // A bare file name has an empty parent path, which means the working directory and needs no
    // creating.
    if (dir.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) {
        Log::Warning("Cannot create directory " + dir + ": " + ec.message());
        return false;
    }
    return true;
}

// write() may take fewer bytes than asked: if 4 of 10 go out, data advances by 4 and the loop
// sends the other 6. On false, errno still holds the cause for the caller.
bool WriteFully(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable: without syncing the directory a power cut can bring back the
// old name even though the new data reached the disk.
void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, because the rename has already taken effect.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Backs both ReadAllText and ReadAllBytes. The measured size only reserves memory; the stream
// iterators read to the actual end, so a wrong or failed measurement (-1) does not cut the
// content.
template <class Out>
std::optional<Out> ReadWhole(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Out out;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) out.reserve(static_cast<size_t>(size));
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

// Works on the text of the path alone, so it also serves files that no longer exist:
// "saves/./a.json" and "saves/x/../a.json" both give "saves/a.json".
std::string GuardKey(const std::string& path) {
    return fs::path(path).lexically_normal().string();
}

void SetGuarded(const std::string& path, bool guarded) {
    std::lock_guard lock(g_guardMutex);
    if (guarded)
        g_guarded.insert(GuardKey(path));
    else
        g_guarded.erase(GuardKey(path));
}

bool IsGuarded(const std::string& path) {
    std::lock_guard lock(g_guardMutex);
    return !g_guarded.empty() && g_guarded.contains(GuardKey(path));
}

// rename() that fails with EEXIST instead of replacing an earlier copy kept aside.
int MoveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two codes mean the flag or the call is unsupported. Anything else, EEXIST included, is
    // a real answer that KeepAside reads from errno.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a check first leaves only a narrow race, and the names
    // are ours alone.
    struct stat st;
    // lstat also counts a dangling symbolic link as a taken name, which stat would report as
    // missing.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// Only exact multiples are shortened: 2097152 gives "2 MiB", while 1500000 stays "1500000 bytes",
// so the stated limit is never rounded.
std::string SizeText(size_t bytes) {
    constexpr size_t kMiB = size_t{1} << 20;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

const std::string& Files::persistentDataPath() {
    if (!g_dataPathResolved) {
        g_dataPath = StripTrailingSlashes(DefaultDataPath());
        g_dataPathResolved = true;
        // If creation fails, the path is still returned and the warning logged; WriteAll tries to
        // create the directory again.
        EnsureDirectory(g_dataPath);
    }
    return g_dataPath;
}

void Files::SetPersistentDataPath(std::string dir) {
    if (dir.empty()) {
        g_dataPathResolved = false;
        return;
    }
    g_dataPath = StripTrailingSlashes(std::move(dir));
    g_dataPathResolved = true;
    EnsureDirectory(g_dataPath);
}

const std::string& Files::resourcePath() {
    if (!g_resourcePathResolved) {
        g_resourcePath = StripTrailingSlashes(DefaultResourcePath());
        g_resourcePathResolved = true;
    }
    return g_resourcePath;
}

void Files::SetResourcePath(std::string dir) {
    // Must be read before the next line moves dir away. An empty dir clears the flag, so
    // resourcePath() returns to the default.
    g_resourcePathResolved = !dir.empty();
    g_resourcePath = StripTrailingSlashes(std::move(dir));
}

bool Files::Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Files::CreateDirectory(const std::string& path) {
    return EnsureDirectory(path);
}

// A file that was not there gives false without a warning, since remove() does not treat that as
// an error.
bool Files::Delete(const std::string& path) {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) Log::Warning("Cannot delete " + path + ": " + ec.message());
    return removed && !ec;
}

std::vector<std::string> Files::ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return names;
    for (const auto& entry : it) {
        std::error_code fec;
        if (!entry.is_regular_file(fec)) continue;
        std::string name = entry.path().filename().string();
        // Skips temporary files that a write still in progress, or one cut short, has left in the
        // directory.
        if (IsTempName(name)) continue;
        names.push_back(std::move(name));
    }
    // Directory order is whatever the file system hashes to; sorted names give the player the
    // same list on every run and every machine.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Files::ReadAllText(const std::string& path) {
    return ReadWhole<std::string>(path);
}

std::optional<std::vector<uint8_t>> Files::ReadAllBytes(const std::string& path) {
    return ReadWhole<std::vector<uint8_t>>(path);
}

// Unlike ReadAllText, tells a missing file, a failed read and an oversized file apart, so a caller
// can avoid treating an unreadable file as absent.
Files::TextRead Files::ReadText(const std::string& path, size_t maxBytes) {
    TextRead r;
    auto fail = [&r](TextRead::Status status, std::string why) {
        r.status = status;
        // Drops whatever was read so far, so a failed result carries no partial text.
        r.text.clear();
        r.error = std::move(why);
        return r;
    };
    auto tooLarge = [&] {
        return fail(TextRead::Status::TooLarge,
                    "it is larger than the " + SizeText(maxBytes) + " such a file may hold");
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file is no failure: the result goes back as it was constructed, with no error
        // text.
        if (errno == ENOENT) return r;
        return fail(TextRead::Status::Failed, std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) return fail(TextRead::Status::Failed, "it is a directory");
    if (!S_ISREG(st.st_mode)) return fail(TextRead::Status::Failed, "it is not a regular file");
    // Refused before a byte is read: a huge file would hold up the start and the memory.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();

    // O_NONBLOCK: should a pipe take the file's place after the check, open must not wait for a
    // writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(TextRead::Status::Failed, std::strerror(errno));
    r.text.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close() may overwrite errno.
            int err = errno;
            ::close(fd);
            return fail(TextRead::Status::Failed, std::strerror(err));
        }
        if (n == 0) break;
        // The file may grow while it is read; the limit holds for what was read.
        if (r.text.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return tooLarge();
        }
        r.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    r.status = TextRead::Status::Read;
    return r;
}

// Has three outcomes: the new name when the file was moved, an empty string when nothing was at
// the path, and nullopt when it could not be moved. The last leaves the path guarded, the other
// two lift the guard.
std::optional<std::string> Files::KeepAside(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        SetGuarded(path, true);
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    struct stat st;
    // lstat looks at a symbolic link itself, which is also what the rename moves.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(std::strerror(errno));
        SetGuarded(path, false);  // gone: nothing left to protect
        return std::string();
    }
    // A hook that returns false makes the move fail as if permission were denied, guarding the
    // path.
    if (g_keepAsideHook && !g_keepAsideHook(path)) return fail(std::strerror(EPERM));
    // Tries numbers until one is free: if "a.json.unreadable-1" exists, the move fails with EEXIST
    // and "a.json.unreadable-2" is next. Any other error ends the search.
    for (int n = 1;; ++n) {
        std::string aside = path + ".unreadable-" + std::to_string(n);
        if (MoveNoReplace(path, aside) == 0) {
            SetGuarded(path, false);
            SyncDirectory(fs::path(path).parent_path().string());
            return aside;
        }
        if (errno != EEXIST) return fail(std::strerror(errno));
    }
}

void Files::SetKeepAsideHook(KeepAsideHook hook) {
    g_keepAsideHook = std::move(hook);
}

bool Files::WriteAllText(const std::string& path, const std::string& text) {
    return WriteAll(path, text.data(), text.size());
}

bool Files::WriteAllText(const std::string& path, const std::string& text, Access access) {
    return WriteAll(path, text.data(), text.size(), access);
}

bool Files::WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteAll(path, bytes.data(), bytes.size());
}

// Recognises the names WriteAll builds, such as ".a.json.4242-7.tmp". The length check needs
// something between the leading dot and the suffix, so ".tmp" and "..tmp" do not match.
bool Files::IsTempName(const std::string& fileName) {
    constexpr std::string_view kSuffix = ".tmp";
    return fileName.size() > kSuffix.size() + 1 && fileName[0] == '.' &&
           fileName.compare(fileName.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

void Files::SetBeforeRenameHook(BeforeRenameHook hook) {
    g_beforeRename = std::move(hook);
}

bool Files::WriteAll(const std::string& path, const void* data, size_t size, Access access) {
    fs::path target(path);
    // A path such as "saves/" ends in a directory and leaves no name to write to.
    if (target.filename().empty()) {
        Log::Warning("Cannot write " + path + ": not a file name");
        return false;
    }
    // Comes before anything is created, so a refused write leaves the directory untouched.
    if (IsGuarded(path)) {
        std::string why;
        auto aside = KeepAside(path, &why);
        if (!aside) {
            Log::Warning("Not writing over " + path +
                         ": the game could not read it and cannot move it aside (" + why + ")");
            return false;
        }
        // An empty name means the guarded file had already gone, so there is no copy to mention.
        if (!aside->empty()) Log::Warning("Kept the unreadable " + path + " as " + *aside);
    }
    std::string dir = target.parent_path().string();
    if (!EnsureDirectory(dir)) return false;

    // For "saves/a.json", process 4242 and counter 7 this gives "saves/.a.json.4242-7.tmp". It
    // shares the target's directory because rename() cannot cross file systems.
    std::string temp = (dir.empty() ? std::string() : dir + "/") + "." +
                       target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                       std::to_string(++g_tempCounter) + ".tmp";
    // O_EXCL refuses to reuse an existing file. The mode is set at creation, so OwnerOnly content
    // is not open to others even while being written, and the rename carries that mode to the
    // target.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    access == Access::OwnerOnly ? 0600 : 0644);
    if (fd < 0) {
        Log::Warning("Cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // incomplete content.
    bool ok = WriteFully(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    int err = errno;
    // close() can report a write error of its own; it counts only when no earlier step failed, so
    // the first cause is the one logged.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        Log::Warning("Cannot write " + path + ": " + std::strerror(err));
        return false;
    }
    // A hook returning false stops here with the target unchanged and the finished temporary file
    // still on disk.
    if (g_beforeRename && !g_beforeRename(temp, path)) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        Log::Warning("Cannot replace " + path + ": " + std::strerror(err));
        return false;
    }
    SyncDirectory(dir);
    return true;
}

}  // namespace engine
