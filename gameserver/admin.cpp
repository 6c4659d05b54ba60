/*
 * Carries out the operator's edits to categories, pictures, tracks and the offer, as database
 * transactions paired with files in the media store. Input is checked before rows change, and ids
 * are checked inside the transaction that uses them. The database and the media store do not
 * commit together, so order matters: a new file is published before a row links to it, and an old
 * one is withdrawn only after the rows have let go of it. Pictures and category covers can share
 * one link, so their files are withdrawn only after a look for other users. Importing a folder
 * builds on the single-picture methods.
 */
#include "admin.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "secrets.h"
#include "vorbis_comments.h"

namespace gs {
namespace fs = std::filesystem;

namespace {
// Whole seconds since the Unix epoch, the unit in which an offer's end is compared.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
// The limit counts bytes, not letters: at two bytes each in UTF-8, 100 Cyrillic letters just fit.
void checkName(const std::string& name, const char* what) {
    if (name.empty() || name.size() > 200)
        throw std::runtime_error(std::string(what) + " needs a name of 1 to 200 bytes");
}
// Zero is allowed and means a price of no coins; only negative prices are refused.
void checkPrice(std::int64_t price) {
    if (price < 0) throw std::runtime_error("a price is 0 or more coins");
}
// Throws unless the row exists. The table name is pasted into the SQL, so pass only a literal from
// this code; the id goes in as a parameter. Any table other than categories is called a picture in
// the message.
void require(Tx& tx, const char* table, std::int64_t id) {
    if (!tx.one(std::string("SELECT 1 FROM ") + table + " WHERE id = ?", {id}))
        throw std::runtime_error(std::string("no ") +
                                 (std::string(table) == "categories" ? "category " : "picture ") +
                                 std::to_string(id));
}
// Moves one row of an ordered list to a 1-based position and numbers the list 1, 2, ...
void reorder(Tx& tx, const std::string& table, const std::string& where,
             const std::vector<Value>& whereParams, std::int64_t id, std::int64_t position) {
    // Checked before the subtraction below: position 0 would give -1, which as a size_t is the
    // largest value and would silently mean last.
    if (position < 1) throw std::runtime_error("a position counts from 1");
    // The list is read without the moved row, then the row is put back at its new place. With ids
    // 5, 6, 7, 8, moving 8 to position 2 leaves 5, 6, 7, inserts at index 1 and gives 5, 8, 6, 7.
    std::vector<std::int64_t> ids;
    for (const auto& r :
         tx.query("SELECT id FROM " + table + where + " ORDER BY position, id", whereParams))
        if (r.integer(0) != id) ids.push_back(r.integer(0));
    // A position past the end is cut to the list's length: position 99 with three other rows gives
    // index 3, the last place.
    auto at = std::min<std::size_t>(static_cast<std::size_t>(position - 1), ids.size());
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), id);
    // Every row is renumbered, not just the moved one, which also closes gaps left by removed
    // rows.
    for (std::size_t i = 0; i < ids.size(); ++i)
        tx.exec("UPDATE " + table + " SET position = ? WHERE id = ?",
                {static_cast<std::int64_t>(i + 1), ids[i]});
}
}  // namespace

// Finds the category by its exact base name, not by a translated one. An existing category keeps
// its id, place and pictures and only takes the new price.
std::int64_t Admin::ensureCategory(const std::string& name, std::int64_t price) {
    checkName(name, "a category");
    checkPrice(price);
    std::int64_t id = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        if (auto r = tx.one("SELECT id FROM categories WHERE name = ?", {name})) {
            id = r->integer(0);
            tx.exec("UPDATE categories SET price = ? WHERE id = ?", {price, id});
            return;
        }
        // New rows go last: with a highest position of 4 the new one gets 5, and COALESCE makes
        // the first row of an empty table 1.
        auto pos = tx.one("SELECT COALESCE(MAX(position), 0) + 1 FROM categories");
        id = tx.one("INSERT INTO categories (name, price, position) VALUES (?, ?, ?) RETURNING id",
                    {name, price, pos->integer(0)})
                 ->integer(0);
    });
    return id;
}

