#pragma once
// The guest's content cache: bought categories, unlocked pictures and the coin balance, shared
// by every instance (static) and kept in <dir>/velmor.css (JSON, despite the name):
//
//   {"categories": ["3", ...], "pictures": [17, ...], "money": 100}
//
// Every change writes the whole file at once. Loading adds to the sets and never removes from
// them; only ClearCategory / ClearPictures shrink them.
#include <string>
#include <vector>

namespace Server {

class LocalServer {
  public:
    static constexpr int kStartMoney = 100;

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
    static const std::vector<std::string>& Categories() { return categories; }
    static const std::vector<int>& Pictures() { return pictures; }

    // The state of a fresh start of the application (tests).
    static void ResetMemory();

  private:
    static inline std::vector<std::string> categories;
    static inline std::vector<int> pictures;
    static inline int money = kStartMoney;

    std::string path_;
};

}  // namespace Server
