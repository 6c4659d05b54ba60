/*
 * Stores published media under a relative name and serves it back by byte range. The database
 * engine, checked once at construction, picks the layout: with PostgreSQL the bytes sit in blobs
 * keyed by their SHA-256, otherwise they are files under the data directory, and in both cases a
 * files row maps the name to its hash, type and size. Readers call find first and hand the
 * resulting object to read, whose empty or filled disk path tells it where the bytes are. Names
 * and stored paths go through one path check before they touch the disk.
 */
#include "media_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "media_writer.h"
#include "secrets.h"

namespace gs {
namespace fs = std::filesystem;

namespace {

// A published name is one or more plain segments: no "..", no ".", no empty segment, nothing
// that could step outside the files directory or name something the server did not publish.
bool plainRelativePath(const std::string& p) {
    if (p.empty() || p.size() > 512 || p.front() == '/') return false;
    std::size_t start = 0;
    // The bound includes p.size() so that a trailing slash is caught: for "a/" the second pass
    // starts at 2, finds an empty segment and rejects the name.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        for (char c : seg) {
            // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
            // control character test, so the comparison is made unsigned.
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || c == '\\' || c == ':' || u == 0x7f) return false;
        }
        start = end + 1;
        if (end == p.size()) break;
    }
    return true;
}

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Inverse of toHex, accepting both letter cases: "4f" gives 4 * 16 + 15 = 79. Empty input gives
// empty output, an odd last digit is dropped, and a non-hex character in a pair throws.
std::string fromHex(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) throw std::runtime_error("stored bytes are not hex");
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

MediaStore::MediaStore(const Config& config, Database& db)
    : config_(config), db_(db), inDatabase_(db.engineName() == "postgresql") {
    std::error_code ec;
    fs::path root = fs::path(config_.dataDir) / "files";
    if (!inDatabase_) fs::create_directories(root, ec);
    // The root is kept in resolved form because find compares it, as a text prefix, with a
    // resolved file path.
    filesRoot_ = fs::weakly_canonical(root, ec).string();
}

std::string MediaStore::publish(const std::string& urlPath, const std::string& bytes,
                                const std::string& contentType) {
    // Rejecting the name here, before anything is written, keeps the path built below inside the
    // files directory.
    if (!plainRelativePath(urlPath)) throw std::runtime_error("not a plain file name: " + urlPath);
    const std::string sha = Secrets::sha256Hex(bytes);
    const auto size = static_cast<std::int64_t>(bytes.size());
    std::string rel = urlPath;
    // The file goes to disk before its row is written, so a failed write throws without leaving a
    // new row that points at nothing.
    if (!inDatabase_) {
        fs::path full = fs::path(config_.dataDir) / "files" / urlPath;
        fs::create_directories(full.parent_path());
        if (!writeFileAtomically(full.string(), bytes))
            throw std::runtime_error("cannot write " + full.string());
    }
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // Blobs are keyed by content, so publishing the same bytes under two names stores them
        // once and the second insert does nothing.
        if (inDatabase_)
            tx.exec(
                "INSERT INTO blobs (sha256, size, data) VALUES (?, ?, decode(?, 'hex')) "
                "ON CONFLICT (sha256) DO NOTHING",
                {sha, size, toHex(bytes)});
        // The old hash has to be read before the upsert overwrites it; it is needed below to drop
        // a blob that nothing refers to any more.
        auto previous = tx.one("SELECT sha256 FROM files WHERE url_path = ?", {urlPath});
        tx.exec(
            "INSERT INTO files (url_path, rel_path, content_type, sha256, size) VALUES (?, ?, ?, "
            "?, ?) ON CONFLICT (url_path) DO UPDATE SET rel_path = excluded.rel_path, "
            "content_type = excluded.content_type, sha256 = excluded.sha256, size = excluded.size",
            {urlPath, rel, contentType, sha, size});
        // Replacing a.png's bytes X with Y deletes blob X only if no other row still has that
        // hash. Republishing identical bytes skips this.
        if (inDatabase_ && previous && previous->text(0) != sha)
            tx.exec(
                "DELETE FROM blobs WHERE sha256 = ? AND NOT EXISTS (SELECT 1 FROM files WHERE "
                "sha256 = ?)",
                {previous->text(0), previous->text(0)});
    });
    return config_.filesMount + "/" + urlPath;
}

void MediaStore::withdraw(const std::string& urlPath) {
    std::string rel, sha;
    bool stillUsed = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto r = tx.one("SELECT rel_path, sha256 FROM files WHERE url_path = ?", {urlPath});
        // An unknown name leaves rel empty, which also skips the file removal after the
        // transaction.
        if (!r) return;
        rel = r->text(0);
        sha = r->text(1);
        tx.exec("DELETE FROM files WHERE url_path = ?", {urlPath});
        // Asked after the delete, so the withdrawn row does not count itself; only another name
        // sharing the same file keeps it on disk.
        stillUsed = tx.one("SELECT 1 FROM files WHERE rel_path = ?", {rel}).has_value();
        if (inDatabase_)
            tx.exec(
                "DELETE FROM blobs WHERE sha256 = ? AND NOT EXISTS (SELECT 1 FROM files WHERE "
                "sha256 = ?)",
                {sha, sha});
    });
    // The file is removed only once the transaction has returned; if that throws, the file is
    // still there for its row.
    if (!inDatabase_ && !rel.empty() && !stillUsed && plainRelativePath(rel)) {
        std::error_code ec;
        fs::remove(fs::path(config_.dataDir) / "files" / rel, ec);
    }
}