// Unlike ensureCategory, a name already in use is an error here, so the price of an existing
// category is never changed by accident.
std::int64_t Admin::addCategory(const std::string& name, std::int64_t price) {
    checkName(name, "a category");
    checkPrice(price);
    std::int64_t id = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        if (tx.one("SELECT 1 FROM categories WHERE name = ?", {name}))
            throw std::runtime_error("a category named \"" + name + "\" exists already");
        auto pos = tx.one("SELECT COALESCE(MAX(position), 0) + 1 FROM categories");
        id = tx.one("INSERT INTO categories (name, price, position) VALUES (?, ?, ?) RETURNING id",
                    {name, price, pos->integer(0)})
                 ->integer(0);
    });
    return id;
}

// With a language, only that translation is added or replaced. With none, the base name changes,
// and since ensureCategory searches by the base name, a later import under the old name makes a
// new category.
void Admin::renameCategory(std::int64_t id, const std::string& language, const std::string& name) {
    checkName(name, "a category");
    if (language.size() > 8) throw std::runtime_error("a language is a short code such as ru");
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        require(tx, "categories", id);
        if (language.empty()) {
            tx.exec("UPDATE categories SET name = ? WHERE id = ?", {name, id});
            return;
        }
        // The upsert keeps one name per category and language, so naming the same language twice
        // replaces the first name.
        tx.exec(
            "INSERT INTO category_names (category_id, language, name) VALUES (?, ?, ?) "
            "ON CONFLICT (category_id, language) DO UPDATE SET name = excluded.name",
            {id, language, name});
    });
}

void Admin::priceCategory(std::int64_t id, std::int64_t price) {
    checkPrice(price);
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        require(tx, "categories", id);
        tx.exec("UPDATE categories SET price = ? WHERE id = ?", {price, id});
    });
}

void Admin::moveCategory(std::int64_t id, std::int64_t position) {
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        require(tx, "categories", id);
        // The empty condition makes all categories one list; movePicture narrows the same helper
        // to a single category.
        reorder(tx, "categories", "", {}, id, position);
    });
}

// Deletes the rows in one transaction while collecting the image links, then withdraws the files
// that no remaining row shows.
void Admin::removeCategory(std::int64_t id, bool force) {
    std::vector<std::string> links;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // Starts empty on each run of this body, so links from an earlier run could not linger if
        // the transaction were repeated.
        links.clear();
        require(tx, "categories", id);
        auto owners =
            tx.one("SELECT COUNT(*) FROM owned_categories WHERE category_id = ?", {id})->integer(0);
        if (owners > 0 && !force)
            throw std::runtime_error(std::to_string(owners) + " players own category " +
                                     std::to_string(id) +
                                     "; add --force to remove it from them too");
        // The links must be read before the deletes below, after which nothing would tell which
        // files belonged to the category.
        for (const auto& r : tx.query("SELECT image FROM pictures WHERE category_id = ?", {id}))
            links.push_back(r.text(0));
        links.push_back(tx.one("SELECT image FROM categories WHERE id = ?", {id})->text(0));
        // An offer's price was set for its whole bundle: without one of them it ends.
        if (tx.one("SELECT 1 FROM offer_categories WHERE category_id = ?", {id})) {
            // setOffer keeps at most one offer, so both tables can be cleared without a condition.
            tx.exec("DELETE FROM offer_categories");
            tx.exec("DELETE FROM offer");
        }
        // These rows are found through the pictures table, so they have to go while the category's
        // pictures are still there.
        tx.exec(
            "DELETE FROM unlocked_pictures WHERE picture_id IN (SELECT id FROM pictures WHERE "
            "category_id = ?)",
            {id});
        tx.exec("DELETE FROM pictures WHERE category_id = ?", {id});
        tx.exec("DELETE FROM category_names WHERE category_id = ?", {id});
        tx.exec("DELETE FROM owned_categories WHERE category_id = ?", {id});
        tx.exec("DELETE FROM categories WHERE id = ?", {id});
    });
    // The cover is often the link of one of the pictures, so a link can be listed twice. Sorting
    // brings equal links together, as unique drops only neighbours, and each file is then handled
    // once.
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    for (const auto& l : links) {
        std::string url = media_.urlPathOf(l);
        // An empty path leaves nothing to withdraw.
        if (url.empty()) continue;
        bool used = false;
        // Asked after the deletion, so a match can only come from a row outside the removed
        // category.
        db_.transaction(TxKind::Read, [&](Tx& tx) {
            used = tx.one("SELECT 1 FROM pictures WHERE image = ?", {l}) ||
                   tx.one("SELECT 1 FROM categories WHERE image = ?", {l});
        });
        if (!used) media_.withdraw(url);
    }
}

