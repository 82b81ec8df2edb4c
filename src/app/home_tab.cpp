// The Home tab: the main functions and the three theme and mode choices.

#include "app/home_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string_view>

#include "app/tab_layout.h"
#include "app/theme_style.h"
#include "store/settings.h"

// Builds a row of buttons and a group for each combo box from two local tables, so a further
// control is mostly a further table row. A click is passed straight on as one of the tab's
// signals, while a pick in a box emits chosen with that row's key and title. The constructor also
// fills choices_ and tile_buttons_, which show_text and enable walk later to find the widgets to
// change.
HomeTab::HomeTab(const QString& mode, const QString& tile_theme_name, const QString& theme_name, QWidget* parent)
    : QWidget(parent) {
    TabColumn column(this);

    QVBoxLayout* functions = column.add_group(QStringLiteral("主要功能"), 8, 8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(5);
    struct Button {
        const char* text;
        const char* name;  // the same control in the next Home tab
        void (HomeTab::*pressed)();
        bool needs_tile;
    };
    const Button buttons[] = {
        {"新建日程", "create_task", &HomeTab::create_task_requested, true},
        {"删除全部", "del_all", &HomeTab::del_all_requested, true},
        {"全部日程", "all_tasks", &HomeTab::all_tasks_requested, true},
        {"使用说明", "help", &HomeTab::help_requested, false},
        {"检查更新", "set_update", &HomeTab::set_update_requested, false},
        {"恢复默认", "set_reset", &HomeTab::set_reset_requested, false},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QLatin1String(b.name));
        // The buttons with a key of the main window say it.
        if (b.pressed == &HomeTab::create_task_requested) button->setToolTip(QStringLiteral("快捷键 Ctrl+N"));
        if (b.pressed == &HomeTab::help_requested) button->setToolTip(QStringLiteral("快捷键 F1"));
        button->setProperty("outline", true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (b.needs_tile) tile_buttons_.push_back(button);
        // Signal to signal: the row's member pointer is itself a signal, so no slot stands
        // between, and the checked flag of clicked is dropped.
        connect(button, &QPushButton::clicked, this, b.pressed);
        row->addWidget(button, 1);
    }
    functions->addLayout(row);

    struct Combo {
        const char* title;
        const char* key;
        QString value;
        QStringList values;
        bool needs_tile;
    };
    const Combo combos[] = {
        {"计时模式", key::mode, mode, {QString::fromUtf8(kNormalMode), QString::fromUtf8(kUrgentMode)}, true},
        {"磁贴主题", key::tile_theme_name, tile_theme_name, {"Acrylic", "Aero"}, true},
        {"界面主题", key::theme_name, theme_name, ThemeStyle::theme_names(), false},
    };
    for (const Combo& c : combos) {
        QVBoxLayout* inner = column.add_group(QString::fromUtf8(c.title), 8, 8);
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromUtf8(c.title));
        box->setAccessibleName(QString::fromUtf8(c.title));
        box->addItems(c.values);
        // Must come before show_text, which finds the box by searching choices_.
        choices_.push_back({c.key, c.needs_tile, box});
        show_text(c.key, c.value);
        add_padded(inner, box, 5);
        // The lambda outlives combos, which ends with the constructor, so it takes the pointers by
        // value and not the row c.
        const char* key = c.key;
        const char* title = c.title;
        // activated comes only from the user's pick, also when the same entry is picked again;
        // setCurrentIndex does not raise it.
        connect(box, &QComboBox::activated, this,
                [this, box, key, title] { emit chosen(key, box->currentText(), title); });
    }
    column.finish();
}

void HomeTab::show_text(const char* key, const QString& text) {
    for (const Choice& c : choices_) {
        // Compares the characters, not the pointers, so a key from another buffer matches too.
        if (std::string_view(c.key) != key) continue;
        const QSignalBlocker block(c.box);
        // A text that is not in the list gives -1, which leaves the box without a selection.
        c.box->setCurrentIndex(c.box->findText(text));
    }
}

void HomeTab::enable(bool settings_ready, bool tile_ready) {
    for (QPushButton* button : tile_buttons_) button->setEnabled(settings_ready && tile_ready);
    // With the settings ready but no tile, (false || !needs_tile) leaves just the interface
    // theme's box usable.
    for (const Choice& c : choices_) c.box->setEnabled(settings_ready && (tile_ready || !c.needs_tile));
}
