/*
 * Serves stored media over HTTP, with caching and partial downloads. openServedFile turns a name
 * into a ServedFile: size, validators and a ByteSource that reads either a disk file or the media
 * store. fileReply then sets that against the request's conditional and range fields and chooses
 * between 200, 206, 304 and 416. No content is read here; the reply only carries the source with
 * an offset and a length.
 */
#include "http_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

namespace gs {

namespace {

// Owns the descriptor and closes it on destruction. pread takes the offset with each call, so
// reads do not depend on a shared file position.
class DiskFile : public ByteSource {
  public:
    explicit DiskFile(int fd) : fd_(fd) {}
    ~DiskFile() override { ::close(fd_); }
    std::size_t read(std::uint64_t offset, char* out, std::size_t n) override {
        for (;;) {
            ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
            // A signal interrupted the call before any data arrived; returning 0 here would look
            // like the end of the file.
            if (got < 0 && errno == EINTR) continue;
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        }
    }
    bool readsQuickly() const override { return true; }

  private:
    int fd_;
};

// Bytes kept in the database, read a slice at a time on the workers.
class StoredBytes : public ByteSource {
  public:
    StoredBytes(std::shared_ptr<MediaStore> media, MediaObject object)
        : media_(std::move(media)), object_(std::move(object)) {}
    std::size_t read(std::uint64_t offset, char* out, std::size_t n) override {
        // The ByteSource interface reports failure as 0, so exceptions from the store end here.
        try {
            std::string got = media_->read(object_, static_cast<std::int64_t>(offset),
                                           static_cast<std::int64_t>(n));
            std::copy(got.begin(), got.end(), out);
            return got.size();
        } catch (const std::exception&) {
            return 0;
        }
    }

