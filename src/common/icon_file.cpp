/*
 * Reads the images in an icon file into one QIcon and caches it by path.
 */
#include "common/icon_file.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>

namespace {
constexpr int kLargestSide = 64;
}  // namespace

QIcon icon_from_file(const QString& path) {
    static QHash<QString, QIcon> loaded;
    if (auto it = loaded.constFind(path); it != loaded.constEnd()) return *it;

    QIcon icon;
    QImage largest;
    QImageReader reader(path);
    // imageCount() gives 0 when the count is unknown; one read is still tried.
    for (int i = 0, n = std::max(reader.imageCount(), 1); i < n; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (image.isNull()) continue;
        // With sides 16, 48 and 256, the first two are kept and the 256 one goes unused.
        if (std::max(image.width(), image.height()) <= kLargestSide)
            icon.addPixmap(QPixmap::fromImage(image));
        else if (largest.isNull() || image.width() > largest.width())
            largest = image;
    }
    // A file with only large images still gives an icon, scaled down once.
    if (icon.isNull() && !largest.isNull())
        icon.addPixmap(QPixmap::fromImage(
            largest.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // An empty icon from an unreadable file is cached too, so the path is not tried again.
    loaded.insert(path, icon);
    return icon;
}
