// The toolkit's own texts in Chinese: Qt's zh_CN translation found beside the
// program (the Windows zip) or in Qt's translations folder (the Debian
// package), and a message box then speaks Chinese.
#include "app/qt_translation.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <filesystem>
#include <fstream>

#include "common/program_dir.h"
#include "support/temp_dir.h"

namespace {

// Serves both as the source of the copy placed beside the program and as the path expected when
// Qt's own folder is used.
const QString kQtFolderFile = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm";

TEST(QtTranslation, MessageBoxesSpeakChineseFromTheProgramsFolderOrQts) {
    // Stops the test here, since the copy below would throw and the fallback cases would have no
    // file to load.
    ASSERT_TRUE(QFile::exists(kQtFolderFile))
        << kQtFolderFile.toStdString() << " is missing: install qt6-translations-l10n";
    enum class Beside { nothing, translation, damaged };
    struct Case {
        const char* name;
        Beside beside;
        bool from_program_folder;
    };
    const Case cases[] = {
        {"the zip's translations folder beside the program", Beside::translation, true},
        {"nothing beside the program: Qt's folder", Beside::nothing, false},
        {"a damaged file beside the program: Qt's folder", Beside::damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path beside = dir.path() / "translations" / "qtbase_zh_CN.qm";
        if (c.beside != Beside::nothing) std::filesystem::create_directories(beside.parent_path());
        // An exact copy gives the same Chinese texts as Qt's file, so only the returned path tells
        // which of the two was loaded.
        if (c.beside == Beside::translation) std::filesystem::copy_file(kQtFolderFile.toStdString(), beside);
        // The file exists but cannot be loaded, so finding it by name is not enough to pass this
        // case.
        if (c.beside == Beside::damaged) std::ofstream(beside) << "not a translation";
        set_program_dir(dir.str());

        const QString loaded = load_qt_translation();
        EXPECT_EQ(loaded.toStdString(), c.from_program_folder ? beside.string() : kQtFolderFile.toStdString());

        // Built after the load, so its buttons get their texts with the translator in place.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tessly"), QStringLiteral("写入失败"), QMessageBox::Ok);
        // QMessageBox adds its details button only when there is detailed text; without this line
        // the search below finds nothing.
        box.setDetailedText(QStringLiteral("disk full"));
        EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");
        QStringList texts;
        for (QAbstractButton* button : box.buttons()) texts << button->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("显示详情..."))) << texts.join(", ").toStdString();

        // Back to the toolkit's English for the next case.
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
        // Destroying a QTranslator removes it from the application, so a new box says "OK" again.
        // A translator left over could let the next case pass its text checks without loading
        // anything.
        EXPECT_EQ(QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::Ok).button(QMessageBox::Ok)->text(),
                  QStringLiteral("OK"));
    }
    // Keeps the last case's temporary folder from staying the program folder for later tests in
    // this process.
    set_program_dir({});
}

}  // namespace
