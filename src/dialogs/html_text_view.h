#pragma once
// A scrolled, read-only rich-text view filled from HTML: the help viewer's
// document area. Links are not followed inside the view; web addresses
// (web_address.h) go to the browser.

#include <QColor>
#include <QTextBrowser>
#include <functional>
#include <optional>

// Each option applies only where the creator gives no value of its own.
struct HtmlTextViewOptions {
    std::optional<QColor> background;  // the system's button-face colour
    std::optional<int> border_width;   // 0
    std::optional<int> padx;           // 3: horizontal inner margin
};

class HtmlTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlTextView(QWidget* parent, const HtmlTextViewOptions& options = {});

    // Replaces the whole content with the rendering of html and leaves the
    // view read-only. With strip on, the whitespace and line breaks of the
    // HTML source do not reach the view; with it off they are kept.
    void set_html(const QString& html, bool strip = true);

    // Hands a clicked web link to the browser (tests replace it).
    std::function<void(const QUrl&)> open_link;
};
