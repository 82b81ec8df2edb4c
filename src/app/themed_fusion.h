#pragma once
// The application's style: Fusion, with the outline buttons and the group
// titles drawn in the colours of the theme in force. Buttons opt in with
// dynamic properties ("outline" in the accent, "danger" in the danger red).

#include "app/theme_colours.h"

// Puts the style in place for the whole application (once), and from then on
// draws with the given theme's colours.
void use_themed_fusion(const ThemeColours& theme);
