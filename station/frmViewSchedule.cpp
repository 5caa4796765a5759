/*
 * Shows one employee's working week in a dialog, either as parallel text lists or as bars painted
 * on an hour grid. Both views are built once in the constructor, and applyView merely shows one
 * and hides the other. A change of view, week or hour format ends in ShowWeek, which refills the
 * chosen view from dbMain, dShownWeek and sTimeFormat. dbMain and the ID label must be set before
 * the dialog is shown, because showEvent loads the week from them. Lists and grid share one row
 * height, which keeps a day on the same line in either view.
 */
#include "frmViewSchedule.h"

#include "Clock.h"
#include "ListHelpers.h"
#include "Placement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace ScheduleView;

namespace {
// Widths of the two views, in screen units of 1/1440 inch: viewer, fraViewSched, fraSchedule,
// fraHours.
struct ViewWidths
{
    int viewer, frame, schedule, hours;
};
constexpr ViewWidths kTextWidths{6000, 5895, 5565, 2955};
constexpr ViewWidths kGraphWidths{8490, 8385, 8055, 5445};
// 24 times 215 makes 5160 twips for the day; the constructor converts this to pixels and divides
// by 24 again, so that every hour gets the same whole number of pixels.
constexpr int kGridWidthTwips = 24 * 215; // 215 between hour labels

QLabel* borderedLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumHeight(twipsToPixels(315));
    return l;
}

QListWidget* rowList(QWidget* parent, const QString& name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    // The constructor fixes each list at exactly seven rows, so a scroll bar would have nothing to
    // scroll and would only cover text.
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setUniformItemSizes(true);
    // Without mouse tracking Qt reports moves only while a button is held; the dialog's
    // eventFilter needs them all to let the selection follow the pointer.
    l->viewport()->setMouseTracking(true);
    return l;
}
} // namespace

// ---------------------------------------------------------------------------------------------

SchedulePicture::SchedulePicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picSchedule"));
    // Tells Qt not to erase the widget before painting. paintEvent must therefore cover every
    // pixel itself, which its white fill does even when nothing is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Leaves a plain white area without grid lines, since paintEvent stops after the background while
// m_drawn is false. Drawing an empty matrix is different: the grid then still appears.
void SchedulePicture::Cls()
{
    m_matrix = ScheduleMatrix{};
    m_drawn = false;
    update();
}

void SchedulePicture::draw(const ScheduleMatrix& m)
{
    // Kept as a copy, because update() only schedules the painting; FillGraph passes a temporary
    // that no longer exists when the paint event arrives.
    m_matrix = m;
    m_drawn = true;
    update();
}

// The constructor makes the grid 24 * hourStep + 1 pixels wide, so sx equals hourStep exactly:
// with 20 pixels an hour the width is 481, and hour 8 falls on x = 160.
QRectF SchedulePicture::toPixels(const QRectF& units) const
{
    // The last unit line lies on the last pixel, so the grid's right and bottom edges show.
    const double sx = (width() - 1) / 24.0;
    const double sy = (height() - 1) / 7.0;
    return QRectF(units.left() * sx, units.top() * sy, units.width() * sx, units.height() * sy);
}

void SchedulePicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_drawn)
        return;
    const QColor navy(0, 0, 128);
    // Bars are painted before the lines, so the hour and day borders stay visible across a long
    // shift. Days count from 0 and shifts from 1.
    for (int d = 0; d < 7; ++d)
        for (int shift = 1; shift <= 2; ++shift) {
            const QRectF bar = barRect(m_matrix, d, shift);
            if (bar.width() > 0)
                p.fillRect(toPixels(bar), navy);
        }
    p.setPen(QPen(Qt::black, 0));
    // The rectangles of zero width or height serve only to send a line's two end points through
    // toPixels, so lines and bars share the same scale.
    for (int x = 1; x <= 24; ++x)
        p.drawLine(toPixels(QRectF(x, 0, 0, 7)).topLeft(),
                   toPixels(QRectF(x, 0, 0, 7)).bottomLeft());
    for (int y = 0; y <= 7; ++y)
        p.drawLine(toPixels(QRectF(0, y, 24, 0)).topLeft(),
                   toPixels(QRectF(0, y, 24, 0)).topRight());
}

