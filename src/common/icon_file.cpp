#include "common/icon_file.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace {
constexpr int kLargestSide = 64;

// The longer side of each image an icon file's directory lists, in its order;
// empty when the file is not an icon or its directory is cut short. Read so
// that the large images are never decoded: the 256-px one is a PNG inside the
// icon, and the icon reader finds that out by loading every image plug-in.
std::vector<int> ico_sides(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray header = file.read(6);
    if (header.size() != 6) return {};
    const auto u16 = [](const QByteArray& b, qsizetype at) {
        return static_cast<int>(static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8));
    };
    if (u16(header, 0) != 0 || u16(header, 2) != 1) return {};
    const int count = u16(header, 4);
    const QByteArray entries = file.read(16 * static_cast<qint64>(count));
    if (count == 0 || entries.size() != 16 * count) return {};
    std::vector<int> sides;
    for (int i = 0; i < count; ++i) {
        // A width or height of 0 stands for 256.
        const int w = static_cast<quint8>(entries[16 * i]);
        const int h = static_cast<quint8>(entries[16 * i + 1]);
        sides.push_back(std::max(w == 0 ? 256 : w, h == 0 ? 256 : h));
    }
    return sides;
}

}  // namespace

QIcon icon_from_file(const QString& path) {
    static QHash<QString, QIcon> loaded;
    if (auto it = loaded.constFind(path); it != loaded.constEnd()) return *it;

    QIcon icon;
    QImage largest;
    QImageReader reader(path);
    const std::vector<int> sides = ico_sides(path);
    const bool small_listed = std::any_of(sides.begin(), sides.end(), [](int s) { return s <= kLargestSide; });
    for (int i = 0, n = std::max(reader.imageCount(), 1); i < n; ++i) {
        if (small_listed && (static_cast<std::size_t>(i) >= sides.size() || sides[i] > kLargestSide)) continue;
        if ((i > 0 || small_listed) && !reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (image.isNull()) continue;
        if (std::max(image.width(), image.height()) <= kLargestSide)
            icon.addPixmap(QPixmap::fromImage(image));
        else if (largest.isNull() || image.width() > largest.width())
            largest = image;
    }
    // A file with only large images still gives an icon, scaled down once.
    if (icon.isNull() && !largest.isNull())
        icon.addPixmap(QPixmap::fromImage(
            largest.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    loaded.insert(path, icon);
    return icon;
}
