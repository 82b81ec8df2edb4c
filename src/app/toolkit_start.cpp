#include "app/toolkit_start.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdlib>
#include <iostream>

namespace {

QtMessageHandler previous_handler = nullptr;
bool holding = false;
QStringList held;

// The toolkit's last words name the plugins it has; the rest of its text
// (the advice to reinstall) is left out. On Windows there is no display to
// miss: only the zip's platform plugin, and reinstalling is the cure the
// toolkit's own message box has already named.
std::string failure_line(const QString& message) {
#ifdef _WIN32
    return "Tessly: cannot open a window: " + message.section(QLatin1Char('\n'), 0, 0).toStdString();
#else
    std::string line = "Tessly: " + no_display_text() + "，但 Qt 的平台插件一个也打不开";
    const QString marker = QStringLiteral("Available platform plugins are: ");
    if (const qsizetype at = message.indexOf(marker); at >= 0) {
        QString plugins = message.mid(at + marker.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (plugins.endsWith(QLatin1Char('.'))) plugins.chop(1);
        line += "（已有的插件：" + plugins.toStdString() + "）";
    }
    return line;
#endif
}

void on_toolkit_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::cerr << failure_line(message) << std::endl;
        std::_Exit(1);
    }
    held << message;
}

}  // namespace

std::string no_display_text() { return "需要 X 显示（或 Wayland 会话中的 XWayland）才能打开窗口"; }

ToolkitStart::ToolkitStart() {
    previous_handler = qInstallMessageHandler(on_toolkit_message);
    holding = true;
}

void ToolkitStart::done() {
    if (!holding) return;
    holding = false;
    qInstallMessageHandler(previous_handler);
    for (const QString& message : held) std::cerr << message.toStdString() << std::endl;
    held.clear();
}
