#pragma once
// Opening the toolkit. When it cannot open any display it would end the
// process with its own words, which advise reinstalling the program: instead
// one line says what Tessly needs, and the start fails with 1.

#include <string>

// What every "no display" line opens with: "需要 X 显示（或 Wayland 会话中的
// XWayland）才能打开窗口".
std::string no_display_text();

// While it lives, the toolkit's messages are held back; a fatal one (no
// platform could be opened) becomes the one line "Tessly: <no_display_text()>,
// …" on standard error and ends the process with 1. done() prints what was
// held back and puts the previous message handler in place again.
class ToolkitStart {
public:
    ToolkitStart();
    ~ToolkitStart() { done(); }
    ToolkitStart(const ToolkitStart&) = delete;
    ToolkitStart& operator=(const ToolkitStart&) = delete;

    void done();
};
