#pragma once
// The program's icon file, read once and shared by every window and the tray
// (QIcon is implicitly shared: one set of pixmaps however many windows show
// it). Images larger than 64 px are left out: title bars, the task bar and the
// tray never draw them, and a 256-px image costs a quarter of a megabyte per
// copy. GUI thread only.

#include <QIcon>
#include <QString>

QIcon icon_from_file(const QString& path);
