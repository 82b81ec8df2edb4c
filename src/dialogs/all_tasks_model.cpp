/*
 * Holds the schedules as display-ready rows and offers a filtered view of them to a Qt table.
 * Loading formats each record once into rows_, and filtering only rebuilds shown_, a list of
 * indexes into rows_ in ascending order. Row numbers in the public methods are positions in
 * shown_, so they go stale whenever the records or the filter change. Both changes run inside a
 * model reset, which also makes attached views drop their current row.
 */
#include "dialogs/all_tasks_model.h"

#include "tile/card_layout.h"

// RepeatKind::none leaves the switch and shares the final return with a value outside the listed
// ones.
QString repeat_text(RepeatKind kind) {
    switch (kind) {
        case RepeatKind::yearly_solar:
            return QStringLiteral("每年（公历）");
        case RepeatKind::yearly_lunar:
            return QStringLiteral("每年（农历）");
        case RepeatKind::days_since:
            return QStringLiteral("计已过天数");
        case RepeatKind::none:
            break;
    }
    return QStringLiteral("不重复");
}

AllTasksModel::AllTasksModel(QObject* parent) : QAbstractTableModel(parent) {}

void AllTasksModel::set_records(std::vector<TaskRecord> records, const std::string& mode, const KindOf& kind_of) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(records.size());
    for (TaskRecord& record : records) {
        Row row;
        // One line, controls as spaces, at most as long as a card ever draws.
        row.name = QString::fromStdString(card_name(record.name));
        // Folded once here, so that a keystroke in the filter costs one substring search per row
        // and no case conversion.
        row.folded = row.name.toCaseFolded();
        // A count that cannot be parsed leaves the days cell empty; a parsed 0 still goes through
        // count_text.
        const auto count = parse_count(record.count);
        const RepeatKind kind = kind_of ? kind_of(record.name) : RepeatKind::none;
        row.days = count ? QString::fromStdString(count_text(mode, *count, kind)) : QString();
        row.repeat = repeat_text(kind);
        // Moved last: the name and count above are read from record, which is left unspecified
        // after the move.
        row.record = std::move(record);
        rows_.push_back(std::move(row));
    }
    // The old indexes refer to rows that are gone, so the list is rebuilt under the filter still
    // in force.
    shown_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (matches(rows_[i])) shown_.push_back(static_cast<int>(i));
    endResetModel();
}

bool AllTasksModel::matches(const Row& row) const {
    return folded_filter_.isEmpty() || row.folded.contains(folded_filter_);
}

void AllTasksModel::set_filter(const QString& text) {
    if (text == filter_) return;
    // The test below is for containment, not for a prefix: going from "et" to "meet" narrows too,
    // while "meet" to "me" scans all rows again.
    const QString folded = text.toCaseFolded();
    // A longer text finds a part of what the shorter one found: only those
    // rows are looked at again.
    const bool narrower = !folded_filter_.isEmpty() && folded.contains(folded_filter_);
    beginResetModel();
    filter_ = text;
    folded_filter_ = folded;
    std::vector<int> shown;
    if (narrower) {
        for (int i : shown_)
            if (matches(rows_[i])) shown.push_back(i);
    } else {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (matches(rows_[i])) shown.push_back(static_cast<int>(i));
    }
    shown_ = std::move(shown);
    endResetModel();
}

// Both lookups are checked, so a row that is not shown, -1 included, throws std::out_of_range. The
// reference holds until the next set_records.
const TaskRecord& AllTasksModel::record(int row) const { return rows_.at(shown_.at(row)).record; }

// Returns the position in shown_, not in rows_: with shown_ = {2, 5}, the tag of rows_[5] gives 1.
// A schedule that the filter hides gives -1.
int AllTasksModel::row_of_tag(const std::string& tag) const {
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (rows_[shown_[i]].record.tag == tag) return static_cast<int>(i);
    return -1;
}

int AllTasksModel::row_of_name(const std::string& name) const {
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (rows_[shown_[i]].record.name == name) return static_cast<int>(i);
    return -1;
}

// A table has no child rows, so a valid parent gets 0, as Qt asks of flat models.
int AllTasksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int AllTasksModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant AllTasksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(shown_.size())) return {};
    const Row& row = rows_[shown_[index.row()]];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case Name:
                return row.name;
            case Date:
                return QString::fromStdString(row.record.date);
            case Days:
                return row.days;
            case Repeat:
                return row.repeat;
        }
    }
    // The counts line up on their last digit; the repeat keeps its distance
    // from them.
    if (role == Qt::TextAlignmentRole && index.column() == Days)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role == Qt::TextAlignmentRole && index.column() == Repeat)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant AllTasksModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    switch (section) {
        case Name:
            return QStringLiteral("名称");
        case Date:
            return QStringLiteral("日期");
        case Days:
            return QStringLiteral("天数");
        case Repeat:
            return QStringLiteral("重复");
    }
    return {};
}
