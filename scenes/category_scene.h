#pragma once
// The category screen "Category": the pictures of the category the player opened on the menu,
// its name and the coin balance in the header, and, while the category is for sale, the buy
// button (a confirmation first). An open picture starts a game; a locked one offers the
// category's purchase. Back returns to the menu.
namespace scenes {

inline constexpr const char* kCategorySceneName = "Category";

void BuildCategoryScene();
void RegisterCategoryScene();

}  // namespace scenes
