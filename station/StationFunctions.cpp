/*
 * Builds three dialogs in code: the employees clocked in, one employee's hours, and an on-screen
 * keyboard for the administrator password. The two lists read through their dbMain pointer, which
 * is null after construction, and stay empty until it is set. frmEmployeesIn fills itself each
 * time it is shown; frmReviewHours needs FillList called once dbMain and sUserId are set, and its
 * spin buttons call it again after moving the start date. frmKeyboard uses no database: it checks
 * the typed text against sPassword and leaves the answer in bSuccess.
 */
#include "StationFunctions.h"

#include "Clock.h"
#include "Database.h"
#include "Fonts.h"
#include "ListHelpers.h"
#include "Passwords.h"
#include "Placement.h"
#include "StationSql.h"
#include "VMessage.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sunken frame and minimum width keep the box visible while its text is empty.
QLabel* borderedLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(110);
    return l;
}

// Column widths of the review list, in pixels; the headings use the same ones.
constexpr int kReviewColumns[] = {52, 118, 96, 96, 60};

// Draws a review line's tab-separated fields under their headings, whatever the font.
class ReviewLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QStringList fields = opt.text.split(QLatin1Char('\t'));
        // With the text emptied, the style draws only the background and selection; otherwise the
        // raw tabbed line would show beneath the columns.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        p->save();
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        // Fields start 4 pixels in, so the first three begin at 4, 56 and 174 from the item's left
        // edge. Each cell is 4 pixels narrower than its column, which keeps neighbours apart.
        int x = opt.rect.left() + 4;
        // Stops at five fields, the size of kReviewColumns. A line with fewer, such as an open
        // record with three, leaves the last columns blank.
        for (int i = 0; i < fields.size() && i < 5; ++i) {
            const QRect cell(x, opt.rect.top(), kReviewColumns[i] - 4, opt.rect.height());
            // Trimming drops the blanks SpaceAdder appended, so positions come from the column
            // widths alone.
            p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, fields[i].trimmed());
            x += kReviewColumns[i];
        }
        p->restore();
    }
};

// CustomizeWindowHint turns off the default title bar buttons, so a dialog has a close button only
// if it adds the hint for one, as frmReviewHours does.
constexpr Qt::WindowFlags kFixedDialog =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

} // namespace

// ---- frmEmployeesIn ------------------------------------------------------------------------

