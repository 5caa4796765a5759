#pragma once

#include "Database.h"
#include "ReportDefinition.h"

#include <QDialog>

class QComboBox;
class QPushButton;

// Offered when a report gets a further table: a criterion joining a field of the new table to
// a field of one already chosen. The caller adds the table whichever button closed it.
class frmJoinCondition : public QDialog
{
    Q_OBJECT
public:
    frmJoinCondition(Database& db, const QString& newTable, const QStringList& existingTables,
                     QWidget* parent = nullptr);

    // The criterion to add, when "Add to Criteria" closed the window.
    bool added() const { return m_added; }
    Criterion criterion() const;

    QComboBox* cboNewFields;
    QComboBox* cboExistingTables;
    QComboBox* cboExistingFields;
    QPushButton* cmdAddCriteria;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void existingTableChosen();
    void preselect();
    void updateButtons();

    Database& m_db;
    QString m_newTable;
    bool m_added = false;
};
