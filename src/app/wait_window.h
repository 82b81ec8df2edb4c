#pragma once
// The small window shown while the loading thread reads the stores: a line of
// text and an indeterminate progress bar. Not modal; it deletes itself when
// closed, by the relay or by hand.

#include "window/custom_window.h"

class QLabel;
class QProgressBar;

class WaitWindow : public CustomWindow {
    Q_OBJECT
public:
    explicit WaitWindow(const WindowOptions& options);

    QLabel* label = nullptr;
    QProgressBar* progress = nullptr;
};
