/*
 * Shows the schedules in a searchable table from which one can be edited or deleted. The window
 * changes no schedule itself: it passes the chosen tag to the tile's tasks, and the tile's redraw
 * signal then brings a queued reload of the model. Reloading and filtering both reset the model,
 * which loses the current row, so each notes the chosen schedule first and selects it again
 * afterwards. All selection made by code goes through select_row, which also brings the buttons
 * and the count up to date.
 */
#include "dialogs/all_tasks_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "common/report_failure.h"
#include "dialogs/all_tasks_model.h"
#include "dialogs/dialog_keys.h"
#include "dialogs/failure_text.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/repeat_rules.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "window/accessible_role.h"
#include "window/tooltip_text.h"

namespace {

// A name cut to fit its column shows whole in a tooltip; one that fits, none.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Measures the full name against the cell with the font the cell is drawn in. Returning true
    // marks the event as handled, so the default tooltip code does not run.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data().toString();
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The text's room: the cell less the style's margins on both sides.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &o, view) + 1;
        // With a margin of 3, a cell 120 pixels wide has room for 114: a name of 114 gets no
        // tooltip, one of 115 does.
        if (o.fontMetrics.horizontalAdvance(text) <= option.rect.width() - 2 * margin) {
            // Takes down a tooltip left over from a neighbouring cell with a cut name.
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), tooltip_text(text, QToolTip::font()), view->viewport(), option.rect);
        return true;
    }
};

Logger log_of(const Tile* tile) { return tile ? tile->logger : Logger(); }

}  // namespace

