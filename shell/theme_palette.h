#pragma once
// The interface's two looks, written once. Dark is the look a first start shows; light is a
// warm paper white for daylight. Every text role reads on the grounds it is used on at a
// contrast of at least 4.5:1 in both looks (the palette test checks each pair).
#include "engine/core/color.h"

namespace shell {

class Theme;

enum class ThemeRole {
    Ground = 0,  // the screen behind everything (the camera's background)
    Card,        // panels and cards on the ground; opaque, for panels drawn over a screen
    Ink,         // body text on the ground and on cards
    SoftInk,     // captions and secondary text on cards
    Accent,      // titles and what is chosen or on
    OnAccent,    // text on an accent-coloured button
    Choice,      // a control's ground while off
    OnChoice,    // text on such a control
    Edge,        // outlines of cards and text edges
    Count
};

struct ThemeColors {
    engine::Color dark, light;
};

// The colours of a role in both looks.
ThemeColors PaletteColors(ThemeRole role);
// Gives a themed element the role's two colours.
void UsePalette(Theme& element, ThemeRole role);
// Same for the element's outline.
void UsePaletteOutline(Theme& element, ThemeRole role);

// WCAG contrast ratio of two opaque colours, from 1 (same) to 21 (black on white).
float ContrastRatio(engine::Color a, engine::Color b);

}  // namespace shell
