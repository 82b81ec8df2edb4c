/*
 * Builds a centred message above a busy bar, both reachable through public pointers.
 */
#include "app/wait_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

WaitWindow::WaitWindow(const WindowOptions& options) : CustomWindow(options) {
    // Closing deletes the window, so it must be created with new, and plain pointers to it or its
    // children dangle afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(5, 10, 5, 10);
    label = new QLabel(QStringLiteral("正在初始化,请不要操作，请耐心等待......"), this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    top->addWidget(label);
    column->addLayout(top);
    // Spare height goes here, keeping the text at the top and the bar at the bottom.
    column->addStretch(1);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(15, 10, 15, 10);
    progress = new QProgressBar(this);
    // Minimum == maximum == 0: the style animates a busy indicator on its own.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    bottom->addWidget(progress);
    column->addLayout(bottom);
}
