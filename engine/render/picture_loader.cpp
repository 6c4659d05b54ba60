/*
 * Reads and decodes pictures from file URLs on a worker thread, and keeps the latest load so that
 * asking again for an unchanged file costs no second decode. Begin compares the file's size and
 * write time with the kept load, and otherwise starts a new one whose Run publishes its outcome
 * through done_. One mutex guards the kept load, while the settings are atomics read when a load
 * starts. Destroying a load cancels and joins its worker, so the replaced one is released outside
 * the lock.
 */
#include "engine/render/picture_loader.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "engine/render/image_codec.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Only s is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() ||
            std::tolower(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

// The name a downloaded texture gets: the URL's last path segment.
std::string lastSegment(const std::string& url) {
    // The query is cut before the slash search, so a slash inside it doesn't count:
    // "a/b.png?x=c/d" gives "b.png".
    const std::string u = url.substr(0, url.find_first_of("?#"));
    const size_t slash = u.find_last_of('/');
    return slash == std::string::npos ? u : u.substr(slash + 1);
}

struct Stamp {
    bool exists = false;
    uintmax_t size = 0;
    int64_t time = 0;
};

// Sets exists only after every query has succeeded; a directory or a failed query therefore counts
// as a missing file.
Stamp stampOf(const std::string& path) {
    Stamp s;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return s;
    s.size = fs::file_size(path, ec);
    if (ec) return s;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return s;
    s.time = static_cast<int64_t>(t.time_since_epoch().count());
    s.exists = true;
    return s;
}

std::mutex g_mutex;
std::shared_ptr<PictureLoad> g_kept;
std::atomic<bool> g_inline{false};
std::atomic<uint64_t> g_budget{PictureLoader::kPixelBudget};

}  // namespace

PictureLoad::~PictureLoad() {
    // Set before the join so that a running decode can stop early. The join is needed because the
    // worker uses this object's members.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void PictureLoad::Wait() {
    if (worker_.joinable()) worker_.join();
}

void PictureLoad::Run(std::string path, uint64_t pixelBudget) {
    // The release store comes last, so a thread that sees done_ through an acquire load also sees
    // the failure, error and texture written before it.
    auto finish = [this](Failure f, std::string why) {
        failure_ = f;
        error_ = std::move(why);
        done_.store(true, std::memory_order_release);
    };
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (!in || ec) return finish(Failure::Unreadable, "Cannot read file " + path);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > PictureLoader::kMaxFileBytes)
        return finish(Failure::Undecodable, "the file is larger than any picture the game opens (" +
                                                std::to_string(size) + " bytes)");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<long>(size)))
        return finish(Failure::Unreadable, "Cannot read file " + path);
    std::string error;
    TexturePtr tex = image_codec::Decode(bytes.data(), bytes.size(), error, &cancel_, pixelBudget);
    if (!tex) return finish(Failure::Undecodable, error);
    tex->setName(lastSegment(url_));
    tex->Apply();
    texture_ = std::move(tex);
    finish(Failure::None, {});
}

bool PictureLoader::IsFileUrl(const std::string& url) {
    return startsWithNoCase(url, "file://");
}

std::string PictureLoader::FileOf(const std::string& url) {
    if (!IsFileUrl(url)) return {};
    std::string path = url.substr(7);
    if (startsWithNoCase(path, "localhost/")) path = path.substr(9);
    return path;
}

std::shared_ptr<PictureLoad> PictureLoader::Begin(const std::string& url) {
    // Any other kind of URL gives an empty path, which has no stamp and so ends as a Missing load.
    const std::string path = FileOf(url);
    const Stamp stamp = stampOf(path);
    // Declared ahead of the lock because locals are destroyed in reverse order.
    std::shared_ptr<PictureLoad> previous;  // let go of after the lock: it may join a worker
    std::lock_guard lock(g_mutex);
    // The kept load may still be running or may have failed; it is shared as it stands.
    if (g_kept && g_kept->url_ == url && stamp.exists && g_kept->fileSize_ == stamp.size &&
        g_kept->fileTime_ == stamp.time)
        return g_kept;
    std::shared_ptr<PictureLoad> load(new PictureLoad());
    load->url_ = url;
    if (!stamp.exists) {
        load->failure_ = PictureLoad::Failure::Missing;
        load->error_ = "Cannot read file " + path + ": no such file";
        load->done_ = true;
    } else {
        load->fileSize_ = stamp.size;
        load->fileTime_ = stamp.time;
        const uint64_t budget = g_budget;
        // Inline decoding runs with the mutex held, so other Begin and Forget calls wait for it.
        if (g_inline)
            load->Run(path, budget);
        else  // the worker never outlives the load: its destructor joins it
            load->worker_ =
                std::thread([raw = load.get(), path, budget] { raw->Run(path, budget); });
    }
    previous = std::move(g_kept);
    g_kept = load;
    return load;
}

void PictureLoader::Forget(const std::string& url) {
    std::shared_ptr<PictureLoad> dropped;  // let go of outside the lock: it may join a worker
    {
        std::lock_guard lock(g_mutex);
        // An empty URL drops whatever is kept. A caller still holding the load keeps it alive and
        // its decode running.
        if (g_kept && (url.empty() || g_kept->url_ == url)) dropped = std::move(g_kept);
    }
}

void PictureLoader::SetDecodeInline(bool inlineDecode) {
    g_inline = inlineDecode;
}

void PictureLoader::SetPixelBudget(uint64_t pixels) {
    // Zero restores the default; a load already begun keeps the budget it was given.
    g_budget = pixels ? pixels : kPixelBudget;
}

}  // namespace engine