// ---------------------------------------------------------------------------------------------

HourRuler::HourRuler(const std::array<QLabel*, 25>& labels, QWidget* grid, QWidget* parent)
    : QWidget(parent), m_labels(labels), m_grid(grid)
{
    // The ruler's own resize says nothing about the grid being moved by its layout, so the grid's
    // events are watched too and place() runs for either.
    m_grid->installEventFilter(this);
}

void HourRuler::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    place();
}

bool HourRuler::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_grid && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, e);
}

void HourRuler::place()
{
    // Converts the grid's left edge into the ruler's own coordinates by way of the common parent.
    // mapTo needs that parent to be an ancestor of the grid, so both must stay inside picBack.
    const int gridLeft = m_grid->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    // Same hour step as in SchedulePicture::toPixels; the two must change together, or the numbers
    // drift off their lines.
    const double step = (m_grid->width() - 1) / 24.0;
    for (int i = 0; i < 25; ++i) {
        QLabel* l = m_labels[size_t(i)];
        if (!l)
            continue;
        // Each label is centred on its line by starting half its width to the left: with gridLeft
        // 10, a step of 20 and a width of 16, hour 8 starts at 10 + 160 - 8 = 162.
        const int w = l->sizeHint().width() + 2;
        l->setGeometry(gridLeft + int(i * step) - w / 2, 0, w, height());
    }
}

// ---------------------------------------------------------------------------------------------

