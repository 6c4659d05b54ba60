#pragma once
// Operator commands: filling the catalogue, the offer and the music, and looking at accounts.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "config.h"
#include "database.h"

namespace gs {

class Admin {
  public:
    Admin(const Config& config, Database& db) : config_(config), db_(db) {}

    // Copies the pictures (PNG/JPEG) of a folder into a category, made when missing. Returns
    // the number of pictures added; the folder's file names never become served names.
    int importPictures(const std::string& dir, const std::string& category, std::int64_t price,
                       std::ostream& log);
    // Adds a picture from bytes; returns its id.
    std::int64_t addPicture(std::int64_t categoryId, const std::string& name,
                            const std::string& bytes, const std::string& ext);
    std::int64_t ensureCategory(const std::string& name, std::int64_t price);
    void setCategoryName(std::int64_t categoryId, const std::string& language,
                         const std::string& name);
    void addTrack(const std::string& name, const std::string& bytes);
    // period > 0: the offer rolls on by that many seconds whenever it runs out.
    void setOffer(const std::vector<std::int64_t>& categories, std::int64_t priceNew,
                  std::int64_t endsAt, std::int64_t period);
    void installDemo(std::ostream& log);

    void listUsers(std::ostream& out);
    int revokeSessions(const std::string& email);

  private:
    std::string publish(const std::string& subdir, const std::string& file,
                        const std::string& bytes, const std::string& contentType);
    const Config& config_;
    Database& db_;
};

}  // namespace gs
