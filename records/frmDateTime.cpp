/*
 * Runs the dialog that adds clock records for several employees and days at once, or edits a
 * single record. The employees in lstNameAdded, the type and the day count decide what is written,
 * and UpdateEnabling derives from them which controls can be used. On OK, bValidate asks about
 * times in a repeated hour, leaves the answers in m_offsets and checks the input; WriteEntries
 * then builds the rows through TimeEntry and stores them one by one. m_offsets is shared by these
 * steps, so validation has to come before writing.
 */
#include "frmDateTime.h"
#include "Audit.h"
#include "TypedInput.h"

#include "Clock.h"
#include "ConfigTime.h"
#include "CountingBar.h"
#include "Database.h"
#include "GuardedWrites.h"
#include "Placement.h"
#include "RecordsText.h"
#include "VMessage.h"
#include "frmCalendar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The busy pointer while rows are written, restored however writing ends.
class BusyPointer
{
public:
    // Override cursors form a stack in Qt, so this push needs exactly one matching pop in the
    // destructor.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the stack a second time and take away a cursor set elsewhere.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Push buttons in a dialog are auto-default in Qt, so one with the focus would take the Enter key.
// Turning that off leaves Enter to the default button, cmdOK.
QPushButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* box(QWidget* parent, const QString& name)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    return b;
}

// Draws "name<tabs>ID" items with the ID at the right edge of the list, so that people of the
// same name can be told apart without scrolling sideways.
class NameAndIdDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style draws the background, the selection and the name; the ID is then painted over the
    // same text area, aligned to the right.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        const QString id = frmDateTime::employeeId(text);
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Only the part before the first tab goes to the style, or the tabs and the ID would be
        // drawn beside the name.
        opt.text = text.section(QLatin1Char('\t'), 0, 0);
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        painter->save();
        // The ID is painted by hand, so it has to follow the selection colour itself to stay
        // readable on a selected row.
        painter->setPen(opt.palette.color(
            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(r.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, id);
        painter->restore();
    }
    // The height comes from the base class; the width is measured anew for the name, a four-space
    // gap and the ID, plus 12 pixels of margin, because the item's own text holds tabs that are
    // not drawn.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data().toString();
        const QFontMetrics fm(option.font);
        s.setWidth(fm.horizontalAdvance(text.section(QLatin1Char('\t'), 0, 0) +
                                        QStringLiteral("    ") + frmDateTime::employeeId(text)) +
                   12);
        return s;
    }
};

} // namespace

