/*
 * Lets the user pick a day from a month grid and returns it as short date text. The widgets hold
 * the state: the shown year and month are read back from their labels and the day from the clicked
 * button's caption. Arrow clicks and showMonthOf both go through setShown, which writes the labels
 * and then refills the grid. sPickDate runs the dialog modally, unless a PickDateScript is active,
 * in which case the script answers and no window is created.
 */
#include "frmCalendar.h"

#include "DateTime.h"
#include "Placement.h"
#include "RecordsText.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace CalendarMonth {

bool isLeapYear(int year)
{
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return isLeapYear(year) ? 29 : 28;
    // A month outside 1..12 also ends here and gets 31 days.
    default:
        return 31;
    }
}

int firstWeekday(int year, int month)
{
    return DateTime::fromDate(year, month, 1).dayOfWeek();
}

QStringList gridCaptions(int year, int month)
{
    QStringList out;
    for (int i = 0; i < 42; ++i)
        out << QString();
    const int w = firstWeekday(year, month);
    // With w = 4 (Wednesday) day 1 lands at index 3, the fourth column. The highest index possible
    // is 7 + 31 - 2 = 36, so 42 cells hold any month.
    for (int d = 1; d <= daysInMonth(year, month); ++d)
        out[w + d - 2] = QString::number(d);
    return out;
}

} // namespace CalendarMonth

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    upButton = new QToolButton(this);
    upButton->setArrowType(Qt::UpArrow);
    upButton->setObjectName(QStringLiteral("up"));
    downButton = new QToolButton(this);
    downButton->setArrowType(Qt::DownArrow);
    downButton->setObjectName(QStringLiteral("down"));
    for (QToolButton* b : {upButton, downButton}) {
        b->setFixedSize(18, 11);
        // Holding an arrow down repeats its clicked signal, and each repeat is passed on as one
        // more SpinUp or SpinDown.
        b->setAutoRepeat(true);
        l->addWidget(b);
    }
    connect(upButton, &QToolButton::clicked, this, &SpinButton::SpinUp);
    connect(downButton, &QToolButton::clicked, this, &SpinButton::SpinDown);
}

namespace {
QLabel* borderedLabel(QWidget* parent, const QString& name, int minWidth)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(minWidth);
    return l;
}
} // namespace

frmCalendar::frmCalendar(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Calendar"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Year:"), this));
    lblYear = borderedLabel(this, QStringLiteral("lblYear"), 50);
    top->addWidget(lblYear);
    SpinButton1 = new SpinButton(this);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    top->addWidget(SpinButton1);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Month:"), this));
    lblMonth = borderedLabel(this, QStringLiteral("lblMonth"), 90);
    top->addWidget(lblMonth);
    SpinButton2 = new SpinButton(this);
    SpinButton2->setObjectName(QStringLiteral("SpinButton2"));
    top->addWidget(SpinButton2);
    outer->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    const char* heads[] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int c = 0; c < 7; ++c) {
        auto* h = new QLabel(QString::fromLatin1(heads[c]), this);
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, 0, c);
    }
    for (int k = 1; k <= 42; ++k) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Command1(%1)").arg(k));
        b->setFixedSize(30, 26);
        // A focused auto-default button would take the Enter key from OK, the dialog's default
        // button.
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("background-color: white;"));
        grid->addWidget(b, 1 + (k - 1) / 7, (k - 1) % 7);
        Command1[k] = b;
        // k is captured by value, so each button keeps its own number after the loop has moved on.
        connect(b, &QPushButton::clicked, this, [this, k] { dayClicked(k); });
    }
    outer->addLayout(grid);

    auto* sel = new QHBoxLayout;
    auto* selBox = new QVBoxLayout;
    auto* selCaption = new QLabel(QStringLiteral("Date Selected"), this);
    selCaption->setAlignment(Qt::AlignCenter);
    selBox->addWidget(selCaption);
    lblDateSelected = borderedLabel(this, QStringLiteral("lblDateSelected"), 110);
    selBox->addWidget(lblDateSelected);
    sel->addLayout(selBox);
    sel->addStretch();
    auto* buttons = new QVBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    sel->addLayout(buttons);
    outer->addLayout(sel);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(SpinButton1, &SpinButton::SpinUp, this,
            [this] { setShown(shownYear() + 1, shownMonth()); });
    connect(SpinButton1, &SpinButton::SpinDown, this,
            [this] { setShown(shownYear() - 1, shownMonth()); });
    // The month wraps within the shown year: the year has its own arrows.
    connect(SpinButton2, &SpinButton::SpinUp, this,
            [this] { setShown(shownYear(), shownMonth() % 12 + 1); });
    // January gives (1 + 10) % 12 + 1 = 12 and March gives 13 % 12 + 1 = 2. Adding 10 instead of
    // subtracting 2 keeps the remainder from going negative.
    connect(SpinButton2, &SpinButton::SpinDown, this,
            [this] { setShown(shownYear(), (shownMonth() + 10) % 12 + 1); });
    // OK takes the label as it stands, so with no day clicked the dialog is accepted with an empty
    // result.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        m_result = lblDateSelected->text();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_result.clear();
        reject();
    });

    // Gives the labels a valid month from the start, since shownYear and shownMonth read them
    // back; sPickDate then moves on to its own initial date.
    showMonthOf(DateTime::fromQDate(QDate::currentDate()));
}

