#pragma once
// The guest's content cache: bought categories, unlocked pictures and the coin balance, shared
// by every instance (static) and kept in <dir>/velmor.css (JSON, despite the name):
//
//   {"categories": ["3", ...], "pictures": [17, ...], "money": 100}
//
// Every change writes the whole file at once. Loading adds to the sets and never removes from
// them; only ClearCategory / ClearPictures shrink them.
#include <cstddef>
#include <string>
#include <vector>

#include "server/ordered_id_set.h"

namespace Server {

class LocalServer {
  public:
    static constexpr int kStartMoney = 100;
    // Ids are a few bytes each: a guest who bought every category of a large catalogue stays far
    // below this, and a file past it is not one the game wrote. Such a file, like any the game
    // cannot read, is kept aside (renamed beside itself) and the defaults apply.
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;

    explicit LocalServer(const std::string& directory);

    const std::string& path() const { return path_; }

    void LoadLocalData();
    void SaveData();

    bool IsBoughtCategory(const std::string& id) const;
    void BuyCategory(const std::vector<std::string>& ids);
    void ClearCategory();

    bool IsBoughtPicture(int id) const;
    void BuyPictures(const std::vector<int>& ids);
    void ClearPictures();

    int Money() const { return money; }
    void SetMoney(int value);

    // In first-added order.
    static const std::vector<std::string>& Categories() { return categories.Items(); }
    static const std::vector<int>& Pictures() { return pictures.Items(); }

    // The state of a fresh start of the application (tests).
    static void ResetMemory();

  private:
    static inline OrderedIdSet<std::string> categories;
    static inline OrderedIdSet<int> pictures;
    static inline int money = kStartMoney;

    std::string path_;
};

}  // namespace Server
