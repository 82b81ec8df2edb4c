#include "dialogs/failure_text.h"

#include <QDir>

#include "store/key_value_store.h"

QString failure_reason_text(const std::exception& e, const std::string& file) {
    // Paths and reasons are UTF-8 on both systems (never the ANSI code page).
    QString text = QString::fromStdString(store_failure_reason(e));
    if (!file.empty()) text += QStringLiteral("（%1）").arg(QDir::toNativeSeparators(QString::fromStdString(file)));
    return text;
}