  private:
    std::shared_ptr<MediaStore> media_;
    MediaObject object_;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> digits(std::string_view s) {
    // Any 19-digit number fits into 64 bits, so the conversion cannot overflow.
    if (s.empty() || s.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits: "12x" stops early and is refused.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Drops the weak marker, so that W/"abc" and "abc" compare as equal.
std::string_view opaque(std::string_view tag) {
    tag = trim(tag);
    if (tag.size() >= 2 && tag[0] == 'W' && tag[1] == '/') tag.remove_prefix(2);
    return tag;
}

}  // namespace

std::optional<ServedFile> openServedFile(const std::shared_ptr<MediaStore>& media,
                                         const std::string& name) {
    auto object = media->find(name);
    if (!object) return std::nullopt;
    ServedFile f;
    f.contentType = object->contentType;
    // A track re-added under its name keeps its link, so caches ask again within the hour.
    f.cacheControl = "public, max-age=3600";
    // An empty disk path means that the bytes are read through the store, which already supplies
    // size and tag.
    if (object->diskPath.empty()) {
        f.size = static_cast<std::uint64_t>(object->size);
        f.etag = object->etag;
        f.source = std::make_shared<StoredBytes>(media, *object);
        return f;
    }
    // The store checked the path; a link swapped in since is still not followed.
    int fd = ::open(object->diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    // The source takes over the descriptor at once, so the early return below closes it.
    auto source = std::make_shared<DiskFile>(fd);
    struct stat st {};
    // Asks the open descriptor rather than the path, so size and tag describe the very file that
    // will be read, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    f.size = static_cast<std::uint64_t>(st.st_size);
    char tag[64];
    // Size and modification time in nanoseconds, both in hex, so rewriting the file normally
    // changes the tag. A size of 4096 starts it with 1000.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    f.etag = tag;
    f.lastModified = st.st_mtim.tv_sec;
    f.source = std::move(source);
    return f;
}

// Reads a Range field; first and last are both inclusive. With size 1000, "bytes=200-" gives 200
// to 999, "bytes=-300" gives 700 to 999, "bytes=900-5000" is cut to 900 to 999, and "bytes=1000-"
// is unsatisfiable. Malformed fields, other units and lists of several ranges give Whole, as if no
// range had been sent.
ByteRange parseRange(std::string_view field, std::uint64_t size) {
    // An empty file would make size - 1 wrap round to a huge number, hence the 0.
    ByteRange whole{ByteRange::Whole, 0, size ? size - 1 : 0};
    field = trim(field);
    constexpr std::string_view kUnit = "bytes=";
    if (field.size() < kUnit.size()) return whole;
    for (std::size_t i = 0; i < kUnit.size(); ++i) {
        char c = field[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kUnit[i]) return whole;
    }
    std::string_view range = trim(field.substr(kUnit.size()));
    if (range.find(',') != std::string_view::npos) return whole;
    auto dash = range.find('-');
    if (dash == std::string_view::npos) return whole;
    std::string_view a = trim(range.substr(0, dash)), b = trim(range.substr(dash + 1));
    if (a.empty()) {
        // "-n": the last n bytes.
        auto n = digits(b);
        if (!n) return whole;
        if (*n == 0 || size == 0) return {ByteRange::Unsatisfiable, 0, 0};
        // Asking for more than there is gives everything: "-500" of 100 bytes becomes 0 to 99.
        std::uint64_t len = std::min(*n, size);
        return {ByteRange::Part, size - len, size - 1};
    }
    auto first = digits(a);
    if (!first) return whole;
    std::optional<std::uint64_t> last;
    if (!b.empty()) {
        last = digits(b);
        if (!last || *last < *first) return whole;
    }
    // Also catches each start in an empty file, so size - 1 below cannot wrap.
    if (*first >= size) return {ByteRange::Unsatisfiable, 0, 0};
    return {ByteRange::Part, *first, std::min(last.value_or(size - 1), size - 1)};
}

// Compares each entry of a comma-separated If-None-Match list with the tag, ignoring weak markers;
// "*" matches any tag.
bool etagMatches(std::string_view field, std::string_view etag) {
    field = trim(field);
    if (field == "*") return true;
    std::string_view want = opaque(etag);
    std::size_t start = 0;
    while (start <= field.size()) {
        std::size_t comma = field.find(',', start);
        if (comma == std::string_view::npos) comma = field.size();
        if (opaque(field.substr(start, comma - start)) == want) return true;
        start = comma + 1;
    }
    return false;
}

// Builds the date from fixed English names, independent of the locale: 0 gives "Thu, 01 Jan 1970
// 00:00:00 GMT".
std::string httpDate(std::time_t t) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

HttpReply fileReply(const ServedFile& file, const HttpRequest& req) {
    HttpReply r;
    r.headOnly = req.method == "HEAD";
    r.headers.emplace_back("ETag", file.etag);
    if (file.lastModified) r.headers.emplace_back("Last-Modified", httpDate(*file.lastModified));
    if (!file.cacheControl.empty()) r.headers.emplace_back("Cache-Control", file.cacheControl);
    r.headers.emplace_back("Accept-Ranges", "bytes");
    // Comes before the range handling, so a client whose copy is current gets 304 even if it also
    // asked for a range.
    if (!req.ifNoneMatch.empty() && etagMatches(req.ifNoneMatch, file.etag)) {
        r.status = 304;
        r.headOnly = true;
        return r;
    }
    r.contentType = file.contentType;
    r.source = file.source;
    r.offset = 0;
    r.length = file.size;
    // A range of another version of the file would splice two versions together: If-Range
    // asks for the range only while the file is the one the client already holds part of.
    bool rangeApplies =
        !req.range.empty() && (req.ifRange.empty() || trim(req.ifRange) == file.etag);
    // If-Range has to equal the tag exactly; a date there does not, and the whole file is sent.
    if (!rangeApplies) return r;
    ByteRange range = parseRange(req.range, file.size);
    if (range.kind == ByteRange::Unsatisfiable) {
        // Starts afresh so that the file's source, length and caching headers do not go out with
        // the error; headOnly is lost with them and set again below.
        r = HttpReply{};
        r.status = 416;
        r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(file.size));
        r.contentType = "text/plain";
        r.body = "range not satisfiable";
        r.headOnly = req.method == "HEAD";
        return r;
    }
    if (range.kind == ByteRange::Part) {
        r.status = 206;
        r.offset = range.first;
        // Both ends are inclusive: 200 to 999 is 800 bytes.
        r.length = range.last - range.first + 1;
        r.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.last) + "/" +
                                                    std::to_string(file.size));
    }
    return r;
}

}  // namespace gs
