// The About tab: what Tessly is, its version, and the Qt forum's address.

#include "app/about_tab.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/tab_layout.h"

AboutTab::AboutTab(const std::string& version, QWidget* parent) : LazyTab(parent), version_(version) {}

void AboutTab::build() {
    TabColumn column(this);

    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        // Tab reaches each text, so a screen reader reads it.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->setFocusPolicy(Qt::StrongFocus);
        return l;
    };
    auto add_separator = [this](QVBoxLayout* inner) {
        inner->addSpacing(10);
        inner->addWidget(separator(this));
        inner->addSpacing(15);
    };

    QVBoxLayout* about = column.add_group(QStringLiteral("关于软件"), 15, 15);
    about->addWidget(label(QStringLiteral("Tessly：一款开源的桌面日程倒计时应用，基于 Qt Widgets 构建。")));
    add_separator(about);
    about->addWidget(label(QStringLiteral("主题美化：Qt Fusion")));
    about->addSpacing(6);
    about->addWidget(label(QStringLiteral("当前版本：Tessly V") + QString::fromStdString(version_)));

    QVBoxLayout* forum = column.add_group(QStringLiteral("Qt Forum"), 15, 15);
    forum->addWidget(label(QStringLiteral("Qt 官方社区论坛：提问、分享经验、讨论 Qt 开发的方方面面。")));
    add_separator(forum);
    forum_address_ = label(QStringLiteral("网上论坛：<a href=\"https://forum.qt.io\">https://forum.qt.io</a>"));
    forum_address_->setTextFormat(Qt::RichText);
    forum_address_->setOpenExternalLinks(true);
    // Tab reaches the link and Return opens it.
    forum_address_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    forum->addWidget(forum_address_);
    column.finish();
}

void AboutTab::take_theme() {
    if (!forum_address_) return;  // laid out in the theme in force when made
    const QString text = forum_address_->text();
    forum_address_->clear();
    forum_address_->setText(text);
}
