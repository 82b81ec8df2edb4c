#pragma once
// A long text for a tooltip: broken into lines no wider than a given width,
// anywhere within a word where it has to be. Qt's own tooltip wraps only at
// spaces, so a long name without any runs off the screen.

#include <QFont>
#include <QString>

QString tooltip_text(const QString& text, const QFont& font, int width = 420);
