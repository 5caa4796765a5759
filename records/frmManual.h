#pragma once

#include "DateTime.h"
#include "TimeEntry.h"

#include <QDialog>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <memory>

class Database;
class RecordSet;
class frmDateTime;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTreeWidget;

// The filter of the editor's list, and the query text it becomes. Every value is a parameter;
// the date range is a range on TimeIn itself so that the TimeIn indexes serve it.
struct ManualFilter
{
    QString userId; // empty: every employee
    int type = -1;  // -1: every type
    DateTime from;  // dates; both ends included
    DateTime to;
};
QString manualEntriesSql(const ManualFilter& f, QVariantList* binds);

// The administrator's window over the clock records: filters, a paid total, and the entries a
// page of 13 at a time, with add, edit and delete.
class frmManual : public QDialog
{
    Q_OBJECT
public:
    frmManual(Database& db, QWidget* parent);
    ~frmManual() override;

    static constexpr int kVisibleRows = 13;

    QTreeWidget* lstHoursWorked;
    QScrollBar* vsbHoursWorked;
    QCheckBox* chkFormat;
    QLabel* lblTotalHours;
    QLabel* lblTotalAfterLunch; // the paid total less the lunch deducted from it
    QComboBox* cboEmployees;
    QComboBox* cboType;
    QLineEdit* txtFromDate;
    QLineEdit* txtToDate;
    QPushButton* cmdShowCalFromDate;
    QPushButton* cmdShowCalForToDate;
    QPushButton* cmdAddEntry;
    QPushButton* cmdEditEntry;
    QPushButton* cmdDeleteEntry;
    QPushButton* cmdHistory;
    QPushButton* cmdExit;

    // Shows one employee's records of one day (an employee not in the list shows every one).
    void showEmployeeDay(const QString& userId, const DateTime& day);
    // Runs the filtered query, the paid total and the scroll range.
    void LoadEntries();
    // Refills the list from the first visible row.
    void ShowEntries();
    // The time of day as the 24-hour box asks.
    QString sFormatTime(const DateTime& t) const;

    Database& database() { return m_db; }
    int resultCount() const;
    double paidTotal() const { return m_paidTotal; }
    int currentRow() const { return m_currentRow; } // result row of the selection, or -1
    const RecordSet* result() const { return m_result.get(); }

    void AddEntry();
    void EditEntry();
    void DeleteEntry();
    // The audit history of the selected entry.
    void ShowHistory();
    // A time entry dialog opened from here, with the list's time format, whose written entries
    // widen the dates shown and refresh the list.
    void follow(frmDateTime& dlg);
    bool twentyFourHour() const;
    // Loads the selected entry into a time entry dialog opened in "Edit" mode.
    void preloadEditor(frmDateTime& dlg);
    void pickDate(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool datesValid() const;
    void reloadIfDatesValid();
    void clearList();
    void updateButtons();
    void rowSelected();

    Database& m_db;
    std::unique_ptr<RecordSet> m_result;
    QVector<QPair<QString, QString>> m_employees; // UserId, Name in name order
    double m_paidTotal = 0;
    int m_currentRow = -1;
    bool m_loading = false;
};
