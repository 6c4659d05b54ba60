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

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

std::string g_dataPath;
bool g_dataPathResolved = false;
std::string g_resourcePath;
bool g_resourcePathResolved = false;
Files::BeforeRenameHook g_beforeRename;
std::atomic<unsigned> g_tempCounter{0};

std::string StripTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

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
        if (fs::is_directory(exeDir + "/resources", ec)) return exeDir + "/resources";
    }
#ifdef TESSELLAR_RESOURCE_DIR
    return TESSELLAR_RESOURCE_DIR;
#else
    return "resources";
#endif
}

bool EnsureDirectory(const std::string& dir) {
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
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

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

}  // namespace

const std::string& Files::persistentDataPath() {
    if (!g_dataPathResolved) {
        g_dataPath = StripTrailingSlashes(DefaultDataPath());
        g_dataPathResolved = true;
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

bool Files::WriteAllText(const std::string& path, const std::string& text) {
    return WriteAll(path, text.data(), text.size());
}

bool Files::WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteAll(path, bytes.data(), bytes.size());
}

bool Files::IsTempName(const std::string& fileName) {
    constexpr std::string_view kSuffix = ".tmp";
    return fileName.size() > kSuffix.size() + 1 && fileName[0] == '.' &&
           fileName.compare(fileName.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

void Files::SetBeforeRenameHook(BeforeRenameHook hook) {
    g_beforeRename = std::move(hook);
}

bool Files::WriteAll(const std::string& path, const void* data, size_t size) {
    fs::path target(path);
    if (target.filename().empty()) {
        Log::Warning("Cannot write " + path + ": not a file name");
        return false;
    }
    std::string dir = target.parent_path().string();
    if (!EnsureDirectory(dir)) return false;

    std::string temp = (dir.empty() ? std::string() : dir + "/") + "." +
                       target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                       std::to_string(++g_tempCounter) + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Warning("Cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteFully(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        Log::Warning("Cannot write " + path + ": " + std::strerror(err));
        return false;
    }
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
