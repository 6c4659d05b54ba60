#pragma once
// Operator commands: the catalogue, the offer and the music, and the accounts. Every change
// a player could be in the middle of runs in one transaction, so a running server never sees
// half of it. Bad input (an unknown id, a negative price) throws std::runtime_error with a
// message meant for the operator.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config.h"
#include "database.h"
#include "media_store.h"

namespace gs {

// Shown beside a picture; empty for the operator's own pictures unless given.
struct PictureCredit {
    std::string author;
    std::string license;
};

class Admin {
  public:
    Admin(const Config& config, Database& db) : config_(config), db_(db), media_(config, db) {}

    // Copies the pictures (PNG/JPEG) of a folder into a category, made when missing. Returns
    // the number of pictures added; the folder's file names never become served names.
    int importPictures(const std::string& dir, const std::string& category, std::int64_t price,
                       std::ostream& log, const PictureCredit& credit = {});
    // Adds a picture from bytes; returns its id. ext is "png" or "jpg".
    std::int64_t addPicture(std::int64_t categoryId, const std::string& name,
                            const std::string& bytes, const std::string& ext,
                            const PictureCredit& credit = {});
    // A cover of its own (a smaller copy of one of its pictures) instead of the first picture.
    void setCategoryCover(std::int64_t categoryId, const std::string& bytes,
                          const std::string& ext);
    // Reads a PNG or JPEG file; returns its bytes and extension, or throws.
    static std::pair<std::string, std::string> readPicture(const std::string& file);

    // Categories. ensureCategory finds one by its name (setting the price) or makes it.
    std::int64_t ensureCategory(const std::string& name, std::int64_t price);
    std::int64_t addCategory(const std::string& name, std::int64_t price);
    // language empty: the name every language without its own name shows.
    void renameCategory(std::int64_t id, const std::string& language, const std::string& name);
    void setCategoryName(std::int64_t categoryId, const std::string& language,
                         const std::string& name) {
        renameCategory(categoryId, language, name);
    }
    void priceCategory(std::int64_t id, std::int64_t price);
    // position counts from 1; past the end means last.
    void moveCategory(std::int64_t id, std::int64_t position);
    // Refused while players own the category unless force: they paid for it.
    void removeCategory(std::int64_t id, bool force);
    void listCategories(std::ostream& out);

    void renamePicture(std::int64_t id, const std::string& name);
    void movePicture(std::int64_t id, std::int64_t position);
    void removePicture(std::int64_t id);
    void listPictures(std::int64_t categoryId, std::ostream& out);

    // period > 0: the offer rolls on by that many seconds whenever it runs out. No categories
    // ends the offer.
    void setOffer(const std::vector<std::int64_t>& categories, std::int64_t priceNew,
                  std::int64_t endsAt, std::int64_t period);
    void endOffer() { setOffer({}, 0, 0, 0); }
    void showOffer(std::ostream& out);

    // A track added again under its name replaces the sound, its author and its licence.
    void addTrack(const std::string& name, const std::string& bytes, const std::string& author = "",
                  const std::string& license = "");
    // False when there is no such track.
    bool withdrawTrack(const std::string& name);
    void listTracks(std::ostream& out);

    // The photographs of the wallpaper collection when it is installed, else generated
    // patterns, plus an offer and music. False when stopRequested said so part-way: what was
    // added stays, so a caller that may stop installs into a copy it can throw away. It is
    // asked from the install's worker threads too.
    bool installDemo(std::ostream& log, const std::function<bool()>& stopRequested = {});
    // The same from a collection at root (tests point it at a folder of their own).
    bool installDemoFrom(const std::string& root, const std::string& copyrightFile,
                         std::ostream& log, const std::function<bool()>& stopRequested = {});
    // The categories (English names, in order) and picture counts an install from root makes,
    // found without reading a picture: for a caller that shows or checks what is coming.
    static std::vector<std::pair<std::string, std::size_t>> demoPlan(
        const std::string& root, const std::string& copyrightFile);

    // Accounts are named by e-mail or by id (accounts of Google, Apple or Facebook sign-in
    // have no e-mail; "users list" shows their ids).
    void listUsers(std::ostream& out);
    int revokeSessions(const std::string& account);
    // Changes a balance by delta with a ledger row naming the reason; returns the new balance.
    std::int64_t adjustBalance(const std::string& account, std::int64_t delta,
                               const std::string& reason);
    // Removes the account and everything kept about it.
    void deleteAccount(const std::string& account);

    MediaStore& media() { return media_; }

  private:
    std::int64_t accountId(Tx& tx, const std::string& account);
    const Config& config_;
    Database& db_;
    MediaStore media_;
};

std::int64_t adminNow();

}  // namespace gs
