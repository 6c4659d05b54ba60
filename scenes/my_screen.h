/*
 * Name and entry points for registering and building the screen.
 */
#pragma once
namespace scenes {
inline constexpr const char* kMyScreenName = "MyScreen";
void BuildMyScreen();
void RegisterMyScreen();
}  // namespace scenes
