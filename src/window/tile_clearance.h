#pragma once
// Keeps the always-on-top tile off Tessly's other windows. A window opens
// beside the tile instead of under it when its screen has room for both, and
// the windows already shown move aside the same way when the tile appears and
// takes its first size. While one of Tessly's dialogs has the focus and the
// tile overlaps it, the tile gives up its place above the other windows, so
// the dialog is never hidden under it; it takes that place back when the
// focus leaves the dialog. The main window is placed the same way but never
// lowers the tile: it stays in view while the sliders change the cards.

// Installs the watch once for the whole application (later calls do
// nothing). GUI thread; every CustomWindow calls it.
void keep_windows_clear_of_tile();