void Admin::listCategories(std::ostream& out) {
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        out << "id\tposition\tprice\tpictures\towners\tname\tnames\n";
        for (const auto& r : tx.query(
                 "SELECT c.id, c.position, c.price, "
                 "(SELECT COUNT(*) FROM pictures p WHERE p.category_id = c.id), "
                 "(SELECT COUNT(*) FROM owned_categories o WHERE o.category_id = c.id), c.name "
                 "FROM categories c ORDER BY c.position, c.id")) {
            // Translations are joined as language=name pairs with spaces between, for example
            // de=Natur it=Natura; the column stays empty when there are none.
            std::string names;
            for (const auto& n : tx.query("SELECT language, name FROM category_names WHERE "
                                          "category_id = ? ORDER BY language",
                                          {r.integer(0)}))
                names += (names.empty() ? "" : " ") + n.text(0) + "=" + n.text(1);
            out << r.text(0) << "\t" << r.text(1) << "\t" << r.text(2) << "\t" << r.text(3) << "\t"
                << r.text(4) << "\t" << r.text(5) << "\t" << names << "\n";
        }
    });
}

// Works in three steps: insert a row with an empty image, publish the file under a name made from
// the row's id, then store the link. A failed publish takes the row out again.
std::int64_t Admin::addPicture(std::int64_t categoryId, const std::string& name,
                               const std::string& bytes, const std::string& ext,
                               const PictureCredit& credit) {
    if (ext != "png" && ext != "jpg") throw std::runtime_error("a picture is a PNG or JPEG");
    std::int64_t id = 0;
    // The row first, so the served file name can be built from its id alone; the game stores
    // pictures under the last segment of their link, which must be unique across categories.
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        require(tx, "categories", categoryId);
        // Positions count within the category, so each category's pictures start at 1.
        auto pos =
            tx.one("SELECT COALESCE(MAX(position), 0) + 1 FROM pictures WHERE category_id = ?",
                   {categoryId});
        id = tx.one(
                   "INSERT INTO pictures (category_id, name, image, position, author, license) "
                   "VALUES (?, ?, '', ?, ?, ?) RETURNING id",
                   {categoryId, name, pos->integer(0), credit.author.substr(0, 200),
                    credit.license.substr(0, 200)})
                 ->integer(0);
    });
    std::string type = ext == "png" ? "image/png" : "image/jpeg";
    // Picture 12 as a PNG becomes pictures/picture-12-, eight hex digits of the content's hash,
    // then .png. The id keeps names apart even when two pictures have the same bytes.
    std::string file = "pictures/picture-" + std::to_string(id) + "-" +
                       Secrets::sha256Hex(bytes).substr(0, 8) + "." + ext;
    std::string url;
    try {
        url = media_.publish(file, bytes, type);
    } catch (...) {
        // Without this delete the category would keep a picture with no image. The original error
        // is then passed on to the caller.
        db_.transaction(TxKind::Write,
                        [&](Tx& tx) { tx.exec("DELETE FROM pictures WHERE id = ?", {id}); });
        throw;
    }
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // The category is touched only while its image is empty, so a cover set earlier, by
        // setCategoryCover or by another picture, stays.
        tx.exec("UPDATE pictures SET image = ? WHERE id = ?", {url, id});
        // The first picture of a category becomes its cover.
        tx.exec("UPDATE categories SET image = ? WHERE id = ? AND image = ''", {url, categoryId});
    });
    return id;
}

