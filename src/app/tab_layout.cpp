/*
 * Stacks titled groups down a tab and fills them with padded controls and separator lines. Groups
 * are added from top to bottom, add_padded works on the layout add_group returns, and finish comes
 * last so that its stretch takes the height left over.
 */
#include "app/tab_layout.h"

#include <QFrame>
#include <QGroupBox>
#include <QVBoxLayout>
#include <algorithm>

#include "window/accessible_role.h"

TabColumn::TabColumn(QWidget* tab) : tab_(tab), column_(new QVBoxLayout(tab)) {
    column_->setContentsMargins(10, 10, 10, 10);
    column_->setSpacing(0);
}

QVBoxLayout* TabColumn::add_group(const QString& title, int above, int below) {
    auto* group = new QGroupBox(title, tab_);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(10, 10, 10, 10);
    inner->setSpacing(0);
    // A group with 8 below followed by one with 12 above gives a gap of 12, not 20.
    column_->addSpacing(std::max(pending_, above));
    column_->addWidget(group);
    pending_ = below;
    return inner;
}

void TabColumn::finish() { column_->addStretch(1); }

void add_padded(QVBoxLayout* inner, QWidget* widget, int pad) {
    inner->addSpacing(pad);
    inner->addWidget(widget);
    inner->addSpacing(pad);
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    set_accessible_unnamed(line, QAccessible::Separator);
    return line;
}
