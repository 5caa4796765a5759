#pragma once

#include <QDialog>
#include <QList>
#include <QQueue>
#include <QString>

class DateTime;
class QLabel;
class QPushButton;
class QToolButton;

// The month grid's arithmetic, apart from the window.
namespace CalendarMonth {
bool isLeapYear(int year); // Gregorian
int daysInMonth(int year, int month);
int firstWeekday(int year, int month); // 1 Sunday .. 7 Saturday
// The 42 captions of the grid (index 0 is button 1): "1".."31" from the first weekday on.
QStringList gridCaptions(int year, int month);
} // namespace CalendarMonth

// Up and down arrows without a value of their own.
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);
    QToolButton* upButton;
    QToolButton* downButton;
signals:
    void SpinUp();
    void SpinDown();
};

// A small month calendar to pick a date from. sPickDate shows it and hands back the text.
class frmCalendar : public QDialog
{
    Q_OBJECT
public:
    explicit frmCalendar(QWidget* parent = nullptr);

    QLabel* lblYear;
    SpinButton* SpinButton1;
    QLabel* lblMonth;
    SpinButton* SpinButton2;
    QPushButton* Command1[43] = {}; // 1..42; row (k - 1) / 7, column (k - 1) % 7
    QLabel* lblDateSelected;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Shows the month of the given date; nothing is picked yet.
    void showMonthOf(const DateTime& d);
    void FillGrid();
    int shownYear() const;
    int shownMonth() const; // 1..12
    // The picked date as "Short Date", or empty.
    QString sResult() const { return m_result; }

private:
    void dayClicked(int k);
    void setShown(int year, int month);
    QString m_result;
};

// Shows the calendar modally over owner, starting at the month of the initial date, and returns
// the picked date as "Short Date" text, or empty when cancelled or no day was picked.
QString sPickDate(const DateTime& initial, QWidget* owner);

// Test stand-in for the calendar: while one exists, sPickDate shows nothing, records the
// initial dates it was asked with, and answers from the queue (empty text when it runs dry).
class PickDateScript
{
public:
    PickDateScript();
    ~PickDateScript();
    PickDateScript(const PickDateScript&) = delete;
    PickDateScript& operator=(const PickDateScript&) = delete;
    static PickDateScript* active();

    void answer(const QString& text) { m_answers.enqueue(text); }
    QList<qint64> askedSeconds; // DateTime seconds of each initial date
    QString next();

private:
    QQueue<QString> m_answers;
    PickDateScript* m_previous;
};
