/*
 * Checks that an icon file keeps no image wider than 64 px, that two calls with one path share
 * their data, and that a file that cannot be loaded gives a null icon.
 */
#include "common/icon_file.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QSize>

TEST(IconFile, LoadsTheSmallImagesOnceAndSharesThem) {
    const QString path = QStringLiteral(TESSLY_SOURCE_DIR "/resources/favicon.ico");  // 256, 48, 32, 16 px
    const QIcon first = icon_from_file(path);
    const QList<QSize> sizes = first.availableSizes();
    // The 256 px image goes; 48, 32 and 16 stay.
    EXPECT_EQ(sizes.size(), 3);
    for (const QSize& s : sizes) EXPECT_LE(s.width(), 64) << "a large image kept in memory";
    // Every window and the tray get the same pixmaps, not a copy each.
    EXPECT_EQ(icon_from_file(path).cacheKey(), first.cacheKey());
    EXPECT_FALSE(first.pixmap(16).isNull());
}

TEST(IconFile, AFileThatDoesNotLoadGivesANullIcon) {
    EXPECT_TRUE(icon_from_file(QStringLiteral("/nonexistent/favicon.ico")).isNull());
}
