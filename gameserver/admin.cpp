#include "admin.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "media_writer.h"
#include "secrets.h"

namespace gs {
namespace fs = std::filesystem;

namespace {
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

std::string Admin::publish(const std::string& subdir, const std::string& file,
                           const std::string& bytes, const std::string& contentType) {
    fs::path dir = fs::path(config_.dataDir) / "files" / subdir;
    fs::create_directories(dir);
    if (!writeFileAtomically((dir / file).string(), bytes))
        throw std::runtime_error("cannot write " + (dir / file).string());
    std::string rel = subdir + "/" + file;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        tx.exec(
            "INSERT INTO files (url_path, rel_path, content_type) VALUES (?, ?, ?) "
            "ON CONFLICT (url_path) DO UPDATE SET rel_path = excluded.rel_path, "
            "content_type = excluded.content_type",
            {rel, rel, contentType});
    });
    return config_.filesMount + "/" + rel;
}

std::int64_t Admin::ensureCategory(const std::string& name, std::int64_t price) {
    if (name.empty() || name.size() > 200)
        throw std::runtime_error("a category needs a name of 1 to 200 bytes");
    if (price < 0) throw std::runtime_error("a price is 0 or more coins");
    std::int64_t id = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        if (auto r = tx.one("SELECT id FROM categories WHERE name = ?", {name})) {
            id = r->integer(0);
            tx.exec("UPDATE categories SET price = ? WHERE id = ?", {price, id});
            return;
        }
        auto pos = tx.one("SELECT COALESCE(MAX(position), 0) + 1 FROM categories");
        id = tx.one("INSERT INTO categories (name, price, position) VALUES (?, ?, ?) RETURNING id",
                    {name, price, pos->integer(0)})
                 ->integer(0);
    });
    return id;
}

void Admin::setCategoryName(std::int64_t categoryId, const std::string& language,
                            const std::string& name) {
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        tx.exec(
            "INSERT INTO category_names (category_id, language, name) VALUES (?, ?, ?) "
            "ON CONFLICT (category_id, language) DO UPDATE SET name = excluded.name",
            {categoryId, language, name});
    });
}

std::int64_t Admin::addPicture(std::int64_t categoryId, const std::string& name,
                               const std::string& bytes, const std::string& ext) {
    std::int64_t id = 0;
    // The row first, so the served file name can be built from its id alone; the game stores
    // pictures under the last segment of their link, which must be unique across categories.
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto pos =
            tx.one("SELECT COALESCE(MAX(position), 0) + 1 FROM pictures WHERE category_id = ?",
                   {categoryId});
        id = tx.one(
                   "INSERT INTO pictures (category_id, name, image, position) VALUES (?, ?, '', ?) "
                   "RETURNING id",
                   {categoryId, name, pos->integer(0)})
                 ->integer(0);
    });
    std::string type = ext == "png" ? "image/png" : "image/jpeg";
    std::string file =
        "picture-" + std::to_string(id) + "-" + Secrets::sha256Hex(bytes).substr(0, 8) + "." + ext;
    std::string url = publish("pictures", file, bytes, type);
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        tx.exec("UPDATE pictures SET image = ? WHERE id = ?", {url, id});
        // The first picture of a category becomes its cover.
        tx.exec("UPDATE categories SET image = ? WHERE id = ? AND image = ''", {url, categoryId});
    });
    return id;
}

int Admin::importPictures(const std::string& dir, const std::string& category, std::int64_t price,
                          std::ostream& log) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string ext = lower(e.path().extension().string());
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::int64_t cat = ensureCategory(category, price);
    int added = 0;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string bytes = ss.str();
        bool png =
            bytes.size() > 8 && bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0;
        bool jpeg = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xD8;
        if (!png && !jpeg) {
            log << "skipped " << f.filename().string() << ": not a PNG or JPEG picture\n";
            continue;
        }
        std::string caption = f.stem().string().substr(0, 80);
        addPicture(cat, caption, bytes, png ? "png" : "jpg");
        ++added;
    }
    log << "imported " << added << " pictures into category " << cat << " (" << category << ")\n";
    return added;
}

void Admin::addTrack(const std::string& name, const std::string& bytes) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos)
        throw std::runtime_error("a track name is a plain file name");
    std::string ext = lower(fs::path(name).extension().string());
    std::string type = ext == ".ogg" ? "audio/ogg" : ext == ".mp3" ? "audio/mpeg" : "audio/wav";
    std::string url =
        publish("music", "track-" + Secrets::sha256Hex(name).substr(0, 12) + ext, bytes, type);
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto pos = tx.one("SELECT COALESCE(MAX(position), 0) + 1 FROM tracks");
        tx.exec(
            "INSERT INTO tracks (name, file, position) VALUES (?, ?, ?) "
            "ON CONFLICT (name) DO UPDATE SET file = excluded.file",
            {name, url, pos->integer(0)});
    });
}

void Admin::setOffer(const std::vector<std::int64_t>& categories, std::int64_t priceNew,
                     std::int64_t endsAt, std::int64_t period) {
    if (priceNew < 0 || period < 0)
        throw std::runtime_error("the offer's price and period are 0 or more");
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        for (auto id : categories)
            if (!tx.one("SELECT 1 FROM categories WHERE id = ?", {id}))
                throw std::runtime_error("no category " + std::to_string(id));
        tx.exec("DELETE FROM offer_categories");
        tx.exec("DELETE FROM offer");
        if (categories.empty()) return;
        tx.exec("INSERT INTO offer (id, price_new, ends_at, period) VALUES (1, ?, ?, ?)",
                {priceNew, endsAt, period});
        std::int64_t pos = 0;
        for (auto id : categories)
            tx.exec("INSERT INTO offer_categories (position, category_id) VALUES (?, ?)",
                    {pos++, id});
    });
}

void Admin::listUsers(std::ostream& out) {
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        auto rows = tx.query(
            "SELECT u.id, COALESCE(u.email, ''), u.money, "
            "(SELECT COUNT(*) FROM sessions s WHERE s.user_id = u.id AND s.revoked = 0), "
            "(SELECT COUNT(*) FROM owned_categories o WHERE o.user_id = u.id) "
            "FROM users u ORDER BY u.id");
        out << "id\temail\tcoins\tsessions\tcategories\n";
        for (const auto& r : rows)
            out << r.text(0) << "\t" << r.text(1) << "\t" << r.text(2) << "\t" << r.text(3) << "\t"
                << r.text(4) << "\n";
    });
}

int Admin::revokeSessions(const std::string& email) {
    int n = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto r = tx.one(
            "SELECT COUNT(*) FROM sessions WHERE revoked = 0 AND user_id IN (SELECT id FROM users "
            "WHERE email = ?)",
            {email});
        n = static_cast<int>(r ? r->integer(0) : 0);
        tx.exec(
            "UPDATE sessions SET revoked = 1 WHERE user_id IN (SELECT id FROM users WHERE email = "
            "?)",
            {email});
    });
    return n;
}

std::int64_t adminNow() {
    return nowSeconds();
}

}  // namespace gs