frmViewSchedule::frmViewSchedule(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmViewSchedule"));
    setWindowTitle(QStringLiteral("View Schedule"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    fraViewSched = new QFrame(this);
    fraViewSched->setObjectName(QStringLiteral("fraViewSched"));

    Frame1 = new QGroupBox(QStringLiteral("Employee"), fraViewSched);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lblViewEmpName = borderedLabel(Frame1, QStringLiteral("lblViewEmpName"));
    lblViewEmpId = borderedLabel(Frame1, QStringLiteral("lblViewEmpId"));
    auto* empLay = new QVBoxLayout(Frame1);
    empLay->addWidget(lblViewEmpName);
    empLay->addWidget(lblViewEmpId);

    Frame5 = new QGroupBox(QStringLiteral("View"), fraViewSched);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    optText = new QRadioButton(QStringLiteral(" Text"), Frame5);
    optText->setObjectName(QStringLiteral("optText"));
    optGraphical = new QRadioButton(QStringLiteral(" Graphical"), Frame5);
    optGraphical->setObjectName(QStringLiteral("optGraphical"));
    chkHour = new QCheckBox(QStringLiteral(" 24 hour standard"), Frame5);
    chkHour->setObjectName(QStringLiteral("chkHour"));
    auto* viewLay = new QGridLayout(Frame5);
    viewLay->addWidget(optText, 0, 0);
    viewLay->addWidget(optGraphical, 1, 0);
    viewLay->addWidget(chkHour, 0, 1);

    fraSchedule = new QGroupBox(QStringLiteral("Schedule"), fraViewSched);
    fraSchedule->setObjectName(QStringLiteral("fraSchedule"));
    Frame3 = new QGroupBox(QStringLiteral("Day"), fraSchedule);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    lstDate1 = rowList(Frame3, QStringLiteral("lstDate1"));
    lstDays = rowList(Frame3, QStringLiteral("lstDays"));
    fraHours = new QGroupBox(QStringLiteral("Hours"), fraSchedule);
    fraHours->setObjectName(QStringLiteral("fraHours"));
    lblFirst = new QLabel(QStringLiteral("First Shift"), fraHours);
    lblFirst->setObjectName(QStringLiteral("lblFirst"));
    lblSecond = new QLabel(QStringLiteral("Second Shift"), fraHours);
    lblSecond->setObjectName(QStringLiteral("lblSecond"));
    lstHours1 = rowList(fraHours, QStringLiteral("lstHours1"));
    lstHours2 = rowList(fraHours, QStringLiteral("lstHours2"));

    picBack = new QWidget(fraHours);
    picBack->setObjectName(QStringLiteral("picBack"));
    picSchedule = new SchedulePicture(picBack);
    for (int i = 0; i < 25; ++i) {
        auto* l = new QLabel(hourCaption(i), picBack);
        l->setObjectName(QStringLiteral("lblHour%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        lblHour[size_t(i)] = l;
    }
    // The labels come first because the ruler takes them in its constructor; they then become its
    // children, as place() positions them in the ruler's coordinates.
    hourRuler = new HourRuler(lblHour, picSchedule, picBack);
    for (QLabel* l : lblHour)
        l->setParent(hourRuler);

    cmdPrevious = new QPushButton(QStringLiteral("<< &Previous Week"), fraViewSched);
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    cmdNext = new QPushButton(QStringLiteral("&Next Week >>"), fraViewSched);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdExit = new QPushButton(QStringLiteral("&Close"), fraViewSched);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));

    // Rows of the day lists, the shift lists and the grid line up: one height for every row
    // and one for the headings above them.
    m_rowHeight = lstDays->fontMetrics().height() + 6;
    const int headingHeight = lblFirst->fontMetrics().height() + 4;
    const int listHeight = 7 * m_rowHeight + 2 * lstDays->frameWidth();
    for (QListWidget* l : {lstDate1, lstDays, lstHours1, lstHours2})
        l->setFixedHeight(listHeight);
    // Each list as wide as its widest text, so the viewer keeps to its designed size.
    const QFontMetrics fm = lstDays->fontMetrics();
    const int slack = 2 * lstDays->frameWidth() + 12;
    lstDate1->setFixedWidth(qMax(
        twipsToPixels(1200),
        fm.horizontalAdvance(DateFormat::shortDate(DateTime::fromDate(2026, 12, 28))) + slack));
    lstDays->setFixedWidth(
        qMax(twipsToPixels(1200), fm.horizontalAdvance(QStringLiteral("Wednesday")) + slack));
    // Both time formats are measured, since chkHour can change the text later without resizing the
    // lists.
    const int hoursWidth = qMax(fm.horizontalAdvance(QStringLiteral("08:00 a - 08:00 p")),
                                fm.horizontalAdvance(QStringLiteral("  00:00 -   00:00"))) +
                           slack;
    lstHours1->setFixedWidth(hoursWidth);
    lstHours2->setFixedWidth(hoursWidth);
    lblFirst->setFixedHeight(headingHeight);
    lblSecond->setFixedHeight(headingHeight);
    hourRuler->setFixedHeight(headingHeight);
    // 215 twips an hour, or wider where the hour numbers would not fit between the lines.
    const int hourStep = qMax(twipsToPixels(kGridWidthTwips) / 24,
                              lblFirst->fontMetrics().horizontalAdvance(QStringLiteral("10")) + 6);
    picSchedule->setFixedSize(24 * hourStep + 1, 7 * m_rowHeight + 1);

    auto* dayLay = new QGridLayout(Frame3);
    // An empty cell as high as the shift headings, so the day lists start level with the shift
    // lists.
    dayLay->addItem(new QSpacerItem(0, headingHeight, QSizePolicy::Minimum, QSizePolicy::Fixed), 0,
                    0);
    dayLay->addWidget(lstDate1, 1, 0);
    dayLay->addWidget(lstDays, 1, 1);

    auto* hoursLay = new QGridLayout(fraHours);
    hoursLay->addWidget(lblFirst, 0, 0);
    hoursLay->addWidget(lblSecond, 0, 1);
    hoursLay->addWidget(lstHours1, 1, 0);
    hoursLay->addWidget(lstHours2, 1, 1);
    // Shares the cells of the shift headings and lists; this works because applyView never shows
    // both at once.
    hoursLay->addWidget(picBack, 0, 0, 2, 2);
    auto* backLay = new QVBoxLayout(picBack);
    // Room for the half of the first and last hour number that stands beyond the grid.
    const int half = lblFirst->fontMetrics().horizontalAdvance(QStringLiteral("12")) / 2 + 2;
    backLay->setContentsMargins(0, 0, 0, 0);
    backLay->setSpacing(hoursLay->verticalSpacing() < 0 ? 6 : hoursLay->verticalSpacing());
    backLay->addWidget(hourRuler);
    // The grid's top meets the first list row, below the list's own border.
    backLay->addSpacing(lstDays->frameWidth());
    auto* gridRow = new QHBoxLayout;
    gridRow->addSpacing(half);
    gridRow->addWidget(picSchedule, 0, Qt::AlignLeft | Qt::AlignTop);
    gridRow->addSpacing(half);
    gridRow->addStretch();
    backLay->addLayout(gridRow);
    backLay->addStretch();
    picBack->hide();

    auto* schedLay = new QHBoxLayout(fraSchedule);
    schedLay->addWidget(Frame3);
    schedLay->addWidget(fraHours, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(Frame1, 1);
    top->addWidget(Frame5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdExit);
    buttons->addStretch();
    buttons->addWidget(cmdPrevious);
    buttons->addWidget(cmdNext);
    auto* frameLay = new QVBoxLayout(fraViewSched);
    frameLay->addLayout(top);
    frameLay->addWidget(fraSchedule);
    frameLay->addLayout(buttons);

    // The frame stays centred in the viewer.
    Frame1->setMinimumWidth(twipsToPixels(2600));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(twipsToPixels(45), twipsToPixels(45), twipsToPixels(45),
                            twipsToPixels(45));
    lay->addWidget(fraViewSched, 0, Qt::AlignCenter);
    // The dialog follows its layout's size hint, so changed minimum widths in applyView resize it
    // and the user cannot.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // Loading.
    sDays = SetDays();
    FillListFromArray(sDays, lstDays);
    dShownWeek = currentTime();
    sTimeFormat = kFormatAmPm;

    // Switching views toggles both buttons; the test for on lets only the newly chosen one reload.
    connect(optText, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            applyView();
            ShowWeek();
        }
    });
    connect(optGraphical, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            applyView();
            ShowWeek();
        }
    });
    connect(chkHour, &QCheckBox::toggled, this, [this](bool on) {
        sTimeFormat = on ? kFormat24 : kFormatAmPm;
        ShowWeek();
    });
    connect(cmdNext, &QPushButton::clicked, this, [this] {
        dShownWeek = dShownWeek.addDays(7);
        ShowWeek();
    });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] {
        dShownWeek = dShownWeek.addDays(-7);
        ShowWeek();
    });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);

    // Keyboard moves in one list carry the others along too.
    for (QListWidget* l : {lstDays, lstDate1, lstHours1, lstHours2}) {
        l->viewport()->installEventFilter(this);
        connect(l, &QListWidget::currentRowChanged, this, [this, l] {
            QList<QListWidget*> others;
            for (QListWidget* o : {lstDays, lstDate1, lstHours1, lstHours2})
                if (o != l)
                    others << o;
            SyncLists(l, others[0], others[1], others[2]);
        });
    }

    // Done last, when the connections exist: the toggled handler builds the first text view.
    // dbMain is still null here, so the hours stay blank until showEvent loads them.
    optText->setChecked(true);
}