void Admin::setCategoryCover(std::int64_t categoryId, const std::string& bytes,
                             const std::string& ext) {
    if (ext != "png" && ext != "jpg") throw std::runtime_error("a cover is a PNG or JPEG");
    // Checked before publishing, so an unknown category leaves no file behind.
    db_.transaction(TxKind::Read, [&](Tx& tx) { require(tx, "categories", categoryId); });
    std::string file = "pictures/cover-" + std::to_string(categoryId) + "-" +
                       Secrets::sha256Hex(bytes).substr(0, 8) + "." + ext;
    std::string url = media_.publish(file, bytes, ext == "png" ? "image/png" : "image/jpeg");
    std::string previous;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // The old link is read in the transaction that replaces it, so it is exactly the one this
        // call displaced.
        previous = tx.one("SELECT image FROM categories WHERE id = ?", {categoryId})->text(0);
        tx.exec("UPDATE categories SET image = ? WHERE id = ?", {url, categoryId});
    });
    // The same bytes give the same file name, so setting a cover again can yield the same link;
    // withdrawing it would then remove the cover just set.
    if (previous.empty() || previous == url) return;
    bool used = false;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        // The old cover may be a picture's own image, because addPicture uses the first picture as
        // the cover. That file has to stay.
        used = tx.one("SELECT 1 FROM pictures WHERE image = ?", {previous}) ||
               tx.one("SELECT 1 FROM categories WHERE image = ?", {previous});
    });
    std::string old = media_.urlPathOf(previous);
    if (!used && !old.empty()) media_.withdraw(old);
}

// The format is told by the leading bytes, not by the file's name: a JPEG saved as photo.png comes
// back as jpg. Only the start is examined, so a damaged picture with a good beginning passes.
std::pair<std::string, std::string> Admin::readPicture(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    // The eight bytes of the PNG signature; the size test comes first and also turns away a file
    // holding nothing more than these.
    bool png = bytes.size() > 8 && bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0;
    bool jpeg = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                static_cast<unsigned char>(bytes[1]) == 0xD8;
    if (!png && !jpeg) throw std::runtime_error(file + " is not a PNG or JPEG picture");
    return {bytes, png ? "png" : "jpg"};
}

void Admin::renamePicture(std::int64_t id, const std::string& name) {
    checkName(name, "a picture");
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        require(tx, "pictures", id);
        tx.exec("UPDATE pictures SET name = ? WHERE id = ?", {name, id});
    });
}

void Admin::movePicture(std::int64_t id, std::int64_t position) {
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        require(tx, "pictures", id);
        // The category is looked up because positions belong to it: a move reorders only the
        // pictures beside this one.
        auto cat = tx.one("SELECT category_id FROM pictures WHERE id = ?", {id})->integer(0);
        reorder(tx, "pictures", " WHERE category_id = ?", {cat}, id, position);
    });
}

// Deletes the row, hands the cover on where needed and withdraws the file once no category shows
// it.
void Admin::removePicture(std::int64_t id) {
    std::string link;
    bool stillUsed = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        require(tx, "pictures", id);
        auto r = tx.one("SELECT category_id, image FROM pictures WHERE id = ?", {id});
        std::int64_t cat = r->integer(0);
        // The link is kept outside the transaction because the file is withdrawn after the row is
        // gone.
        link = r->text(1);
        tx.exec("DELETE FROM unlocked_pictures WHERE picture_id = ?", {id});
        tx.exec("DELETE FROM pictures WHERE id = ?", {id});
        // A cover that was this picture becomes the category's next picture.
        auto next =
            tx.one("SELECT image FROM pictures WHERE category_id = ? ORDER BY position, id LIMIT 1",
                   {cat});
        // Applies only if the cover was this picture, so a separate cover stays. When no picture
        // is left the cover becomes empty, which lets the next addPicture fill it.
        tx.exec("UPDATE categories SET image = ? WHERE id = ? AND image = ?",
                {next ? next->text(0) : std::string(), cat, link});
        // Asked after the cover has been replaced, or the category's old cover would count as a
        // use and keep the file.
        stillUsed = tx.one("SELECT 1 FROM categories WHERE image = ?", {link}).has_value();
    });
    std::string url = media_.urlPathOf(link);
    if (!stillUsed && !url.empty()) media_.withdraw(url);
}