frmEmployeesIn::frmEmployeesIn(QWidget* parent) : QDialog(parent, kFixedDialog)
{
    setObjectName(QStringLiteral("frmEmployeesIn"));
    setWindowTitle(QStringLiteral("Employees Status"));
    Label1 = new QLabel(QStringLiteral("Employees Clocked IN"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(sansFont(13.5, true));
    Label1->setAlignment(Qt::AlignCenter);
    lstEmployeesIn = new QListWidget(this);
    lstEmployeesIn->setObjectName(QStringLiteral("lstEmployeesIn"));
    lstEmployeesIn->setFont(sansFont(11));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setMinimumSize(100, 36);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    lstEmployeesIn->installEventFilter(this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(lstEmployeesIn, 1);
    v->addWidget(cmdOK, 0, Qt::AlignHCenter);
    resize(340, 380);
}

void frmEmployeesIn::FillList()
{
    // Cleared before the checks, so a missing database or a failed query leaves an empty list and
    // not the names of an earlier showing.
    lstEmployeesIn->clear();
    if (!dbMain)
        return;
    auto rs = dbMain->openSet(QStringLiteral(
        "Select Name From UserInfo, HoursWorked Where UserInfo.UserId = HoursWorked.UserId "
        "And HoursWorked.Completed = FALSE"));
    if (rs)
        FillListFromColumn(*rs, QStringLiteral("Name"), lstEmployeesIn);
}

void frmEmployeesIn::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
    // Filled here because dbMain is still null in the constructor; showing the dialog again also
    // refreshes the names.
    FillList();
}

bool frmEmployeesIn::eventFilter(QObject* watched, QEvent* e)
{
    // The window sees keys before its list: Enter closes it wherever the focus is.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The event filter watches only the list; this handles Enter when the key reaches the dialog
// itself.
void frmEmployeesIn::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- frmReviewHours ------------------------------------------------------------------------

frmReviewHours::frmReviewHours(QWidget* parent)
    : QDialog(parent, kFixedDialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmReviewHours"));
    setWindowTitle(QStringLiteral("Review Hours "));
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Label6 = label("Label6", QStringLiteral("Name"));
    lblName = borderedLabel(this, "lblName");
    Label4 = label("Label4", QStringLiteral("Day"));
    Label5 = label("Label5", QStringLiteral("Date"));
    Label1 = label("Label1", QStringLiteral("Time In"));
    Label2 = label("Label2", QStringLiteral("Time Out"));
    Label3 = label("Label3", QStringLiteral("Hours"));
    lstHours = new QListWidget(this);
    lstHours->setObjectName(QStringLiteral("lstHours"));
    // A view doesn't own its delegate, so the list is also made its parent and deletes it.
    lstHours->setItemDelegate(new ReviewLineDelegate(lstHours));
    // The five columns add up to 422 pixels, which leaves 28 over for the list's frame and scroll
    // bar.
    lstHours->setMinimumWidth(450);
    Label7 = label("Label7", QStringLiteral("From:"));
    lblFrom = borderedLabel(this, "lblFrom");
    Label8 = label("Label8", QStringLiteral("To:"));
    lblTo = borderedLabel(this, "lblTo");
    spnDate = new QWidget(this);
    spnDate->setObjectName(QStringLiteral("spnDate"));
    spnDateUp = new QToolButton(spnDate);
    spnDateUp->setObjectName(QStringLiteral("spnDateUp"));
    spnDateUp->setArrowType(Qt::UpArrow);
    spnDateDown = new QToolButton(spnDate);
    spnDateDown->setObjectName(QStringLiteral("spnDateDown"));
    spnDateDown->setArrowType(Qt::DownArrow);
    auto* spin = new QVBoxLayout(spnDate);
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(0);
    spin->addWidget(spnDateUp);
    spin->addWidget(spnDateDown);
    connect(spnDateUp, &QToolButton::clicked, this, &frmReviewHours::SpinUp);
    connect(spnDateDown, &QToolButton::clicked, this, &frmReviewHours::SpinDown);
    Label11 = label("Label11", QStringLiteral("Hours Worked:"));
    lblHoursWorked = borderedLabel(this, "lblHoursWorked");
    lblHoursWorked->setAlignment(Qt::AlignCenter);
    Label12 = label("Label12", QStringLiteral("After Lunch:"));
    lblHoursAfterLunch = borderedLabel(this, "lblHoursAfterLunch");
    lblHoursAfterLunch->setAlignment(Qt::AlignCenter);
    cmdOK = new QPushButton(QStringLiteral("&Close"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setMinimumSize(100, 36);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* v = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Label6);
    nameRow->addWidget(lblName, 1);
    v->addLayout(nameRow);
    auto* heads = new QHBoxLayout;
    heads->setSpacing(0);
    // The margin brings the headings close to the delegate's text, which is inset too. With no
    // spacing between them, the headings advance by the column widths just as the fields do.
    heads->setContentsMargins(6, 0, 0, 0);
    int column = 0;
    // The labels are listed in the order of the fields that FillList writes: day, date, time in,
    // time out, hours. Changing one order means changing the other.
    for (QLabel* l : {Label4, Label5, Label1, Label2, Label3})
        l->setFixedWidth(kReviewColumns[column++]);
    for (QLabel* l : {Label4, Label5, Label1, Label2, Label3})
        heads->addWidget(l);
    heads->addStretch(1);
    v->addLayout(heads);
    v->addWidget(lstHours, 1);
    auto* frame = new QGroupBox(QStringLiteral("Show Hours Worked Between"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* range = new QHBoxLayout(frame);
    range->addWidget(Label7);
    range->addWidget(lblFrom);
    range->addWidget(spnDate);
    range->addSpacing(12);
    range->addWidget(Label8);
    range->addWidget(lblTo);
    range->addStretch(1);
    v->addWidget(frame);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label11);
    bottom->addWidget(lblHoursWorked);
    bottom->addWidget(Label12);
    bottom->addWidget(lblHoursAfterLunch);
    bottom->addStretch(1);
    bottom->addWidget(cmdOK);
    v->addLayout(bottom);
    resize(520, 420);

    // The To date is fixed when the dialog is built; only dFrom moves afterwards. dTo is shown and
    // limits SpinUp, but is not passed to the query.
    dTo = currentTime().date();
    dFrom = dTo.addDays(-14);
    showRange();
}

void frmReviewHours::showRange()
{
    lblFrom->setText(DateFormat::shortDate(DateTime::fromQDate(dFrom)));
    lblTo->setText(DateFormat::shortDate(DateTime::fromQDate(dTo)));
}

// There is no lower limit, and each click runs the query again.
void frmReviewHours::SpinDown()
{
    dFrom = dFrom.addDays(-1);
    showRange();
    FillList();
}

void frmReviewHours::SpinUp()
{
    // From may equal To, which leaves a range of one day, but can't pass it.
    if (dFrom >= dTo)
        return;
    dFrom = dFrom.addDays(1);
    showRange();
    FillList();
}

// Measures with the list's own font, so the number of blanks depends on it. Text that is already
// wide enough comes back unchanged, and the last blank may overshoot the target slightly.
QString frmReviewHours::SpaceAdder(const QString& StringToAddSpace, int WidthOfText) const
{
    const QFontMetrics fm(lstHours->font());
    const int target = twipsToPixels(WidthOfText);
    QString s = StringToAddSpace;
    while (fm.horizontalAdvance(s) < target)
        s += QLatin1Char(' ');
    return s;
}

void frmReviewHours::FillList()
{
    // The totals are emptied first, so an early return shows blanks and not figures from the
    // previous range.
    lblHoursWorked->clear();
    lblHoursAfterLunch->clear();
    lstHours->clear();
    if (!dbMain)
        return;
    QSqlQuery q;
    if (!dbMain->query(q, StationSql::reviewHours(),
                       {sUserId, DateTime::fromQDate(dFrom).toDbValue()}))
        return;
    const QChar tab = QLatin1Char('\t');
    double total = 0;
    double lunch = 0;
    // Columns are read by position: 0 is the time in, 1 the time out, 2 the minutes worked and 3
    // the lunch minutes. The query must keep that order.
    while (q.next()) {
        const auto in = DateTime::fromVariant(q.value(0));
        // A row without a usable time in gets no line and counts in neither total.
        if (!in)
            continue;
        QString line = DateFormat::dayAbbrev(*in) + tab +
                       SpaceAdder(DateFormat::shortDate(*in), 870) + tab +
                       SpaceAdder(DateFormat::hhmmAmPm(*in).toLower(), 750);
        // A record without a time out ends after three fields and adds nothing to the totals, so
        // hours still running are not included.
        if (const auto out = DateTime::fromVariant(q.value(1))) {
            const double minutes = q.value(2).toDouble();
            line += tab + SpaceAdder(DateFormat::hhmmAmPm(*out).toLower(), 750) + tab +
                    DateFormat::fixed2(minutes / 60.0);
            total += minutes;
            lunch += q.value(3).toDouble();
        }
        lstHours->addItem(line);
    }
    // Minutes are summed first and divided once, so rounding doesn't build up: three records of
    // 100 minutes total 5 hours, while three lines rounded to 1.67 would add up to 5.01.
    lblHoursWorked->setText(DateFormat::fixed2(total / 60.0));
    // With 510 minutes worked and 30 of lunch, the two boxes get 8.5 and 8 hours.
    lblHoursAfterLunch->setText(DateFormat::fixed2((total - lunch) / 60.0));
}

// ---- frmKeyboard ---------------------------------------------------------------------------

frmKeyboard::frmKeyboard(QWidget* parent) : QDialog(parent, kFixedDialog)
{
    setObjectName(QStringLiteral("frmKeyboard"));
    setWindowTitle(QStringLiteral("Password Protection"));
    lblLabel = new QLabel(QStringLiteral("Please enter the Administrator password:"), this);
    lblLabel->setObjectName(QStringLiteral("lblLabel"));
    lblLabel->setFont(serifFont(14.25));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    txtPassword->setFont(sansFont(12));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setMinimumSize(90, 36);
    connect(cmdOK, &QPushButton::clicked, this, &frmKeyboard::cmdOK_Click);
    tmrTimeOut = new QTimer(this);
    tmrTimeOut->setObjectName(QStringLiteral("tmrTimeOut"));
    tmrTimeOut->setInterval(20000);
    connect(tmrTimeOut, &QTimer::timeout, this, [this] {
        // A QTimer repeats unless stopped. bTried stays false on this path, which lets a caller
        // tell a time-out from a wrong password.
        tmrTimeOut->stop();
        bSuccess = false;
        reject();
    });

    auto* keys = new QGridLayout;
    keys->setSpacing(3);
    // The index is both the slot in cmdKey and the code cmdKey_Click acts on: 0 to 25 are letters,
    // 26 to 35 digits, 36 Backspace and 37 Enter. Grid columns are half a key wide, so a normal
    // key spans two and a row can start on an odd column.
    auto place = [&](int index, const QString& caption, int row, int half, int rowSpan = 1,
                     int halfSpan = 2) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("cmdKey(%1)").arg(index));
        b->setFont(serifFont(9.75, true));
        // Without focus of their own, the keys leave the cursor in the password box when clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(halfSpan * 19, rowSpan * 36);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QPushButton::clicked, this, [this, index] { cmdKey_Click(index); });
        keys->addWidget(b, row, half, rowSpan, halfSpan);
        cmdKey[size_t(index)] = b;
    };
    // Typewriter rows, each row shifted half a key to the right of the one above.
    const QString digitsRow = QStringLiteral("1234567890");
    // The index follows the digit's value, not its place in the row: 1 comes first with index 27,
    // and 0 comes last with index 26, at half column 18.
    for (int i = 0; i < 10; ++i)
        place(26 + digitsRow[i].digitValue(), QString(digitsRow[i]), 0, 2 * i);
    // Takes capitals only, since the index is the distance from 'A'. Q gets index 16 and, with
    // firstHalf 1, covers half columns 1 and 2; W gets 22 and starts at 3.
    auto letterRow = [&](const char* letters, int row, int firstHalf) {
        for (int i = 0; letters[i]; ++i)
            place(letters[i] - 'A', QString(QLatin1Char(letters[i])), row, firstHalf + 2 * i);
    };
    letterRow("QWERTYUIOP", 1, 1);
    letterRow("ASDFGHJKL", 2, 2);
    letterRow("ZXCVBNM", 3, 3);
    // The seven keys of the bottom row cover half columns 3 to 16, so Backspace follows directly
    // at 17 and ends at 20.
    place(36, QStringLiteral("Backspace"), 3, 17, 1, 4);
    // Enter begins at 21, clear of the letter rows, and covers both lower rows.
    place(37, QStringLiteral("Enter"), 2, 21, 2, 2);

    auto* v = new QVBoxLayout(this);
    v->addWidget(lblLabel);
    auto* row = new QHBoxLayout;
    row->addWidget(txtPassword, 1);
    row->addWidget(cmdOK);
    v->addLayout(row);
    v->addLayout(keys);
    // The 20 seconds count from construction, not from the first showing, so the dialog is best
    // built just before it is run.
    tmrTimeOut->start();
}

void frmKeyboard::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
    txtPassword->setFocus();
}

// Stops the time-out while a key is handled and starts it again at the end, so each on-screen key
// allows a fresh 20 seconds. Moving the cursor to the end first also drops a selection, so a key
// adds to the text and doesn't replace part of it.
void frmKeyboard::cmdKey_Click(int index)
{
    tmrTimeOut->stop();
    txtPassword->setFocus();
    if (index < 26) {
        txtPassword->end(false);
        // Index 16 types Q; the letter keys produce capitals only.
        txtPassword->insert(QString(QLatin1Char(char('A' + index))));
    } else if (index < 36) {
        txtPassword->end(false);
        // Index 26 types 0 and index 35 types 9.
        txtPassword->insert(QString::number(index - 26));
    } else if (index == 36) {
        txtPassword->end(false);
        txtPassword->backspace();
    } else {
        cmdOK->click();
        // Going on would restart the timer on a finished dialog, and a later time-out could set
        // bSuccess back to false.
        return; // the keyboard has closed
    }
    txtPassword->end(false);
    tmrTimeOut->start();
}

void frmKeyboard::cmdOK_Click()
{
    // Stopped before anything else, so the time-out can't close the dialog while the error message
    // is open.
    tmrTimeOut->stop();
    bTried = true;
    const QString typed = txtPassword->text();
    // A missing stored password counts as the empty text.
    const bool match = Passwords::isAdminSet(sPassword)
                           ? Passwords::verifyAdminFolded(sPassword, typed)
                           : typed.isEmpty();
    if (match) {
        bSuccess = true;
        accept();
        return;
    }
    bSuccess = false;
    // The dialog closes after a single wrong entry, leaving bTried true and bSuccess false; a
    // caller that wants another try has to run it again.
    nShowMessage(sErrorMessage, QStringLiteral("Error!"), kInform, this);
    reject();
}