// Builds the controls, fills them, and only then connects the signals, so the handlers below do
// not run on a half-built window. In Edit mode no field or employee is filled in here: the entry's
// values, its employee in lstNameAdded and nEntryId have to be supplied before OK, since rowsFor
// gives no row for an empty list.
frmDateTime::frmDateTime(Database& db, QWidget* parent, Mode mode, bool twentyFourHour)
    : QDialog(parent), m_db(db), m_mode(mode)
{
    setWindowTitle(QStringLiteral("Time In / Time Out"));
    auto* outer = new QVBoxLayout(this);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("All Employees"), this));
    lstName = new QListWidget(this);
    lstName->setObjectName(QStringLiteral("lstName"));
    // setItemDelegate does not take ownership, so the list is made the delegate's parent to have
    // it deleted along with the list.
    lstName->setItemDelegate(new NameAndIdDelegate(lstName));
    left->addWidget(lstName);
    lists->addLayout(left);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    cmdAddOne = button(this, QStringLiteral(">"), QStringLiteral("cmdAddOne"));
    cmdAddAll = button(this, QStringLiteral(">>"), QStringLiteral("cmdAddAll"));
    cmdRemoveOne = button(this, QStringLiteral("<"), QStringLiteral("cmdRemoveOne"));
    cmdRemoveAll = button(this, QStringLiteral("<<"), QStringLiteral("cmdRemoveAll"));
    for (QPushButton* b : {cmdAddOne, cmdAddAll, cmdRemoveOne, cmdRemoveAll}) {
        b->setFixedWidth(40);
        moves->addWidget(b);
    }
    moves->addStretch();
    lists->addLayout(moves);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Employee(s) to Add Entry For"), this));
    lstNameAdded = new QListWidget(this);
    lstNameAdded->setObjectName(QStringLiteral("lstNameAdded"));
    lstNameAdded->setItemDelegate(new NameAndIdDelegate(lstNameAdded));
    right->addWidget(lstNameAdded);
    lists->addLayout(right);
    outer->addLayout(lists);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Type:"), this));
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    typeRow->addWidget(cboType);
    typeRow->addStretch();
    outer->addLayout(typeRow);

    auto* work = new QGroupBox(this);
    auto* wg = new QGridLayout(work);
    wg->addWidget(new QLabel(QStringLiteral("Date In"), work), 0, 0);
    txtDateIn = box(work, QStringLiteral("txtDateIn"));
    wg->addWidget(txtDateIn, 1, 0);
    cmdInCalendar = button(work, QStringLiteral("Calendar>>"), QStringLiteral("cmdInCalendar"));
    wg->addWidget(cmdInCalendar, 1, 1);
    wg->addWidget(new QLabel(QStringLiteral("Time In"), work), 0, 2);
    mskTimeIn = box(work, QStringLiteral("mskTimeIn"));
    wg->addWidget(mskTimeIn, 1, 2);
    wg->addWidget(new QLabel(QStringLiteral("Date Out"), work), 2, 0);
    txtDateOut = box(work, QStringLiteral("txtDateOut"));
    wg->addWidget(txtDateOut, 3, 0);
    cmdOutCalendar = button(work, QStringLiteral("Calendar>>"), QStringLiteral("cmdOutCalendar"));
    wg->addWidget(cmdOutCalendar, 3, 1);
    wg->addWidget(new QLabel(QStringLiteral("Time Out"), work), 2, 2);
    mskTimeOut = box(work, QStringLiteral("mskTimeOut"));
    wg->addWidget(mskTimeOut, 3, 2);

    auto* absence = new QGroupBox(this);
    auto* ag = new QGridLayout(absence);
    ag->addWidget(new QLabel(QStringLiteral("Date:"), absence), 0, 0);
    txtDate = box(absence, QStringLiteral("txtDate"));
    ag->addWidget(txtDate, 0, 1);
    cmdDateCalendar =
        button(absence, QStringLiteral("Calendar>>"), QStringLiteral("cmdDateCalendar"));
    ag->addWidget(cmdDateCalendar, 0, 2);
    ag->addWidget(new QLabel(QStringLiteral("Hours Missed:"), absence), 1, 0);
    txtHoursMissed = box(absence, QStringLiteral("txtHoursMissed"));
    ag->addWidget(txtHoursMissed, 1, 1);
    chkPaid = new QCheckBox(QStringLiteral("Paid"), absence);
    chkPaid->setObjectName(QStringLiteral("chkPaid"));
    ag->addWidget(chkPaid, 2, 1);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(work);
    entryRow->addWidget(absence);
    outer->addLayout(entryRow);

    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel(QStringLiteral("Create Same Entry for the Next:"), this));
    txtDays = box(this, QStringLiteral("txtDays"));
    // Read-only because the number comes from vsbNoOfDays, which keeps it within 0..kMaxDays.
    txtDays->setReadOnly(true);
    txtDays->setFixedWidth(40);
    daysRow->addWidget(txtDays);
    vsbNoOfDays = new QScrollBar(Qt::Vertical, this);
    vsbNoOfDays->setObjectName(QStringLiteral("vsbNoOfDays"));
    vsbNoOfDays->setRange(0, kMaxDays);
    makeCountingBar(vsbNoOfDays);
    vsbNoOfDays->setFixedHeight(34);
    daysRow->addWidget(vsbNoOfDays);
    daysRow->addWidget(new QLabel(QStringLiteral("Days."), this));
    daysRow->addSpacing(20);
    daysRow->addWidget(new QLabel(QStringLiteral("Total Entries:"), this));
    txtTotalEntries = box(this, QStringLiteral("txtTotalEntries"));
    txtTotalEntries->setReadOnly(true);
    txtTotalEntries->setFixedWidth(40);
    daysRow->addWidget(txtTotalEntries);
    daysRow->addStretch();
    outer->addLayout(daysRow);

    auto* reasonRow = new QHBoxLayout;
    reasonRow->addWidget(new QLabel(QStringLiteral("Reason"), this));
    txtReason = box(this, QStringLiteral("txtReason"));
    txtReason->setMaxLength(255);
    txtReason->setPlaceholderText(QStringLiteral("(optional)"));
    reasonRow->addWidget(txtReason);
    outer->addLayout(reasonRow);

    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = button(this, QStringLiteral("&Cancel"), QStringLiteral("cmdCancel"));
    okRow->addWidget(cmdOK);
    okRow->addWidget(cmdCancel);
    outer->addLayout(okRow);

    // Opening.
    const bool h24 = twentyFourHour;
    if (m_mode == Mode::Add) {
        // The clock is read once, so the dates and times filled in belong to the same moment even
        // around midnight.
        const DateTime now = currentTime();
        const QString today = RecordsText::shortDate(now);
        txtDateIn->setText(today);
        txtDateOut->setText(today);
        txtDate->setText(today);
        // The masks go on before the times, so that the text set below is fitted to the right
        // format.
        setTimeMasks(h24);
        const QString t = RecordsText::formatTime(now, h24);
        mskTimeIn->setText(t);
        mskTimeOut->setText(t);
        if (auto users = m_db.openSet(QStringLiteral("SELECT UserId, Name FROM UserInfo"))) {
            for (int i = 0; i < users->count(); ++i)
                lstName->addItem(
                    employeeItem(users->value(i, QStringLiteral("Name")).toString(),
                                 users->value(i, QStringLiteral("UserId")).toString()));
        }
    } else {
        setTimeMasks(h24);
        lstName->setEnabled(false);
        lstNameAdded->setEnabled(false);
    }
    // The position in this list is used as the type code (see nType), so the order of the texts
    // must stay that of HoursWorked.Type.
    cboType->addItems(RecordsText::entryTypes());
    cboType->setCurrentIndex(0);
    txtDays->setText(QStringLiteral("0"));
    txtTotalEntries->setText(QStringLiteral("1"));

    // The widths are measured from sample texts in the current font, with 16 pixels added for the
    // frame and margins.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000")) + 16;
    for (QLineEdit* b : {txtDateIn, txtDateOut, txtDate})
        b->setMinimumWidth(dateWidth);
    for (QLineEdit* b : {mskTimeIn, mskTimeOut, txtHoursMissed})
        b->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00 PM")) + 16);
    for (QLineEdit* b : {txtDateIn, txtDateOut, txtDate, txtHoursMissed, mskTimeIn, mskTimeOut})
        b->installEventFilter(this);

    connect(cmdAddOne, &QPushButton::clicked, this,
            [this] { moveSelected(lstName, lstNameAdded); });
    connect(lstName, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(lstName, lstNameAdded); });
    connect(cmdRemoveOne, &QPushButton::clicked, this,
            [this] { moveSelected(lstNameAdded, lstName); });
    connect(lstNameAdded, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(lstNameAdded, lstName); });
    connect(cmdAddAll, &QPushButton::clicked, this, [this] { moveAll(lstName, lstNameAdded); });
    connect(cmdRemoveAll, &QPushButton::clicked, this, [this] { moveAll(lstNameAdded, lstName); });
    connect(lstName, &QListWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
    connect(lstNameAdded, &QListWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
    connect(cboType, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    // The total includes the first day and is counted per employee: 4 more days show 5, and with
    // three employees 15 rows are written.
    connect(vsbNoOfDays, &QScrollBar::valueChanged, this, [this](int n) {
        txtDays->setText(QString::number(n));
        txtTotalEntries->setText(QString::number(n + 1));
    });
    connect(cmdInCalendar, &QPushButton::clicked, this, [this] { pickInto(txtDateIn); });
    connect(cmdOutCalendar, &QPushButton::clicked, this, [this] { pickInto(txtDateOut); });
    connect(cmdDateCalendar, &QPushButton::clicked, this, [this] { pickInto(txtDate); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { OK(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    UpdateEnabling();
}

// NameAndIdDelegate reads the part before the first tab and employeeId the part after the last, so
// the number of tabs is free but at least one must stand between them.
QString frmDateTime::employeeItem(const QString& name, const QString& userId)
{
    return name + QStringLiteral("\t\t\t\t") + userId;
}

// Text without a tab comes back whole.
QString frmDateTime::employeeId(const QString& item)
{
    // The ID is whatever follows the tabs; a name never holds a tab.
    return item.section(QLatin1Char('\t'), -1);
}

// An empty combo box has index -1, which is taken as 0, work.
int frmDateTime::nType() const
{
    return qMax(0, cboType->currentIndex());
}

// An edit stands for one day whatever the bar says, so WriteEntries does not go over the same
// record again for later days.
int frmDateTime::nDays() const
{
    return m_mode == Mode::Edit ? 0 : vsbNoOfDays->value();
}

// Changing an input mask can alter the text in the box, so the text is saved and put back through
// the new mask.
void frmDateTime::setTimeMasks(bool twentyFourHour)
{
    for (QLineEdit* b : {mskTimeIn, mskTimeOut}) {
        const QString text = b->text();
        // In the 12-hour mask, 9 asks for a digit, > turns what follows to upper case, A asks for
        // a letter and M is fixed text: typing "0830p" gives "08:30 PM".
        b->setInputMask(twentyFourHour ? QStringLiteral("99:99") : QStringLiteral("99:99 >AM"));
        b->setText(text);
    }
}

// Works out every state afresh from the mode, the lists and the type, so it can be called at any
// time and in any order. It must run after each change to one of these.
void frmDateTime::UpdateEnabling()
{
    const bool add = m_mode == Mode::Add;
    cmdAddAll->setEnabled(add && lstName->count() > 0);
    cmdAddOne->setEnabled(add && !lstName->selectedItems().isEmpty());
    cmdRemoveOne->setEnabled(add && !lstNameAdded->selectedItems().isEmpty());
    cmdRemoveAll->setEnabled(add && lstNameAdded->count() > 0);

    // Until an employee has been added, the entry fields stay disabled.
    const bool any = lstNameAdded->count() > 0;
    const bool work = nType() == 0;
    cboType->setEnabled(any);
    // An edit changes exactly the one entry: its day count stays 0.
    vsbNoOfDays->setEnabled(any && add);
    txtDays->setEnabled(any && add);
    txtTotalEntries->setEnabled(any && add);
    // The element type is spelled out because the list mixes line edits and buttons, from which no
    // common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{txtDateIn, mskTimeIn, txtDateOut, mskTimeOut,
                                                      cmdInCalendar, cmdOutCalendar})
        w->setEnabled(any && work);
    // The opposite condition on the type means that the work fields and the absence fields are not
    // enabled together.
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtDate, txtHoursMissed, chkPaid, cmdDateCalendar})
        w->setEnabled(any && !work);
}

// Moves one item by its text. Only Add mode may change who the entry is for.
void frmDateTime::moveSelected(QListWidget* from, QListWidget* to)
{
    if (m_mode != Mode::Add)
        return;
    QListWidgetItem* item = from->currentItem();
    // The current item can be unselected, as after the clearSelection below, so a second click
    // does not move a row that the user has not chosen.
    if (!item || !item->isSelected())
        return;
    // takeItem hands the item over to the caller, so the old one is deleted here once its text has
    // gone into a new item.
    to->addItem(from->takeItem(from->row(item))->text());
    delete item;
    from->clearSelection();
    // Adding an employee can enable the entry fields, and typeChanged then puts the focus into the
    // first one.
    if (to == lstNameAdded)
        typeChanged();
    UpdateEnabling();
}

void frmDateTime::moveAll(QListWidget* from, QListWidget* to)
{
    if (m_mode != Mode::Add)
        return;
    // Taking row 0 each time keeps the order of the names while the list shrinks.
    while (from->count() > 0) {
        QListWidgetItem* item = from->takeItem(0);
        to->addItem(item->text());
        delete item;
    }
    if (to == lstNameAdded)
        typeChanged();
    UpdateEnabling();
}

// Enabling comes first, because a disabled box cannot take the focus. The focus is moved only once
// the window is visible, so setting the type before it opens does not disturb where it starts.
void frmDateTime::typeChanged()
{
    UpdateEnabling();
    if (isVisible())
        (nType() == 0 ? txtDateIn : txtDate)->setFocus();
}

void frmDateTime::pickInto(QLineEdit* target)
{
    // The calendar opens at the date already typed, or at today's if the text does not parse.
    const auto current = parseTypedDate(target->text());
    const QString picked = sPickDate(current ? *current : currentTime(), this);
    // A cancelled calendar gives empty text, which is not a date, so the box keeps what it held.
    if (parseTypedDate(picked))
        target->setText(picked);
}

void frmDateTime::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can be shown more than once; it is centred the first time only, so a place the user
    // moved it to is kept.
    if (!m_centred) {
        // Centred over the editor that opened it.
        m_centred = true;
        placeCentred(this, parentWidget());
    }
    UpdateEnabling();
}

bool frmDateTime::eventFilter(QObject* watched, QEvent* e)
{
    // Selects the whole text when a box gets the focus, so that typing replaces it. The zero timer
    // waits until the current event is done, since a mouse click sets the cursor after the focus
    // arrives and would drop the selection. With the box as context, the call is dropped if the
    // box is deleted first.
    if (e->type() == QEvent::FocusIn) {
        if (auto* b = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, b, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, e);
}

// Copies the boxes of both groups as typed, without parsing; the type decides later which of them
// are read. Each call reads the window afresh, so callers see what is in the boxes at that moment.
TimeEntry::Input frmDateTime::input() const
{
    TimeEntry::Input in;
    in.type = nType();
    in.dateIn = txtDateIn->text();
    in.timeIn = mskTimeIn->text();
    in.dateOut = txtDateOut->text();
    in.timeOut = mskTimeOut->text();
    in.date = txtDate->text();
    in.hoursMissed = txtHoursMissed->text();
    in.paid = chkPaid->isChecked();
    return in;
}

// Gives null for a fault tied to no box, and the caller then leaves the focus where it is.
QLineEdit* frmDateTime::fieldBox(TimeEntry::Field f) const
{
    switch (f) {
    case TimeEntry::Field::DateIn:
        return txtDateIn;
    case TimeEntry::Field::TimeIn:
        return mskTimeIn;
    case TimeEntry::Field::DateOut:
        return txtDateOut;
    case TimeEntry::Field::TimeOut:
        return mskTimeOut;
    case TimeEntry::Field::Date:
        return txtDate;
    case TimeEntry::Field::HoursMissed:
        return txtHoursMissed;
    default:
        return nullptr;
    }
}

// Returns false only when the question was left without a Yes or No, which stops the OK. True with
// offset unset means there was nothing to choose.
bool frmDateTime::askReading(const char* field, const std::optional<DateTime>& t,
                             std::optional<qint32>& offset)
{
    // An answer to an earlier question must not carry over to a time that has since been changed.
    offset.reset();
    const QVector<qint32> offsets = t ? site::offsetsAt(*t) : QVector<qint32>();
    // A missing time, a skipped one (no offsets) and an ordinary one (one offset) need no
    // question; validate reports the first two where they are faults.
    if (offsets.size() < 2)
        return true;
    const int answer = nShowMessage(
        QStringLiteral("The clocks were put back an hour on %1, so the '%2' %3 happened twice.")
                .arg(RecordsText::shortDate(*t), QLatin1String(field), DateFormat::hhmmAmPm(*t)) +
            QLatin1Char('\r') +
            QStringLiteral("Yes: the first %1, before the clocks went back (summer time).\rNo: "
                           "the second, after.")
                .arg(DateFormat::hhmmAmPm(*t)),
        QStringLiteral("Which time?"), kYesNo, this);
    if (answer != kAnswerFirst && answer != kAnswerSecond)
        return false;
    // This relies on offsetsAt listing the earlier reading first. With offsets 60 and 0 for 1:30,
    // Yes gives 60, which is 00:30 UTC, and No gives 0, an hour later.
    offset = answer == kAnswerFirst ? offsets.first() : offsets.last();
    return true;
}

// The readings are settled before the check, because validate compares and counts the two times in
// real time and its verdict can depend on them.
bool frmDateTime::bValidate()
{
    // Absences skip the questions below, so answers left from an earlier try are cleared for every
    // type.
    m_offsets = {};
    if (nType() == 0) {
        const TimeEntry::WorkTimes w = TimeEntry::workTimes(input());
        // If the first question is left unanswered, the second is not asked.
        if (!askReading("Time In", w.in, m_offsets.in) ||
            !askReading("Time Out", w.out, m_offsets.out))
            return false;
    }
    const TimeEntry::Check c = TimeEntry::validate(input(), configRoundTimesTo(m_db), m_offsets);
    if (c.ok)
        return true;
    nShowMessage(c.message, QStringLiteral("Error"), kInform, this);
    if (QLineEdit* b = fieldBox(c.field))
        b->setFocus();
    return false;
}

// Expects bValidate to have passed on the same input. Rows are written in the order rowsFor gives
// them, writing stops at the first one that fails, and the result counts the rows whose update
// went through.
int frmDateTime::WriteEntries()
{
    const TimeEntry::Entry entry = TimeEntry::entryFrom(input(), m_offsets);
    QStringList ids;
    for (int i = 0; i < lstNameAdded->count(); ++i)
        ids << employeeId(lstNameAdded->item(i)->text());
    // Takes the same rounding setting as bValidate, so the minutes stored are counted by the rule
    // they were checked with.
    const QVector<TimeEntry::Row> rows =
        TimeEntry::rowsFor(entry, ids, nDays(), configRoundTimesTo(m_db));

    // This and the reason scope below are named objects because they must last until the method
    // returns; an unnamed temporary would end on its own line, before any row is written.
    BusyPointer busy;
    const audit::ReasonScope why(txtReason->text());
    std::unique_ptr<RecordSet> rs;
    // An edit loads just its own record by key. Adding opens a set that matches no row (1 = 0),
    // which gives the columns to fill without reading existing records.
    if (m_mode == Mode::Edit)
        rs = m_db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE HoursWorkedId = ?"),
                          {nEntryId}, QStringLiteral("HoursWorked"),
                          QStringLiteral("HoursWorkedId"));
    else
        rs = m_db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE 1 = 0"), {},
                          QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
    if (!rs) {
        nShowMessage(guardedMessage(Conflict::Other, false), QStringLiteral("Error!"), kInform,
                     this);
        return 0;
    }
    // The one unique rule on clock records beyond the key: one open work record per employee.
    rs->setUniqueConflict(Conflict::SecondOpenRecord);
    int written = 0;
    for (const TimeEntry::Row& r : rows) {
        if (m_mode == Mode::Edit) {
            // The record is looked up by key before it is touched, so the fields below cannot land
            // on another row.
            if (!rs->findFirst(QStringLiteral("HoursWorkedId"), nEntryId)) {
                // Closing quietly would look like a saved edit.
                nShowMessage(QStringLiteral("The entry no longer exists: another user has "
                                            "deleted it."),
                             QStringLiteral("Error!"), kInform, this);
                break;
            }
            if (!bGuardedEdit(*rs, this))
                break;
        } else if (!bGuardedAddNew(*rs, this)) {
            break;
        }
        rs->setField(QStringLiteral("UserId"), r.userId);
        rs->setField(QStringLiteral("Type"), r.type);
        rs->setField(QStringLiteral("TimeIn"), r.timeIn.toDbString());
        rs->setField(QStringLiteral("TimeInOffset"), r.timeInOffset);
        rs->setField(QStringLiteral("Completed"), r.completed);
        rs->setField(QStringLiteral("Paid"), r.paid);
        // Saving an entry is its review: the pay counts it again.
        if (m_mode == Mode::Edit && rs->field(QStringLiteral("NeedsReview")).toBool())
            rs->setField(QStringLiteral("NeedsReview"), false);
        // The fields from here on depend on the type. In an edit the row still holds its old
        // values, so those the new type does not use have to be emptied explicitly; a new row
        // needs no such clearing.
        if (r.type == 0) {
            if (r.timeOut) {
                rs->setField(QStringLiteral("TimeOut"), r.timeOut->toDbString());
                rs->setField(QStringLiteral("TimeOutOffset"), r.timeOutOffset);
                // rowsFor sets the total whenever it sets a clock-out, so the optional can be read
                // here.
                rs->setField(QStringLiteral("TotalTime"), *r.totalTime);
            } else if (m_mode == Mode::Edit) {
                // A re-opened entry keeps no stale clock-out or minutes for the paid total.
                rs->setField(QStringLiteral("TimeOut"), QVariant());
                // An empty QVariant stores Null, which differs from 0: an offset of 0 minutes
                // would be a real one.
                rs->setField(QStringLiteral("TimeOutOffset"), QVariant());
                rs->setField(QStringLiteral("TotalTime"), QVariant());
            }
        } else {
            // For an absence this is the hours missed in minutes, and rowsFor always sets it.
            rs->setField(QStringLiteral("TotalTime"), *r.totalTime);
            // A work entry turned into an absence has no clock-out any more.
            if (m_mode == Mode::Edit) {
                rs->setField(QStringLiteral("TimeOut"), QVariant());
                rs->setField(QStringLiteral("TimeOutOffset"), QVariant());
            }
        }
        if (!bGuardedUpdate(*rs, this))
            break;
        // Counted only after the update, so a row that was begun but refused is not included.
        ++written;
    }
    return written;
}

// Invalid input leaves the dialog open with its texts for correction. Otherwise the signal goes
// out before accept closes the window, built from the same boxes and m_offsets as the rows,
// together with the number of further days.
void frmDateTime::OK()
{
    if (!bValidate())
        return;
    WriteEntries();
    emit entriesWritten(TimeEntry::entryFrom(input(), m_offsets), nDays());
    accept();
}