void Admin::listPictures(std::int64_t categoryId, std::ostream& out) {
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        require(tx, "categories", categoryId);
        out << "id\tposition\tname\timage\n";
        for (const auto& r : tx.query("SELECT id, position, name, image FROM pictures WHERE "
                                      "category_id = ? ORDER BY position, id",
                                      {categoryId}))
            out << r.text(0) << "\t" << r.text(1) << "\t" << r.text(2) << "\t" << r.text(3) << "\n";
    });
}

// Adds new pictures on every run, without looking for earlier ones, so importing the same folder
// twice doubles them. Subfolders are not entered.
int Admin::importPictures(const std::string& dir, const std::string& category, std::int64_t price,
                          std::ostream& log, const PictureCredit& credit) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string ext = lower(e.path().extension().string());
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") files.push_back(e.path());
    }
    // Directory iteration has no fixed order; sorting makes the pictures' positions follow their
    // file names.
    std::sort(files.begin(), files.end());
    // Done even when the folder holds no pictures, so the category exists and has its new price
    // either way.
    std::int64_t cat = ensureCategory(category, price);
    int added = 0;
    for (const auto& f : files) {
        std::pair<std::string, std::string> picture;
        try {
            // A file that cannot be used is logged and skipped, so one bad file does not stop the
            // import.
            picture = readPicture(f.string());
        } catch (const std::runtime_error&) {
            log << "skipped " << f.filename().string() << ": not a PNG or JPEG picture\n";
            continue;
        }
        // The caption is the file name without its extension, at most 80 bytes: sunset.jpg becomes
        // sunset.
        std::string caption = f.stem().string().substr(0, 80);
        // Each picture is stored on its own and outside the try above: an error here ends the
        // import, and the pictures already added stay.
        addPicture(cat, caption, picture.first, picture.second, credit);
        ++added;
    }
    log << "imported " << added << " pictures into category " << cat << " (" << category << ")\n";
    return added;
}

// Checks the texts, publishes the sound, then inserts or updates the row by name, and last
// withdraws the sound it replaced.
void Admin::addTrack(const std::string& name, const std::string& bytes, const std::string& author,
                     const std::string& license) {
    if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos)
        throw std::runtime_error("a track name is a plain file name");
    if (author.size() > 200 || license.size() > 200)
        throw std::runtime_error("a track's author and licence are at most 200 bytes each");
    // Every answer is JSON: one name that is not UTF-8 would break the music list for everyone.
    if (!validUtf8(name) || !validUtf8(author) || !validUtf8(license))
        throw std::runtime_error("a track's name, author and licence are UTF-8 text");
    // Here the type comes from the extension alone; the bytes are not examined as readPicture does
    // for pictures.
    std::string ext = lower(fs::path(name).extension().string());
    if (ext != ".ogg" && ext != ".mp3" && ext != ".wav")
        throw std::runtime_error("a track is an .ogg, .mp3 or .wav file");
    std::string type = ext == ".ogg" ? "audio/ogg" : ext == ".mp3" ? "audio/mpeg" : "audio/wav";
    // The content's hash in the name: a track replaced under its name gets a new link, so
    // no cache keeps serving the old sound.
    std::string file = "music/track-" + Secrets::sha256Hex(name).substr(0, 12) + "-" +
                       Secrets::sha256Hex(bytes).substr(0, 8) + ext;
    std::string url = media_.publish(file, bytes, type);
    std::string previous;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto old = tx.one("SELECT file FROM tracks WHERE name = ?", {name});
        previous = old ? old->text(0) : "";
        // Used only for a new track. The update on conflict leaves position out, so a replaced
        // track keeps its place in the list.
        auto pos = tx.one("SELECT COALESCE(MAX(position), 0) + 1 FROM tracks");
        tx.exec(
            "INSERT INTO tracks (name, file, position, author, license) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (name) DO UPDATE SET file = excluded.file, author = excluded.author, "
            "license = excluded.license",
            {name, url, pos->integer(0), author, license});
    });
    // The served name holds a hash of the track's name, so a different track with the same sound
    // has its own file and no search for other users is needed. Adding identical bytes again gives
    // the same link, which must stay.
    if (!previous.empty() && previous != url) media_.withdraw(media_.urlPathOf(previous));
}

