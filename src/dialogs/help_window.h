#pragma once
// The help viewer: a Markdown file rendered as formatted text, with an entry
// showing its path and "选择文件" to open another file in its place. The first
// file is read and converted on a loading thread of its own. The page follows
// the interface theme. A file that cannot be shown puts a short message in
// place of the document. Esc closes the window.

#include <QPointer>
#include <QString>
#include <functional>

#include "window/custom_window.h"

class HtmlTextView;
class QFrame;
class QLineEdit;
class QPushButton;

class HelpWindow : public CustomWindow {
    Q_OBJECT
public:
    // Shows the window and starts loading path on the loading thread.
    HelpWindow(const QString& path, const WindowOptions& options);

    // The initial load, on the loading thread: open, show the path, read and
    // convert, show the document; the two widget updates are carried out on
    // the GUI thread and dropped when the window is gone. A failure is logged
    // and shown in the view.
    static void init_file(QPointer<HelpWindow> window, QString path);

    // "选择文件": the standard file dialog, then the same load on the GUI thread.
    void open_file();
    // The load of one file, wholly on the GUI thread. Returns false (and
    // logs and shows why) when the file cannot be opened or read as text.
    bool load_file(const QString& path);
    // Shows path and, in place of the document, the message.
    void show_failure(const QString& path, const QString& message);

    QString path;
    QLineEdit* filename = nullptr;  // shows the path of the document on display
    HtmlTextView* HtmlView = nullptr;
    QFrame* frame_top = nullptr;
    QFrame* frame_bottom = nullptr;
    QPushButton* open_button = nullptr;

    // Asks for a file to open; empty when cancelled. Tests replace it.
    std::function<QString(QWidget* parent)> choose_file;
};
