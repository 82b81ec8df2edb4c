/*
 * Builds the help viewer's window and fills it along two paths that share the same steps: open the
 * file, show its path, read and convert it, then show the HTML. The constructor sends the first
 * file to a detached thread, which touches widgets only inside functions passed to call_on_gui.
 * Later files go through open_file and load_file, directly on the GUI thread. On both paths an
 * exception is logged and becomes a message in the view.
 */
#include "dialogs/help_window.h"

#include <QAccessible>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <thread>

#include "common/gui_call.h"
#include "common/report_failure.h"
#include "dialogs/dialog_keys.h"
#include "dialogs/help_text.h"
#include "dialogs/html_text_view.h"
#include "window/accessible_role.h"

HelpWindow::HelpWindow(const QString& path_, const WindowOptions& options) : CustomWindow(options), path(path_) {
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    frame_top = new QFrame(this);
    auto* top = new QVBoxLayout(frame_top);
    top->setContentsMargins(20, 20, 20, 20);
    HtmlView = new HtmlTextView(frame_top);
    HtmlView->setAccessibleName(QStringLiteral("使用说明"));
    top->addWidget(HtmlView);

    frame_bottom = new QFrame(this);
    frame_bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* bottom = new QHBoxLayout(frame_bottom);
    bottom->setContentsMargins(20, 10, 20, 10);
    bottom->setSpacing(40);  // 20 pixels on each side of both widgets
    filename = new QLineEdit(frame_bottom);
    filename->setAccessibleName(QStringLiteral("文件路径"));
    open_button = new QPushButton(QStringLiteral("选择文件"), frame_bottom);
    open_button->setProperty("outline", true);
    open_button->setAutoDefault(false);
    bottom->addWidget(filename, 1);
    bottom->addWidget(open_button);

    layout->addWidget(frame_top, 1);
    layout->addWidget(frame_bottom, 0);

    choose_file = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent); };
    connect(open_button, &QPushButton::clicked, this, &HelpWindow::open_file);
    set_accessible_role(this, QAccessible::Dialog);
    new DialogKeys(this, [] { return nullptr; });

    // At a large scale its 1000 x 600 would pass the edges of a small screen.
    fit_screen();
    show();
    // Started last, when the widgets the thread will fill exist. The thread is detached and may
    // outlive the window, so it gets a QPointer, which turns null when the window is destroyed,
    // and its own copy of the path.
    std::thread(&HelpWindow::init_file, QPointer<HelpWindow>(this), path).detach();
}

namespace {

// The message shown for a failure, and the log record of it.
QString failure_message(const QString& path, const std::exception& e) {
    report_failure_text(Logger(), "help", e.what());
    // HelpFileError carries a short text meant for the reader; another exception is shown by its
    // what().
    const auto* help = dynamic_cast<const HelpFileError*>(&e);
    const QString why = help ? QString::fromStdString(help->shown()) : QString::fromUtf8(e.what());
    // Both values go in through one arg call, so a path that itself contains %2 is not filled in a
    // second time.
    return QStringLiteral("无法显示 %1\n%2").arg(path, why);
}

}  // namespace

void HelpWindow::show_failure(const QString& file_path, const QString& message) {
    filename->setText(file_path);
    HtmlView->set_message(message);
}

void HelpWindow::init_file(QPointer<HelpWindow> window, QString path) {
    try {
        TextFile file(std::filesystem::path(path.toStdU16String()));
        // The pointer is tested inside the function, on the GUI thread, so the window cannot be
        // destroyed between the test and the use. A false result ends the load before the file is
        // read.
        if (!call_on_gui([window, path] {
                if (window) window->filename->setText(path);
            }))
            return;
        const QString html = QString::fromStdString(markdown_to_html(file.read_all()));
        call_on_gui([window, html] {
            if (window) window->HtmlView->set_html(html);
        });
    } catch (const std::exception& e) {
        const QString message = failure_message(path, e);
        call_on_gui([window, path, message] {
            if (window) window->show_failure(path, message);
        });
    }
}

void HelpWindow::open_file() {
    // An unset choose_file counts as a cancelled choice, since calling an empty std::function
    // would throw.
    const QString chosen = choose_file ? choose_file(this) : QString();
    if (chosen.isEmpty()) return;
    load_file(chosen);
}

bool HelpWindow::load_file(const QString& file_path) {
    try {
        TextFile file(std::filesystem::path(file_path.toStdU16String()));
        filename->setText(file_path);
        HtmlView->set_html(QString::fromStdString(markdown_to_html(file.read_all())));
        return true;
    } catch (const std::exception& e) {
        show_failure(file_path, failure_message(file_path, e));
        return false;
    }
}
