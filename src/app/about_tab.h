#pragma once
// The About tab: what Tessly is, its version, and the Qt forum's address. It
// shows texts only and asks nothing of the controller. The texts are made
// when the tab is first shown.

#include <string>

#include "app/lazy_tab.h"

class QLabel;

class AboutTab : public LazyTab {
    Q_OBJECT
public:
    AboutTab(const std::string& version, QWidget* parent);

    // Rich text takes the link colour when it is laid out: after a change of
    // the interface theme the forum's address is laid out anew.
    void take_theme();

private:
    void build() override;

    std::string version_;
    QLabel* forum_address_ = nullptr;
};
