/*
 * Tries each candidate path in turn with a new translator and stops at the first that both loads
 * and installs, so the list's order is the order of preference.
 */
#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "common/program_dir.h"

QString load_qt_translation() {
    const QString name = QStringLiteral("qtbase_zh_CN.qm");
    const QString places[] = {
        QString::fromStdString(program_file("translations/" + name.toStdString())),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QLatin1Char('/') + name,
    };
    for (const QString& path : places) {
        // Owned by the application, for the rest of the run.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(path) && QCoreApplication::installTranslator(translator)) return path;
        // Freed here, or a failed attempt would stay among the application's children until exit.
        delete translator;
    }
    return {};
}
