#include "shell/theme_palette.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shell/theme.h"

namespace shell {
namespace {

constexpr engine::Color Hex(unsigned rgb, float a = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.f, static_cast<float>(rgb & 0xFF) / 255.f,
            a};
}

// Dark: deep blue-grey grounds (the look the game scene's cards already have) with soft white
// text and a warm orange accent. Light: paper white and a slightly warmer card, slate ink, and
// the accent darkened to a burnt orange so that it still reads as text on white.
constexpr std::array<ThemeColors, static_cast<size_t>(ThemeRole::Count)> kPalette{{
    /* Ground   */ {Hex(0x161A23), Hex(0xF4F1EA)},
    /* Card     */ {Hex(0x1C212E), Hex(0xFFFDF8)},
    /* Ink      */ {Hex(0xE6E8F2), Hex(0x1F2430)},
    /* SoftInk  */ {Hex(0xA9B0C2), Hex(0x545B6B)},
    /* Accent   */ {Hex(0xFA9E33), Hex(0xA8500A)},
    /* OnAccent */ {Hex(0x1A1D24), Hex(0xFFFFFF)},
    /* Choice   */ {Hex(0x2C3344), Hex(0xE4E1D8)},
    /* OnChoice */ {Hex(0xE6E8F2), Hex(0x1F2430)},
    /* Edge     */ {Hex(0x000000, 0.45f), Hex(0x7A7466, 0.35f)},
}};

float Linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float Luminance(engine::Color c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

}  // namespace

ThemeColors PaletteColors(ThemeRole role) {
    const auto i = static_cast<size_t>(role);
    return i < kPalette.size() ? kPalette[i] : ThemeColors{};
}

void UsePalette(Theme& element, ThemeRole role) {
    const ThemeColors c = PaletteColors(role);
    element.darkThemeAndroid = element.darkThemeIos = c.dark;
    element.lightThemeAndroid = element.lightThemeIos = c.light;
}

void UsePaletteOutline(Theme& element, ThemeRole role) {
    const ThemeColors c = PaletteColors(role);
    element.outline = true;
    element.outlineDark = c.dark;
    element.outlineLight = c.light;
}

float ContrastRatio(engine::Color a, engine::Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace shell