// Undoes the prefix that publish adds to its return value. A link outside the mount gives an empty
// string, which find rejects as a name.
std::string MediaStore::urlPathOf(const std::string& link) const {
    const std::string prefix = config_.filesMount + "/";
    if (link.compare(0, prefix.size(), prefix) != 0) return {};
    return link.substr(prefix.size());
}

std::optional<MediaObject> MediaStore::find(const std::string& urlPath) {
    if (!plainRelativePath(urlPath)) return std::nullopt;
    std::optional<MediaObject> found;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        auto r = tx.one("SELECT rel_path, content_type, sha256, size FROM files WHERE url_path = ?",
                        {urlPath});
        if (!r) return;
        MediaObject o;
        o.urlPath = urlPath;
        o.contentType = r->text(1);
        o.sha256 = r->text(2);
        o.size = r->integer(3);
        o.diskPath = r->text(0);
        // A row whose blob is absent counts as not found. Clearing the disk path is what sends
        // read to the database.
        if (inDatabase_) {
            auto blob = tx.one("SELECT size FROM blobs WHERE sha256 = ?", {o.sha256});
            if (!blob) return;
            o.size = blob->integer(0);
            o.diskPath.clear();
        }
        found = std::move(o);
    });
    if (!found) return std::nullopt;
    if (!inDatabase_) {
        // The stored path is checked as well: after resolving links it must stay inside.
        std::error_code ec;
        if (!plainRelativePath(found->diskPath)) return std::nullopt;
        fs::path full = fs::weakly_canonical(fs::path(filesRoot_) / found->diskPath, ec);
        std::string text = full.string();
        // The separator test matters: with root /d/files, the path /d/files2/a shares the prefix
        // but has '2' where '/' is required.
        bool inside = !ec && text.size() > filesRoot_.size() &&
                      text.compare(0, filesRoot_.size(), filesRoot_) == 0 &&
                      text[filesRoot_.size()] == '/' && fs::is_regular_file(full, ec);
        if (!inside) return std::nullopt;
        auto size = fs::file_size(full, ec);
        if (ec) return std::nullopt;
        found->diskPath = text;
        // Rows from before sizes were recorded, or a file replaced on disk by hand.
        if (found->sha256.empty() || found->size != static_cast<std::int64_t>(size)) {
            found->size = static_cast<std::int64_t>(size);
            auto mtime = fs::last_write_time(full, ec).time_since_epoch().count();
            // Stands in for a content hash without reading the file: path, size and modification
            // time are hashed, so the etag built below changes when any of them does.
            found->sha256 =
                Secrets::sha256Hex(text + ":" + std::to_string(size) + ":" + std::to_string(mtime));
        }
    }
    found->etag = "\"" + found->sha256.substr(0, 32) + "\"";
    return found;
}

std::string MediaStore::read(const MediaObject& object, std::int64_t offset, std::int64_t length) {
    if (offset < 0 || length <= 0 || offset >= object.size) return {};
    // Clamps to the end of the object: size 1000, offset 900 and length 500 leave 100.
    // Subtracting, rather than adding offset and length, cannot overflow.
    length = std::min(length, object.size - offset);
    if (!object.diskPath.empty()) {
        std::ifstream in(object.diskPath, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string buf(static_cast<std::size_t>(length), '\0');
        in.read(buf.data(), static_cast<std::streamsize>(length));
        // Shrinks the buffer to what was actually read, so a missing or shortened file gives fewer
        // bytes, not zero padding.
        buf.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        return buf;
    }
    std::string hex;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        // SQL substring counts from 1, hence offset + 1. The bytes travel as hex text and are
        // decoded after the transaction.
        auto r = tx.one(
            "SELECT encode(substring(data from ? for ?), 'hex') FROM blobs WHERE "
            "sha256 = ?",
            {offset + 1, length, object.sha256});
        if (r) hex = r->text(0);
    });
    return fromHex(hex);
}

// Copies files on this host into the database for rows that have no blob, and returns how many
// were moved. Adopted rows gain a blob and drop out of the query, so a repeated run handles only
// what remains.
int MediaStore::adoptLocalFiles(std::ostream& log) {
    if (!inDatabase_) return 0;
    std::vector<std::pair<std::string, std::string>> missing;  // url path, rel path
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        // Starting from an empty list avoids duplicate entries should the callback run more than
        // once.
        missing.clear();
        for (const auto& r :
             tx.query("SELECT f.url_path, f.rel_path FROM files f LEFT JOIN blobs b ON b.sha256 = "
                      "f.sha256 WHERE b.sha256 IS NULL"))
            missing.emplace_back(r.text(0), r.text(1));
    });
    int moved = 0;
    for (const auto& entry : missing) {
        // Named, not bound: clang before 16 cannot capture a structured binding in a lambda.
        const std::string& url = entry.first;
        const std::string& rel = entry.second;
        if (!plainRelativePath(rel)) continue;
        fs::path full = fs::path(config_.dataDir) / "files" / rel;
        std::error_code ec;
        if (!fs::is_regular_file(full, ec)) {
            log << "no bytes for " << url << " here; another host may hold them\n";
            continue;
        }
        std::string type;
        db_.transaction(TxKind::Read, [&](Tx& tx) {
            type = tx.one("SELECT content_type FROM files WHERE url_path = ?", {url})->text(0);
        });
        // Going through publish recomputes hash and size from the bytes found here and rewrites
        // the row along with the blob. The local file is left in place.
        publish(url, readWhole(full), type);
        ++moved;
    }
    if (moved > 0) log << "moved " << moved << " files into the database\n";
    return moved;
}

}  // namespace gs
