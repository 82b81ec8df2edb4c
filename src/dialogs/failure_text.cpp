/*
 * Words store failures for the user. Both public functions take the reason from reason_text, which
 * has a fixed phrase for each recognised StoreFailure kind and otherwise passes on the failure's
 * own detail. One function adds the path of the file concerned, if given; the other names the
 * store files and the step that failed.
 */
#include "dialogs/failure_text.h"

#include <QDir>

#include "store/key_value_store.h"
#include "store/settings.h"

namespace {

QString reason_text(StoreFailure kind, const std::string& detail) {
    switch (kind) {
        case StoreFailure::locked:
            return QStringLiteral("文件被其他程序占用");
        case StoreFailure::read_only:
            return QStringLiteral("文件只读，无法写入");
        case StoreFailure::disk_full:
            return QStringLiteral("磁盘已满");
        case StoreFailure::cannot_open:
            return QStringLiteral("无法打开文件");
        case StoreFailure::io_error:
            return QStringLiteral("磁盘读写错误");
        case StoreFailure::damaged:
            return QStringLiteral("文件已损坏");
        // Leaves the switch so that the detail is returned as it stands.
        case StoreFailure::other:
            break;
    }
    // Paths and reasons are UTF-8 on both systems (never the ANSI code page).
    return QString::fromStdString(detail);
}

}  // namespace

QString failure_reason_text(const std::exception& e, const std::string& file) {
    QString text = reason_text(store_failure_kind(e), store_failure_detail(e));
    if (!file.empty()) text += QStringLiteral("（%1）").arg(QDir::toNativeSeparators(QString::fromStdString(file)));
    return text;
}

QString reset_failure_text(const ResetError& e) {
    using Files = ResetError::Files;
    // Any value other than tasks or settings is told as both files.
    const QString files = e.files() == Files::tasks ? QStringLiteral("日程文件 my_db.sqlite")
                          : e.files() == Files::settings
                              ? QStringLiteral("设置文件 my_setting.sqlite")
                              : QStringLiteral("日程文件 my_db.sqlite 和设置文件 my_setting.sqlite");
    // The open phrase goes before the file names, the write phrase after them.
    const QString what =
        e.step() == ResetError::Step::open ? QStringLiteral("无法打开") + files : files + QStringLiteral(" 无法写入");
    return QStringLiteral("未做任何更改：") + what + QStringLiteral("（") + reason_text(e.kind(), e.detail()) +
           QStringLiteral("）");
}