AllTasksWindow::AllTasksWindow(Tile* tile, const WindowOptions& options) : CustomWindow(options), tile_(tile) {
    // Closing deletes the window, so it has to be created with new, and a pointer to it is dead
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    pre_window = tile;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* search_row = new QHBoxLayout;
    auto* search_label = new QLabel(QStringLiteral("搜索名称"), this);
    search = new QLineEdit(this);
    search->setAccessibleName(QStringLiteral("搜索名称"));
    search->setClearButtonEnabled(true);
    search_label->setBuddy(search);
    search_row->addWidget(search_label);
    search_row->addWidget(search, 1);
    layout->addLayout(search_row);

    model = new AllTasksModel(this);
    table = new QTableView(this);
    table->setModel(model);
    table->setAccessibleName(QStringLiteral("日程"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the buttons instead of walking its cells.
    table->setTabKeyNavigation(false);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    // The view does not take ownership of a delegate; the table as parent is what deletes it.
    table->setItemDelegateForColumn(AllTasksModel::Name, new NameDelegate(table));
    // Not needed: the name column stretches to whatever width the three fixed columns leave.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows of one fixed height: the view never measures 10,000 of them.
    QHeaderView* rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 10);
    QHeaderView* columns = table->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setMinimumSectionSize(40);
    columns->setSectionResizeMode(AllTasksModel::Name, QHeaderView::Stretch);
    // The other columns as wide as their widest text can be, measured on
    // samples rather than on the rows.
    const QFontMetrics fm = table->fontMetrics();
    const int pad = 24;
    const std::pair<AllTasksModel::Column, QString> widths[] = {
        {AllTasksModel::Date, QStringLiteral("0000-00-00")},
        {AllTasksModel::Days, QStringLiteral("-0000000天")},
        {AllTasksModel::Repeat, QStringLiteral("每年（农历）")},
    };
    for (const auto& [column, sample] : widths) {
        columns->setSectionResizeMode(column, QHeaderView::Fixed);
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        // The title can be wider than the sample, so the larger one counts: a sample of 70 pixels
        // under a title of 30 gives 70 + 24 = 94.
        columns->resizeSection(column, std::max(fm.horizontalAdvance(sample), fm.horizontalAdvance(title)) + pad);
    }
    layout->addWidget(table, 1);

    error_label = new QLabel(this);
    error_label->setWordWrap(true);
    // Failure reasons can hold characters such as < that would otherwise be read as markup.
    error_label->setTextFormat(Qt::PlainText);
    error_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    error_label->hide();
    layout->addWidget(error_label);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    count_label = new QLabel(this);
    bottom->addWidget(count_label, 1);
    edit_button = new QPushButton(QStringLiteral("修改"), this);
    delete_button = new QPushButton(QStringLiteral("删除"), this);
    delete_button->setProperty("danger", true);
    close_button = new QPushButton(QStringLiteral("关闭"), this);
    // Each button with a key says it.
    edit_button->setToolTip(QStringLiteral("快捷键 回车"));
    delete_button->setToolTip(QStringLiteral("快捷键 Delete"));
    close_button->setToolTip(QStringLiteral("快捷键 Esc"));
    for (QPushButton* b : {edit_button, delete_button, close_button}) {
        b->setProperty("outline", true);
        // Keeps Qt from making one of these the default button by itself; Return is left to
        // DialogKeys below.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);

    setTabOrder(search, table);
    setTabOrder(table, edit_button);
    setTabOrder(edit_button, delete_button);
    setTabOrder(delete_button, close_button);

    connect(search, &QLineEdit::textChanged, this, &AllTasksWindow::filter_changed);
    connect(table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // edit_current takes no row and acts on the current one, so the clicked row is made
        // current first.
        select_row(index.row());
        edit_current();
    });
    // Covers moves made in the view itself, by mouse or keys, which do not pass through
    // select_row.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { update_controls(); });
    connect(edit_button, &QPushButton::clicked, this, &AllTasksWindow::edit_current);
    connect(delete_button, &QPushButton::clicked, this, &AllTasksWindow::delete_current);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    search->installEventFilter(this);
    table->installEventFilter(this);

    // Every change of the schedules ends in a redraw of the tile: read them
    // again then, once for however many redraws came together.
    if (tile) {
        // With this as the context object, the connection and a reload still queued both end with
        // the window.
        connect(tile, &Tile::tasks_redrawn, this, [this] {
            if (reload_pending_) return;
            reload_pending_ = true;
            QMetaObject::invokeMethod(this, &AllTasksWindow::reload, Qt::QueuedConnection);
        });
    }

    set_accessible_role(this, QAccessible::Dialog);
    // Return anywhere but on a button opens the chosen schedule; Esc closes.
    new DialogKeys(this, [this] { return edit_button->isEnabled() ? edit_button : nullptr; });
    // Comes after all widgets exist: reload ends in select_row, which touches the table, the
    // buttons and the count label.
    reload();
    search->setFocus(Qt::ActiveWindowFocusReason);
    show();
}

void AllTasksWindow::reload() {
    // Cleared before reading, so that a redraw arriving during the reload queues another one
    // instead of being lost.
    reload_pending_ = false;
    if (!tile_ || !tile_->tasks) return;
    const int row = current_row();
    std::string tag, name;
    if (row >= 0) {
        // Copies, because set_records replaces the records that these strings belong to.
        tag = model->record(row).tag;
        name = model->record(row).name;
    }
    try {
        const std::string mode = read_text(*tile_->mysetting_dict, key::mode, tile_->logger);
        RepeatRules* rules = tile_->repeats;
        // If read_text or ordered_records throws, the model has not been touched yet, and the rows
        // and selection stay as they were beside the error message.
        model->set_records(tile_->tasks->ordered_records(), mode,
                           [rules](const std::string& name) { return rules ? rules->kind(name) : RepeatKind::none; });
    } catch (const std::exception& e) {
        report_failure_text(log_of(tile_), "全部日程", e.what());
        show_dialog_message(this, error_label, QStringLiteral("读取日程失败：") + failure_reason_text(e));
        return;
    }
    // The same schedule (an edit gives it a new tag, a rename a new name),
    // else the same place.
    int again = model->row_of_tag(tag);
    if (again < 0 && !name.empty()) again = model->row_of_name(name);
    // Row 7 was the last of eight and is gone: min(7, 6) selects row 6, the new last one. On the
    // first load row is -1, which the max below turns into row 0. With no rows, select_row(0)
    // finds 0 out of range and clears the selection.
    if (again < 0) again = std::min(row, model->rowCount() - 1);
    select_row(std::max(again, 0));
}

// Keeps the chosen schedule while it still matches, else takes the first match. The tag is read
// before set_filter, since the row number means something else afterwards.
void AllTasksWindow::filter_changed(const QString& text) {
    const int row = current_row();
    const std::string tag = row >= 0 ? model->record(row).tag : std::string();
    model->set_filter(text);
    const int again = model->row_of_tag(tag);
    select_row(again >= 0 ? again : 0);
}

// A row out of range is a valid request for no selection, which is how callers can pass 0 for an
// empty table.
void AllTasksWindow::select_row(int row) {
    if (row < 0 || row >= model->rowCount()) {
        // The current index and the selection are separate in Qt: current_row reads the first, the
        // highlight follows the second, so both are cleared.
        table->selectionModel()->clearCurrentIndex();
        table->clearSelection();
    } else {
        const QModelIndex index = model->index(row, AllTasksModel::Name);
        table->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->scrollTo(index);
    }
    // Called directly, because a model reset clears the current row without a signal, and the
    // count can change while the row number stays the same.
    update_controls();
}

int AllTasksWindow::current_row() const {
    const QModelIndex index = table->selectionModel()->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Derives everything from the model and the current row, so it can be called at any time once the
// widgets exist. With a filter that finds 3 of 20 schedules the label gives both numbers, without
// one just the 20.
void AllTasksWindow::update_controls() {
    const bool chosen = current_row() >= 0;
    edit_button->setEnabled(chosen);
    delete_button->setEnabled(chosen);
    const int total = model->total();
    const QString text = model->filter().isEmpty()
                             ? QStringLiteral("共 %1 个日程").arg(total)
                             : QStringLiteral("找到 %1 个，共 %2 个日程").arg(model->rowCount()).arg(total);
    count_label->setText(text);
    count_label->setAccessibleName(text);
}

// Runs one action on the chosen schedule and shows a failure in the window. It does nothing
// without a chosen row or without the tile's tasks. Exceptions from act derived from
// std::exception stop here, so they do not travel on through Qt's event loop. The action is a
// plain function pointer, so the lambdas passed in cannot capture and get the tile and tag as
// arguments.
void AllTasksWindow::on_current(const char* action, void (*act)(Tile&, const std::string& tag)) {
    const int row = current_row();
    if (row < 0 || !tile_ || !tile_->tasks) return;
    // A copy, so the tag stays valid if the rows are reloaded while act is still running.
    const std::string tag = model->record(row).tag;
    try {
        // An empty message takes away the error of an earlier attempt before the new one starts.
        show_dialog_message(this, error_label, {});
        act(*tile_, tag);
    } catch (const std::exception& e) {
        report_failure_text(log_of(tile_), action, e.what());
        show_dialog_message(this, error_label,
                            QString::fromUtf8(action) + QStringLiteral("失败：") + failure_reason_text(e));
    }
}

void AllTasksWindow::edit_current() {
    on_current("修改日程", [](Tile& tile, const std::string& tag) { tile.tasks->double_click(tag); });
}

void AllTasksWindow::delete_current() {
    on_current("删除日程", [](Tile& tile, const std::string& tag) { tile.tasks->ask_delete(tag); });
}

// Sees the keys of the search field and the table before they do; returning true keeps the key
// from the widget it was meant for.
bool AllTasksWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys on the number pad carry an extra modifier; without masking it, Delete and the
        // arrows there would fail the NoModifier tests.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Only from the table: in the search field Delete has to go on removing characters.
        if (watched == table && key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            delete_current();
            return true;
        }
        // From the search field the arrows go on in the table.
        const bool arrow = key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || key->key() == Qt::Key_PageDown ||
                           key->key() == Qt::Key_PageUp;
        if (watched == search && arrow && mods == Qt::NoModifier) {
            table->setFocus(Qt::OtherFocusReason);
            // The focus moves first, so the following keys reach the table directly. The same
            // event is then delivered at once, so this first press already moves the row. It
            // passes through this filter again with the table as watched, where an arrow matches
            // neither branch.
            QCoreApplication::sendEvent(table, event);
            return true;
        }
    }
    return CustomWindow::eventFilter(watched, event);
}
