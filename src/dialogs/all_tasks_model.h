#pragma once
// The rows of the "全部日程" window: every schedule in the tile's order, with
// its name (on one line, as a card draws it), date, the days as the tile
// counts them and its repeat, filtered by a text in the names as one types.
// The filter keeps an index of the rows shown, so that 10,000 schedules filter
// without a widget each.

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "store/task_record.h"
#include "tile/repeat_rule.h"

// What the repeat column says of a schedule with that repeat.
QString repeat_text(RepeatKind kind);

class AllTasksModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Date, Days, Repeat, ColumnCount };

    explicit AllTasksModel(QObject* parent = nullptr);

    // The schedules in the order given, their days shown in the counting
    // mode given, as the tile shows them; the filter stays. kind_of tells a
    // schedule's repeat (none without it).
    using KindOf = std::function<RepeatKind(const std::string& name)>;
    void set_records(std::vector<TaskRecord> records, const std::string& mode, const KindOf& kind_of = {});
    // Shows the schedules whose name holds the text, case folded; all of them
    // for an empty text.
    void set_filter(const QString& text);
    const QString& filter() const { return filter_; }

    // The record on a shown row.
    const TaskRecord& record(int row) const;
    // The shown row of the first schedule with that tag, or that name; -1.
    int row_of_tag(const std::string& tag) const;
    int row_of_name(const std::string& name) const;
    // Every schedule, shown or not.
    int total() const { return static_cast<int>(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        TaskRecord record;
        QString name;    // as shown
        QString folded;  // the name case folded, for the filter
        QString days;
        QString repeat;
    };
    bool matches(const Row& row) const;

    std::vector<Row> rows_;
    std::vector<int> shown_;
    QString filter_;
    QString folded_filter_;
};
