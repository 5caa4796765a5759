#pragma once

#include "TimeEntry.h"

#include <QDialog>
#include <QString>

class Database;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

// Writes manual clock records: a work entry or an absence for one or more employees, repeated
// on following days ("Add"), or rewrites one existing entry ("Edit").
class frmDateTime : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        Add,
        Edit
    };

    // twentyFourHour: the time format the opener shows, which the time boxes follow.
    frmDateTime(Database& db, QWidget* parent, Mode mode = Mode::Add, bool twentyFourHour = false);

    static constexpr int kMaxDays = 100;

    QListWidget* lstName;
    QListWidget* lstNameAdded;
    QPushButton* cmdAddOne;
    QPushButton* cmdAddAll;
    QPushButton* cmdRemoveOne;
    QPushButton* cmdRemoveAll;
    QComboBox* cboType;
    QLineEdit* txtDateIn;
    QPushButton* cmdInCalendar;
    QLineEdit* mskTimeIn;
    QLineEdit* txtDateOut;
    QPushButton* cmdOutCalendar;
    QLineEdit* mskTimeOut;
    QLineEdit* txtDate;
    QPushButton* cmdDateCalendar;
    QLineEdit* txtHoursMissed;
    QCheckBox* chkPaid;
    QScrollBar* vsbNoOfDays;
    QLineEdit* txtDays;
    QLineEdit* txtTotalEntries;
    QLineEdit* txtReason; // optional: kept with the change in the audit log
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    Mode mode() const { return m_mode; }
    qint64 nEntryId = 0; // "Edit": HoursWorkedId of the entry
    int nType() const;
    int nDays() const;

    // An employee as the lists show it: the name, four tabs and the ID.
    static QString employeeItem(const QString& name, const QString& userId);
    static QString employeeId(const QString& item);

    void UpdateEnabling();
    // "##:##" (24-hour) or "##:## ?M" on both time boxes.
    void setTimeMasks(bool twentyFourHour);

    TimeEntry::Input input() const;
    // Checks the fields; shows the first fault and puts the focus on its field. A time in the
    // hour an autumn change repeats is asked about: which of the two was meant.
    bool bValidate();
    // Writes one row per employee and day; answers the number of rows written.
    int WriteEntries();
    // Validate, write, tell the opener what was written and close.
    void OK();

signals:
    // The entry as written and the number of following days it was repeated on.
    void entriesWritten(const TimeEntry::Entry& entry, int days);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void moveSelected(QListWidget* from, QListWidget* to);
    void moveAll(QListWidget* from, QListWidget* to);
    void typeChanged();
    void pickInto(QLineEdit* box);
    QLineEdit* fieldBox(TimeEntry::Field f) const;
    // The offset meant for a time in a repeated hour (left unset for any other time); false
    // when the user gave no answer.
    bool askReading(const char* field, const std::optional<DateTime>& t,
                    std::optional<qint32>& offset);

    Database& m_db;
    Mode m_mode;
    bool m_centred = false;
    TimeEntry::Offsets m_offsets; // the readings chosen at the last validation
};