void frmViewSchedule::showEvent(QShowEvent* e)
{
    // Every showing starts at the current week in the text view.
    dShownWeek = currentTime();
    // Checking a button that is already checked emits no toggled signal, so the text view is
    // refreshed by hand here; in the other branch the handler does it.
    if (optText->isChecked()) {
        applyView();
        ShowWeek();
    } else {
        optText->setChecked(true);
    }
    QDialog::showEvent(e);
    adjustSize();
    placeCentred(this, parentWidget());
}

void frmViewSchedule::applyView()
{
    const bool graph = optGraphical->isChecked();
    const ViewWidths& w = graph ? kGraphWidths : kTextWidths;
    setMinimumWidth(twipsToPixels(w.viewer));
    fraViewSched->setMinimumWidth(twipsToPixels(w.frame));
    fraSchedule->setMinimumWidth(twipsToPixels(w.schedule));
    fraHours->setMinimumWidth(twipsToPixels(w.hours));
    for (QWidget* t :
         std::initializer_list<QWidget*>{lstHours1, lstHours2, lblFirst, lblSecond, chkHour})
        t->setVisible(!graph);
    picBack->setVisible(graph);
    for (QLabel* l : lblHour)
        l->setVisible(graph);
    adjustSize();
    // The graphical view is wider: it grows on both sides, staying over the station and on
    // the screen.
    if (isVisible())
        placeCentred(this, parentWidget());
}

