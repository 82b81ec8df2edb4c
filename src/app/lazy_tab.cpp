#include "app/lazy_tab.h"

LazyTab::LazyTab(QWidget* parent) : QWidget(parent) {}

void LazyTab::build_now() {
    if (built_) return;
    built_ = true;
    build();
}

void LazyTab::setVisible(bool visible) {
    // Made while still hidden, the controls are shown with the tab.
    if (visible) build_now();
    QWidget::setVisible(visible);
}
