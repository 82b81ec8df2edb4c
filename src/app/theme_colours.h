#pragma once
// The colour sets of the interface themes, by name, and the palette each one
// gives the application.

#include <QPalette>
#include <QString>
#include <map>

struct ThemeColours {
    bool dark;
    const char* window;     // background of windows and tabs
    const char* base;       // entries, lists, combo pop-ups
    const char* alternate;  // alternate rows, tab bar
    const char* text;
    const char* button;
    const char* accent;  // selection, sliders, outline buttons
    const char* on_accent;
    const char* danger;
    const char* border;   // frames of groups and tabs, disabled controls
    const char* control;  // the outline of check boxes, radios, fields, combo boxes,
                          // slider grooves and handles: 3:1 on window, base and button
};

// Every theme by name. std::map orders by QString::operator<, which compares
// UTF-16 code units: the names come out sorted.
const std::map<QString, ThemeColours>& theme_colours();

QPalette make_palette(const ThemeColours& t);
