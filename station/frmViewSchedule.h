#pragma once

#include "DateTime.h"
#include "ScheduleView.h"

#include <QDialog>
#include <QStringList>
#include <array>

class Database;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// The graphical week: 24 units across (one per hour) and 7 down (one per day), white, with
// navy shift bars under a black grid. It keeps what was last drawn until cleared.
class SchedulePicture : public QWidget
{
    Q_OBJECT
public:
    explicit SchedulePicture(QWidget* parent = nullptr);
    void Cls();
    void draw(const ScheduleView::ScheduleMatrix& m);
    const ScheduleView::ScheduleMatrix& matrix() const { return m_matrix; }
    bool isDrawn() const { return m_drawn; }
    // The widget rectangle of a rectangle in grid units.
    QRectF toPixels(const QRectF& units) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ScheduleView::ScheduleMatrix m_matrix{};
    bool m_drawn = false;
};

// The hour numbers above the grid, each centred over its grid line.
class HourRuler : public QWidget
{
    Q_OBJECT
public:
    HourRuler(const std::array<QLabel*, 25>& labels, QWidget* grid, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void place();
    std::array<QLabel*, 25> m_labels;
    QWidget* m_grid;
};

// An employee's schedule at the station, one week at a time, as text or as bars.
// The caller sets dbMain and the two employee labels, then shows it modally.
class frmViewSchedule : public QDialog
{
    Q_OBJECT
public:
    explicit frmViewSchedule(QWidget* parent = nullptr);

    Database* dbMain = nullptr;

    QFrame* fraViewSched;
    QGroupBox* Frame1;
    QLabel* lblViewEmpName;
    QLabel* lblViewEmpId;
    QGroupBox* Frame5;
    QRadioButton* optText;
    QRadioButton* optGraphical;
    QCheckBox* chkHour;
    QGroupBox* fraSchedule;
    QGroupBox* Frame3;
    QListWidget* lstDate1;
    QListWidget* lstDays;
    QGroupBox* fraHours;
    QLabel* lblFirst;
    QLabel* lblSecond;
    QListWidget* lstHours1;
    QListWidget* lstHours2;
    QWidget* picBack;
    HourRuler* hourRuler;
    SchedulePicture* picSchedule;
    std::array<QLabel*, 25> lblHour{};
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    QPushButton* cmdExit;

    QStringList sDays;
    DateTime dShownWeek;
    QString sTimeFormat;

    void ShowWeek();
    void SyncLists(QListWidget* l1, QListWidget* l2, QListWidget* l3, QListWidget* l4);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyView();
    void FillDates();
    void FillHours();
    void FillGraph();
    void fillRows(QListWidget* list, const QStringList& rows);
    QListWidget* listOfViewport(QObject* viewport) const;
    bool m_syncing = false;
    int m_rowHeight = 0;
};
