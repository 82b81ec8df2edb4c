#include "dialogs/html_text_view.h"

#include <QDesktopServices>
#include <QEvent>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "dialogs/html_text_accessible.h"
#include "dialogs/web_address.h"

HtmlTextView::HtmlTextView(QWidget* parent, const HtmlTextViewOptions& options) : QTextBrowser(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setFrameShape(QFrame::NoFrame);
    setLineWidth(options.border_width.value_or(0));
    if (options.border_width.value_or(0) > 0) setFrameShape(QFrame::Box);

    if (options.background) {
        QPalette p = palette();
        p.setColor(QPalette::Base, *options.background);
        p.setColor(QPalette::Window, *options.background);
        setPalette(p);
    }
    setAutoFillBackground(true);
    const int padx = options.padx.value_or(3);
    setViewportMargins(padx, 0, padx, 0);

    // QTextBrowser would look for a local document and blank the page.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    open_link = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlTextView::follow_link);
    make_read_only();
    install_document_accessibility();
}

void HtmlTextView::make_read_only() {
    setReadOnly(true);
    // A caret the arrow keys move (the browser's own keys only scroll), so
    // the text is read line by line and word by word. Set after setReadOnly,
    // which puts back the browser's flags.
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
}

void HtmlTextView::follow_link(const QUrl& url) {
    if (is_web_address(url) && open_link) open_link(url);
}

void HtmlTextView::set_html(const QString& html, bool strip) {
    // HTML normally folds runs of whitespace; the pre-wrap wrapper keeps them, so two spaces or a
    // line break in the source stay visible.
    html_ = strip ? html : QStringLiteral("<div style=\"white-space: pre-wrap\">") + html + QStringLiteral("</div>");
    render();
}

void HtmlTextView::set_message(const QString& text) {
    // Escaping comes before the line breaks are put in; the other way round, the <br> tags would
    // show as text. "a<b" appears as typed and is not read as a tag.
    set_html(QStringLiteral("<p>") + text.toHtmlEscaped().replace('\n', QStringLiteral("<br>")) +
             QStringLiteral("</p>"));
}

void HtmlTextView::render() {
    setReadOnly(false);
    clear();
    // Link colours are fixed when the HTML is read, so the style sheet is set
    // first and the document read again when the theme changes.
    document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(link_colour().name()));
    setHtml(html_);
    make_read_only();
}

void HtmlTextView::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    // The empty test skips drawing before there is content, as when the constructor sets a fixed
    // background.
    if (event->type() == QEvent::PaletteChange && !html_.isEmpty()) render();
}

QColor HtmlTextView::link_colour() const {
    const QPalette& p = palette();
    const QColor link = p.color(QPalette::Link);
    // Grey #777777 on white reaches only about 4.48, so links would fall back to the Text colour.
    return contrast_ratio(link, p.color(QPalette::Base)) >= 4.5 ? link : p.color(QPalette::Text);
}

namespace {
double luminance(const QColor& c) {
    // Undoes the sRGB curve so that channels can be added as light; the part near black is a
    // straight line.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. White on black
    // gives 1.05 / 0.05 = 21, and equal colours give 1; the 0.05 also keeps the divisor above
    // zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
