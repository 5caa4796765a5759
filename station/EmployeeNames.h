#pragma once

#include <QAbstractListModel>
#include <QString>
#include <vector>

class Database;

// One line of the station's name list.
struct EmployeeName
{
    QString userId;
    QString name;
    bool operator==(const EmployeeName&) const = default;
};

// Reads the names the station lists, in its order: only the two columns it shows and finds
// people by. False when the read failed (out is then left as it was).
bool readEmployeeNames(Database& db, std::vector<EmployeeName>& out);

// The station's name list over a plain vector. A refresh tells the view only what changed, so
// the rows around a change keep their selection and the view is never rebuilt.
class EmployeeNameModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_names.size()); }
    const EmployeeName& at(int row) const { return m_names[size_t(row)]; }
    // The row of the employee, -1 when the list has no such ID.
    int rowOf(const QString& userId) const;
    // Takes a fresh read of the names in place of the list.
    void update(std::vector<EmployeeName> names);

private:
    std::vector<EmployeeName> m_names;
};