void frmViewSchedule::ShowWeek()
{
    lstDays->clearSelection();
    // Row -1 removes the selection left from the last week; the change handler passes it on to the
    // other lists before they are refilled.
    lstDays->setCurrentRow(-1);
    FillDates();
    if (optGraphical->isChecked())
        FillGraph();
    else
        FillHours();
}

void frmViewSchedule::fillRows(QListWidget* list, const QStringList& rows)
{
    list->clear();
    FillListFromArray(rows, list);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(QSize(0, m_rowHeight));
}

void frmViewSchedule::FillDates()
{
    fillRows(lstDate1, SetDates(dShownWeek));
    // lstDays is filled directly in the constructor rather than by fillRows, so its rows get their
    // common height here.
    for (int i = 0; i < lstDays->count(); ++i)
        lstDays->item(i)->setSizeHint(QSize(0, m_rowHeight));
}

void frmViewSchedule::FillHours()
{
    const QString id = lblViewEmpId->text();
    if (!dbMain) {
        // Seven empty rows instead of none, so each day keeps a row to select alongside the other
        // lists.
        fillRows(lstHours1, QStringList(7, QString()));
        fillRows(lstHours2, QStringList(7, QString()));
        return;
    }
    fillRows(lstHours1, SetHours(*dbMain, id, dShownWeek, 1, sTimeFormat));
    fillRows(lstHours2, SetHours(*dbMain, id, dShownWeek, 2, sTimeFormat));
}

void frmViewSchedule::FillGraph()
{
    picSchedule->Cls();
    picSchedule->draw(dbMain ? SetMatrix(*dbMain, lblViewEmpId->text(), dShownWeek)
                             : ScheduleMatrix{});
}

void frmViewSchedule::SyncLists(QListWidget* l1, QListWidget* l2, QListWidget* l3, QListWidget* l4)
{
    // Setting a row in another list fires its own change handler, which calls back in here; the
    // flag ends that at once. A row of -1 clears the others as well.
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = l1->currentRow();
    for (QListWidget* l : {l2, l3, l4})
        l->setCurrentRow(row);
    m_syncing = false;
}

QListWidget* frmViewSchedule::listOfViewport(QObject* viewport) const
{
    for (QListWidget* l : {lstDays, lstDate1, lstHours1, lstHours2})
        if (l->viewport() == viewport)
            return l;
    return nullptr;
}

bool frmViewSchedule::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove) {
        if (QListWidget* l = listOfViewport(watched)) {
            // The row under the mouse is selected in all four lists, as one table.
            const int row = l->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint()).row();
            // indexAt gives row -1 where there is no item, and then the old selection stays. The
            // second test avoids setting a row again for each pixel of movement.
            if (row >= 0 && row != l->currentRow())
                l->setCurrentRow(row); // its change handler brings the others along
        }
    }
    return QDialog::eventFilter(watched, e);
}