// The link is read before the delete, as the row is the only place here that ties the name to its
// file.
bool Admin::withdrawTrack(const std::string& name) {
    std::string link;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto r = tx.one("SELECT file FROM tracks WHERE name = ?", {name});
        link = r ? r->text(0) : "";
        tx.exec("DELETE FROM tracks WHERE name = ?", {name});
    });
    if (link.empty()) return false;
    std::string url = media_.urlPathOf(link);
    if (!url.empty()) media_.withdraw(url);
    return true;
}

void Admin::listTracks(std::ostream& out) {
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        out << "position\tname\tauthor\tlicense\tlink\n";
        for (const auto& r : tx.query("SELECT position, name, author, license, file FROM tracks "
                                      "ORDER BY position, name"))
            out << r.text(0) << "\t" << r.text(1) << "\t" << r.text(2) << "\t" << r.text(3) << "\t"
                << r.text(4) << "\n";
    });
}

// Replaces the whole offer instead of editing it: the old rows go and the new ones come in one
// transaction. endsAt is in seconds since the Unix epoch.
void Admin::setOffer(const std::vector<std::int64_t>& categories, std::int64_t priceNew,
                     std::int64_t endsAt, std::int64_t period) {
    if (priceNew < 0 || period < 0)
        throw std::runtime_error("the offer's price and period are 0 or more");
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // All ids are checked before anything is deleted, so an unknown one is refused while the
        // current offer still stands.
        for (auto id : categories)
            if (!tx.one("SELECT 1 FROM categories WHERE id = ?", {id}))
                throw std::runtime_error("no category " + std::to_string(id));
        tx.exec("DELETE FROM offer_categories");
        tx.exec("DELETE FROM offer");
        if (categories.empty()) return;
        // The fixed id 1 is the one showOffer looks up.
        tx.exec("INSERT INTO offer (id, price_new, ends_at, period) VALUES (1, ?, ?, ?)",
                {priceNew, endsAt, period});
        // Positions start at 0 here, unlike the other lists, and keep the order in which the
        // caller gave the categories.
        std::int64_t pos = 0;
        for (auto id : categories)
            tx.exec("INSERT INTO offer_categories (position, category_id) VALUES (?, ?)",
                    {pos++, id});
    });
}

void Admin::showOffer(std::ostream& out) {
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        auto o = tx.one("SELECT price_new, ends_at, period FROM offer WHERE id = 1");
        if (!o) {
            out << "no offer\n";
            return;
        }
        std::string ids;
        for (const auto& r : tx.query("SELECT category_id FROM offer_categories ORDER BY position"))
            ids += (ids.empty() ? "" : ",") + r.text(0);
        // An offer counts as ended from the very second of its end: with an end of 1000 it is
        // ended at 1000, but not at 999. One with a period rolls on instead, so it is never
        // marked.
        out << "categories " << ids << " price " << o->text(0) << " ends " << o->text(1)
            << " period " << o->text(2)
            << (o->integer(1) <= nowSeconds() && o->integer(2) == 0 ? " (ended)" : "") << "\n";
    });
}

// Gives other files the clock used here, since nowSeconds is private to this one.
std::int64_t adminNow() {
    return nowSeconds();
}

}  // namespace gs
