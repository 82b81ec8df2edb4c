#pragma once
// A scrolled, read-only rich-text view filled from HTML: the help viewer's
// document area. Links are not followed inside the view; web addresses
// (web_address.h) go to the browser. A caret that the arrow keys move lets
// the keyboard (and a screen reader, html_text_accessible.h) read it.

#include <QColor>
#include <QTextBrowser>
#include <functional>
#include <optional>

// Each option applies only where the creator gives no value of its own.
struct HtmlTextViewOptions {
    // A fixed page colour. Without one the page follows the interface theme:
    // the palette's Base behind its Text, links in Link (or in Text where
    // Link would be too faint to read on Base).
    std::optional<QColor> background;
    std::optional<int> border_width;  // 0
    std::optional<int> padx;          // 3: horizontal inner margin
};

class HtmlTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlTextView(QWidget* parent, const HtmlTextViewOptions& options = {});

    // Replaces the whole content with the rendering of html and leaves the
    // view read-only. With strip on, the whitespace and line breaks of the
    // HTML source do not reach the view; with it off they are kept.
    void set_html(const QString& html, bool strip = true);

    // Replaces the content with one paragraph of plain text (a message in
    // place of a document).
    void set_message(const QString& text);

    // Hands a clicked web link to the browser (tests replace it).
    std::function<void(const QUrl&)> open_link;
    // What a click on a link does: a web address goes to open_link, anything
    // else is ignored.
    void follow_link(const QUrl& url);

    // The colour links are drawn in: Link, or Text if Link reaches less than
    // 4.5:1 against Base.
    QColor link_colour() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void make_read_only();
    QString html_;
};

// WCAG 2 contrast ratio of two colours, 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);
