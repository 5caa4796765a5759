/*
 * Reads employee names from the database and shows them through a list model. readEmployeeNames
 * delivers a complete list or leaves the caller's untouched, and update then turns the model's
 * list into the new one with the smallest run of row signals, so views keep their place.
 */
#include "EmployeeNames.h"

#include "Database.h"
#include "StationSql.h"

#include <iterator>

bool readEmployeeNames(Database& db, std::vector<EmployeeName>& out)
{
    Database::Rows rows;
    if (!db.query(rows, StationSql::employeeNames()))
        return false;
    // Rows are gathered in a local list, so an error midway leaves out as it was.
    std::vector<EmployeeName> names;
    names.reserve(out.size() + 16);
    while (rows.next())
        names.push_back({rows.value(0).toString(), rows.value(1).toString()});
    if (rows.lastError().isValid())
        return false; // the rows stopped short
    out = std::move(names);
    return true;
}

int EmployeeNameModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant EmployeeNameModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count())
        return QVariant();
    return at(index.row()).name;
}

// Returns -1 for an unknown id.
int EmployeeNameModel::rowOf(const QString& userId) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].userId == userId)
            return int(i);
    return -1;
}

void EmployeeNameModel::update(std::vector<EmployeeName> names)
{
    // The stretch between the unchanged head and tail is all that changed: its rows are
    // rewritten in place, and the difference in length removed or inserted at its end.
    const int was = count();
    const int now = int(names.size());
    int head = 0;
    while (head < was && head < now && m_names[size_t(head)] == names[size_t(head)])
        ++head;
    // The tail stops where the head ended, so no row counts twice: from A, A to A the head is 1,
    // the tail 0, and row 1 is removed.
    int tail = 0;
    while (tail < was - head && tail < now - head &&
           m_names[size_t(was - 1 - tail)] == names[size_t(now - 1 - tail)])
        ++tail;
    const int wasMiddle = was - head - tail;
    const int nowMiddle = now - head - tail;
    const int rewritten = qMin(wasMiddle, nowMiddle);
    for (int i = head; i < head + rewritten; ++i)
        m_names[size_t(i)] = std::move(names[size_t(i)]);
    if (rewritten > 0)
        emit dataChanged(index(head), index(head + rewritten - 1), {Qt::DisplayRole});
    const int from = head + rewritten;
    if (wasMiddle > nowMiddle) {
        // Qt wants the last row inclusive, while erase takes an end one past it.
        beginRemoveRows({}, from, head + wasMiddle - 1);
        m_names.erase(m_names.begin() + from, m_names.begin() + head + wasMiddle);
        endRemoveRows();
    } else if (nowMiddle > wasMiddle) {
        beginInsertRows({}, from, head + nowMiddle - 1);
        m_names.insert(m_names.begin() + from, std::make_move_iterator(names.begin() + from),
                       std::make_move_iterator(names.begin() + head + nowMiddle));
        endInsertRows();
    }
}