void frmCalendar::showMonthOf(const DateTime& d)
{
    // Only this call drops an earlier pick along with the month change; the arrows use setShown
    // directly, so a picked date stays while the user browses.
    lblDateSelected->clear();
    setShown(d.year(), d.month());
}

void frmCalendar::setShown(int year, int month)
{
    // Years the calendar can form a date in; the arrows stop at the ends.
    year = qBound(1900, year, 9999);
    // Both labels must be written before FillGrid, which reads the year and month from them.
    lblYear->setText(QString::number(year));
    lblMonth->setText(DateFormat::monthName(month));
    FillGrid();
}

int frmCalendar::shownYear() const
{
    return lblYear->text().toInt();
}

int frmCalendar::shownMonth() const
{
    // Finds the number by comparing names, which works because setShown writes the label from the
    // same monthName. A label that matches no month counts as January.
    for (int m = 1; m <= 12; ++m)
        if (DateFormat::monthName(m) == lblMonth->text())
            return m;
    return 1;
}

void frmCalendar::FillGrid()
{
    const QStringList captions = CalendarMonth::gridCaptions(shownYear(), shownMonth());
    for (int k = 1; k <= 42; ++k) {
        Command1[k]->setText(captions.at(k - 1));
        // Blank cells stay enabled as well, because a click on one has a meaning: dayClicked
        // clears the selection.
        Command1[k]->setEnabled(true);
    }
}

void frmCalendar::dayClicked(int k)
{
    const QString caption = Command1[k]->text();
    if (caption.isEmpty()) {
        lblDateSelected->clear();
        return;
    }
    // The date is put together from what is shown at the moment of the click, so later use of the
    // arrows does not alter it.
    lblDateSelected->setText(
        RecordsText::shortDate(DateTime::fromDate(shownYear(), shownMonth(), caption.toInt())));
}

namespace {
PickDateScript* g_pickScript = nullptr;
}

// Scripts can nest: each remembers the one active before it and becomes the active one itself.
PickDateScript::PickDateScript() : m_previous(g_pickScript)
{
    g_pickScript = this;
}

PickDateScript::~PickDateScript()
{
    // Restoring the previous script is right only if scripts are destroyed in the reverse order of
    // their creation, as local objects are.
    g_pickScript = m_previous;
}

PickDateScript* PickDateScript::active()
{
    return g_pickScript;
}

QString PickDateScript::next()
{
    // The test comes first because dequeue must not be called on an empty queue.
    return m_answers.isEmpty() ? QString() : m_answers.dequeue();
}

QString sPickDate(const DateTime& initial, QWidget* owner)
{
    // The script is asked before the dialog is built, and the initial date is recorded even when
    // no answer is queued.
    if (PickDateScript* s = PickDateScript::active()) {
        s->askedSeconds << initial.seconds();
        return s->next();
    }
    frmCalendar dlg(owner);
    dlg.showMonthOf(initial);
    dlg.adjustSize();
    placeCentred(&dlg, owner);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.sResult();
}
