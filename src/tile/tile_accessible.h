#pragma once
// What a screen reader finds on the tile: a window named "倒计时" holding a
// list ("日程") with one item per card, in drawing order, each named by its
// texts as shown ("期末考试, 2027-01-15, 30天", the name whole where the card
// cuts it), with the card's rectangle and a default action that opens the
// card's editor; last, when the tile leaves schedules out, the line that says
// how many ("还有 486 个日程"), whose action opens the list of all of them.
// The interfaces are made only when an accessibility client asks for them.

// Installs the factory once; later calls do nothing.
void install_tile_accessibility();
