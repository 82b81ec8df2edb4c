#include "dialogs/html_text_view.h"

#include <QDesktopServices>
#include <QPalette>
#include <QScrollBar>

#include "dialogs/web_address.h"

HtmlTextView::HtmlTextView(QWidget* parent, const HtmlTextViewOptions& options) : QTextBrowser(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setFrameShape(QFrame::NoFrame);
    setLineWidth(options.border_width.value_or(0));
    if (options.border_width.value_or(0) > 0) setFrameShape(QFrame::Box);

    const QColor background = options.background.value_or(palette().color(QPalette::Button));
    QPalette p = palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Window, background);
    setPalette(p);
    setAutoFillBackground(true);
    const int padx = options.padx.value_or(3);
    setViewportMargins(padx, 0, padx, 0);

    // QTextBrowser would look for a local document and blank the page.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    open_link = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (is_web_address(url) && open_link) open_link(url);
    });
    setReadOnly(true);
}

void HtmlTextView::set_html(const QString& html, bool strip) {
    setReadOnly(false);
    clear();
    if (strip)
        setHtml(html);
    else
        setHtml(QStringLiteral("<div style=\"white-space: pre-wrap\">") + html + QStringLiteral("</div>"));
    setReadOnly(true);
}
