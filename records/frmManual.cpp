/*
 * Shows clock records in a dialog that filters them by employee, type and date range, totals the
 * paid time, and lets the user add, edit, delete or inspect the history of an entry. Work runs in
 * two steps: LoadEntries reads the filters, runs the query into m_result and sets the totals and
 * the scroll range; ShowEntries then draws the one page of m_result that starts at the scroll
 * bar's value. Loading must come first, because drawing only reads what is already in m_result.
 * m_currentRow links the two: it is a row of the whole result, not of the visible page, and is -1
 * when nothing is selected.
 */
#include "frmManual.h"

#include "Clock.h"
#include "Database.h"
#include "GuardedWrites.h"
#include "Placement.h"
#include "RecordsText.h"
#include "TimeCalc.h"
#include "TypedInput.h"
#include "VMessage.h"
#include "frmCalendar.h"
#include "frmDateTime.h"
#include "frmHistory.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

// Builds the statement and its bind values together. Each optional condition appends its
// placeholder and its value in the same step, so the order of the values follows the order of the
// question marks.
QString manualEntriesSql(const ManualFilter& f, QVariantList* binds)
{
    // Both joins are inner joins, so a record without a matching UserInfo or PayHours row is not
    // returned and does not count in the totals either. The column aliases Corrected and
    // LunchDeducted are the names by which LoadEntries and ShowEntries read the result.
    QString sql = QStringLiteral(
        "SELECT HoursWorked.HoursWorkedId, HoursWorked.UserId, HoursWorked.Type, "
        "HoursWorked.TimeIn, HoursWorked.TimeOut, HoursWorked.TotalTime, HoursWorked.Paid, "
        "HoursWorked.Completed, HoursWorked.NeedsReview, UserInfo.Name, "
        // Corrected: added or changed by hand in the administration program; a new employee
        // ID from a change of the ID digits is no correction.
        "EXISTS (SELECT 1 FROM AuditLog WHERE AuditLog.TableName = 'HoursWorked' AND "
        "AuditLog.RecordKey = CAST(HoursWorked.HoursWorkedId AS TEXT) AND AuditLog.Program = "
        "'administration' AND AuditLog.Action <> 'renumber') AS Corrected, "
        // The lunch the pay deducts, by the one rule the reports read.
        "PayHours.LunchMinutes AS LunchDeducted "
        "FROM HoursWorked INNER JOIN UserInfo ON "
        "UserInfo.UserId = HoursWorked.UserId INNER JOIN PayHours ON PayHours.HoursWorkedId = "
        "HoursWorked.HoursWorkedId WHERE HoursWorked.TimeIn >= ? AND "
        "HoursWorked.TimeIn < ?");
    // The upper bound is the midnight after the last day and is exclusive, so the whole "To" day
    // counts. From the 3rd to the 5th gives TimeIn >= the 3rd and TimeIn < the 6th, which includes
    // an entry at 23:59 on the 5th.
    binds->clear();
    *binds << f.from.datePart().toDbString() << f.to.datePart().addDays(1).toDbString();
    if (!f.userId.isEmpty()) {
        sql += QStringLiteral(" AND HoursWorked.UserId = ?");
        *binds << f.userId;
    }
    // Type 0 is a real type (work), so a negative number, not zero, stands for no type filter.
    if (f.type >= 0) {
        sql += QStringLiteral(" AND HoursWorked.Type = ?");
        *binds << f.type;
    }
    // Employees in name order, and the newest entry of each first. The row numbers used for paging
    // and selection count in this order.
    sql += QStringLiteral(" ORDER BY UserInfo.Name ASC, HoursWorked.TimeIn DESC");
    return sql;
}

frmManual::frmManual(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Manual Clock In/Out"));
    auto* outer = new QVBoxLayout(this);

    // The list, its own scroll bar, and the header labels as the list's columns.
    auto* listRow = new QHBoxLayout;
    lstHoursWorked = new QTreeWidget(this);
    lstHoursWorked->setObjectName(QStringLiteral("lstHoursWorked"));
    lstHoursWorked->setColumnCount(7);
    // The order of these headings is also the column numbering used for the widths below and for
    // the cells that ShowEntries fills.
    lstHoursWorked->setHeaderLabels({QStringLiteral("Employee Name"), QStringLiteral("Type"),
                                     QStringLiteral("Date / Time In"),
                                     QStringLiteral("Date / Time Out"), QStringLiteral("Hours"),
                                     QStringLiteral("Paid"), QStringLiteral("Corrected")});
    lstHoursWorked->setContextMenuPolicy(Qt::CustomContextMenu);
    lstHoursWorked->setRootIsDecorated(false);
    // Lets the height of a single measured row stand for every row when the fixed height is worked
    // out below.
    lstHoursWorked->setUniformRowHeights(true);
    lstHoursWorked->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list never holds more than one page, so its own bar would have nothing to scroll;
    // vsbHoursWorked moves through the result instead.
    lstHoursWorked->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstHoursWorked->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstHoursWorked->header()->setSectionsMovable(false);
    lstHoursWorked->header()->setStretchLastSection(true);
    // One value per column in heading order, divided by 15 to get pixels: 2300 becomes 153. The
    // heading's own width plus 24 wins where it is larger.
    const int widths[] = {1500, 900, 2300, 2300, 800, 500, 500};
    // No narrower than its heading, which would otherwise be cut off.
    const QFontMetrics headFont(lstHoursWorked->header()->font());
    for (int c = 0; c < 7; ++c)
        lstHoursWorked->setColumnWidth(
            c, std::max(widths[c] / 15,
                        headFont.horizontalAdvance(lstHoursWorked->headerItem()->text(c)) + 24));
    {
        // Exactly 13 rows high: the scroll bar, not the list, pages through the result.
        auto* probe = new QTreeWidgetItem(lstHoursWorked, {QStringLiteral("X")});
        // A row height can only be measured while the list has a row, hence the temporary item,
        // which is deleted straight afterwards.
        const int rowH = lstHoursWorked->sizeHintForRow(0);
        delete probe;
        lstHoursWorked->setFixedHeight(lstHoursWorked->header()->sizeHint().height() +
                                       kVisibleRows * rowH + 2 * lstHoursWorked->frameWidth());
        // Every column in sight, the corrected mark included.
        int wide = 2 * lstHoursWorked->frameWidth();
        for (int c = 0; c < 7; ++c)
            wide += lstHoursWorked->columnWidth(c);
        lstHoursWorked->setMinimumWidth(std::max(8400 / 15, wide));
    }
    // Wheel events of a scrolling view arrive at its viewport, so a filter on the tree widget
    // itself would not see them.
    lstHoursWorked->viewport()->installEventFilter(this);
    listRow->addWidget(lstHoursWorked, 1);
    vsbHoursWorked = new QScrollBar(Qt::Vertical, this);
    vsbHoursWorked->setObjectName(QStringLiteral("vsbHoursWorked"));
    // Nothing to scroll until LoadEntries knows the number of rows.
    vsbHoursWorked->setRange(0, 0);
    vsbHoursWorked->setPageStep(kVisibleRows);
    listRow->addWidget(vsbHoursWorked);
    outer->addLayout(listRow);

    auto* totalRow = new QHBoxLayout;
    chkFormat = new QCheckBox(QStringLiteral("Show 24 Hour Format"), this);
    chkFormat->setObjectName(QStringLiteral("chkFormat"));
    totalRow->addWidget(chkFormat);
    totalRow->addStretch();
    totalRow->addWidget(new QLabel(QStringLiteral("Total Hours (Paid):"), this));
    lblTotalHours = new QLabel(this);
    lblTotalHours->setObjectName(QStringLiteral("lblTotalHours"));
    lblTotalHours->setFrameShape(QFrame::Panel);
    lblTotalHours->setFrameShadow(QFrame::Sunken);
    lblTotalHours->setAlignment(Qt::AlignCenter);
    lblTotalHours->setMinimumWidth(80);
    totalRow->addWidget(lblTotalHours);
    totalRow->addWidget(new QLabel(QStringLiteral("After Lunch:"), this));
    lblTotalAfterLunch = new QLabel(this);
    lblTotalAfterLunch->setObjectName(QStringLiteral("lblTotalAfterLunch"));
    lblTotalAfterLunch->setFrameShape(QFrame::Panel);
    lblTotalAfterLunch->setFrameShadow(QFrame::Sunken);
    lblTotalAfterLunch->setAlignment(Qt::AlignCenter);
    lblTotalAfterLunch->setMinimumWidth(80);
    totalRow->addWidget(lblTotalAfterLunch);
    outer->addLayout(totalRow);

    auto* filters = new QHBoxLayout;
    auto* fraShow = new QGroupBox(QStringLiteral("Show Data For"), this);
    auto* showGrid = new QGridLayout(fraShow);
    showGrid->addWidget(new QLabel(QStringLiteral("Employee:"), fraShow), 0, 0);
    cboEmployees = new QComboBox(fraShow);
    cboEmployees->setObjectName(QStringLiteral("cboEmployees"));
    cboEmployees->setMinimumWidth(160);
    showGrid->addWidget(cboEmployees, 0, 1);
    showGrid->addWidget(new QLabel(QStringLiteral("Type:"), fraShow), 1, 0);
    cboType = new QComboBox(fraShow);
    cboType->setObjectName(QStringLiteral("cboType"));
    showGrid->addWidget(cboType, 1, 1);
    filters->addWidget(fraShow);

    auto* fraBetween = new QGroupBox(QStringLiteral("Show Data Between"), this);
    auto* betweenGrid = new QGridLayout(fraBetween);
    betweenGrid->addWidget(new QLabel(QStringLiteral("From:"), fraBetween), 0, 0);
    txtFromDate = new QLineEdit(fraBetween);
    txtFromDate->setObjectName(QStringLiteral("txtFromDate"));
    betweenGrid->addWidget(txtFromDate, 0, 1);
    cmdShowCalFromDate = new QPushButton(QStringLiteral("Calendar >>"), fraBetween);
    cmdShowCalFromDate->setObjectName(QStringLiteral("cmdShowCalFromDate"));
    betweenGrid->addWidget(cmdShowCalFromDate, 0, 2);
    betweenGrid->addWidget(new QLabel(QStringLiteral("To:"), fraBetween), 1, 0);
    txtToDate = new QLineEdit(fraBetween);
    txtToDate->setObjectName(QStringLiteral("txtToDate"));
    betweenGrid->addWidget(txtToDate, 1, 1);
    cmdShowCalForToDate = new QPushButton(QStringLiteral("Calendar >>"), fraBetween);
    cmdShowCalForToDate->setObjectName(QStringLiteral("cmdShowCalForToDate"));
    betweenGrid->addWidget(cmdShowCalForToDate, 1, 2);
    filters->addWidget(fraBetween);

    auto* buttons = new QVBoxLayout;
    cmdAddEntry = new QPushButton(QStringLiteral("&Add Entry"), this);
    cmdAddEntry->setObjectName(QStringLiteral("cmdAddEntry"));
    cmdEditEntry = new QPushButton(QStringLiteral("&Edit Entry"), this);
    cmdEditEntry->setObjectName(QStringLiteral("cmdEditEntry"));
    cmdDeleteEntry = new QPushButton(QStringLiteral("&Delete Entry"), this);
    cmdDeleteEntry->setObjectName(QStringLiteral("cmdDeleteEntry"));
    cmdHistory = new QPushButton(QStringLiteral("&History"), this);
    cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    cmdExit = new QPushButton(QStringLiteral("&Close"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton* b : {cmdAddEntry, cmdEditEntry, cmdDeleteEntry, cmdHistory, cmdExit}) {
        // Push buttons in a dialog are auto-default unless told otherwise, so Enter pressed
        // elsewhere could trigger one of these, deletion included.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    filters->addLayout(buttons);
    outer->addLayout(filters);

    // Opening: the last three days, every employee, every type.
    m_loading = true;
    const DateTime today = currentTime().datePart();
    // Two days back plus today makes three days: on the 10th the range runs from the 8th to the
    // 10th.
    txtFromDate->setText(RecordsText::shortDate(today.addDays(-2)));
    txtToDate->setText(RecordsText::shortDate(today));
    // This first item shifts the rest by one: type t stands at index t + 1, and LoadEntries
    // subtracts the one again.
    cboType->addItem(QStringLiteral("<ALL>"));
    cboType->addItems(RecordsText::entryTypes());
    cboEmployees->addItem(QStringLiteral("<ALL>"));
    if (auto users = m_db.openSet(QStringLiteral("SELECT * From Userinfo ORDER BY Name ASC"))) {
        for (int i = 0; i < users->count(); ++i) {
            // Kept in step with the combo box: m_employees[i] belongs to box index i + 1. The ID
            // is taken from here and not from the shown name, so two employees of the same name
            // stay distinct. If the query fails, only the item for all employees remains.
            m_employees.append({users->value(i, QStringLiteral("UserId")).toString(),
                                users->value(i, QStringLiteral("Name")).toString()});
            cboEmployees->addItem(m_employees.last().second);
        }
    }
    cboEmployees->setCurrentIndex(0);
    cboType->setCurrentIndex(0);
    m_loading = false;

    for (QLineEdit* box : {txtFromDate, txtToDate}) {
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000")) +
                             16);
        // The boxes have no change signal connected; eventFilter reads a typed date when the focus
        // leaves the box.
        box->installEventFilter(this);
    }

    // Connected only now that the boxes are filled, so filling them starts no query. The first
    // load is the explicit one at the end of the constructor.
    connect(cboEmployees, &QComboBox::currentIndexChanged, this, [this] { reloadIfDatesValid(); });
    connect(cboType, &QComboBox::currentIndexChanged, this, [this] { reloadIfDatesValid(); });
    connect(chkFormat, &QCheckBox::toggled, this, [this] { reloadIfDatesValid(); });
    // Scrolling only redraws from m_result and does not query the database again.
    connect(vsbHoursWorked, &QScrollBar::valueChanged, this, [this] { ShowEntries(); });
    connect(lstHoursWorked, &QTreeWidget::itemSelectionChanged, this, [this] { rowSelected(); });
    // The first click of a double click has already selected the row, so m_currentRow is set by
    // the time EditEntry reads it.
    connect(lstHoursWorked, &QTreeWidget::itemDoubleClicked, this, [this] { EditEntry(); });
    connect(cmdShowCalFromDate, &QPushButton::clicked, this, [this] { pickDate(txtFromDate); });
    connect(cmdShowCalForToDate, &QPushButton::clicked, this, [this] { pickDate(txtToDate); });
    connect(cmdAddEntry, &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(cmdEditEntry, &QPushButton::clicked, this, [this] { EditEntry(); });
    connect(cmdDeleteEntry, &QPushButton::clicked, this, [this] { DeleteEntry(); });
    connect(cmdHistory, &QPushButton::clicked, this, [this] { ShowHistory(); });
    connect(lstHoursWorked, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // ShowHistory works on the selected row, so without a selection there is nothing to offer.
        if (lstHoursWorked->selectedItems().isEmpty())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("History..."), this, [this] { ShowHistory(); });
        menu.exec(lstHoursWorked->viewport()->mapToGlobal(at));
    });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);

    LoadEntries();
    ShowEntries();

    adjustSize();
    placeCentred(this, parent);
}

frmManual::~frmManual() = default;

int frmManual::resultCount() const
{
    // A missing result, before the first load or after a failed one, counts as empty, which lets
    // ShowEntries run without a check of its own.
    return m_result ? m_result->count() : 0;
}

QString frmManual::sFormatTime(const DateTime& t) const
{
    return RecordsText::formatTime(t, chkFormat->isChecked());
}

bool frmManual::datesValid() const
{
    return parseTypedDate(txtFromDate->text()).has_value() &&
           parseTypedDate(txtToDate->text()).has_value();
}

// Narrows the view to one employee on one day. The type filter keeps whatever was chosen before.
void frmManual::showEmployeeDay(const QString& userId, const DateTime& day)
{
    // Changing the employee below would start a reload through its signal. The flag holds that
    // back, so there is exactly one reload at the end, even when the index did not change and no
    // signal came.
    m_loading = true;
    txtFromDate->setText(RecordsText::shortDate(day.datePart()));
    txtToDate->setText(RecordsText::shortDate(day.datePart()));
    // An ID that is not in the list leaves index 0, which shows all employees for that day.
    int index = 0;
    for (int i = 0; i < m_employees.size(); ++i)
        if (m_employees.at(i).first == userId)
            index = i + 1;
    cboEmployees->setCurrentIndex(index);
    m_loading = false;
    reloadIfDatesValid();
}

void frmManual::reloadIfDatesValid()
{
    // With a date that cannot be read, the present list and totals stay as they are.
    if (m_loading || !datesValid())
        return;
    LoadEntries();
    ShowEntries();
}

void frmManual::LoadEntries()
{
    // Everything derived from the previous result is reset before the first possible return, so a
    // failed load leaves no old totals or selection behind.
    lblTotalHours->clear();
    lblTotalAfterLunch->clear();
    m_paidTotal = 0;
    double lunch = 0;
    m_currentRow = -1;
    const auto from = parseTypedDate(txtFromDate->text());
    const auto to = parseTypedDate(txtToDate->text());
    if (!from || !to) {
        // Dropping the result makes resultCount answer 0, so rows of the earlier range cannot be
        // drawn or edited.
        m_result.reset();
        vsbHoursWorked->setRange(0, 0);
        return;
    }
    ManualFilter f;
    const int k = cboEmployees->currentIndex();
    // Index 0 (all employees) and -1 (no choice) both leave the ID empty, which manualEntriesSql
    // takes as no employee filter.
    if (k >= 1 && k - 1 < m_employees.size())
        f.userId = m_employees.at(k - 1).first;
    const int i = cboType->currentIndex();
    if (i >= 1)
        f.type = i - 1;
    f.from = *from;
    f.to = *to;
    QVariantList binds;
    const QString sql = manualEntriesSql(f, &binds);
    m_result = m_db.openSet(sql, binds);
    if (!m_result) {
        nShowMessage(QStringLiteral("Error reading the clock records.") + QLatin1Char('\r') +
                         m_db.lastErrorText(),
                     QStringLiteral("Error!"), kInform, this);
        vsbHoursWorked->setRange(0, 0);
        return;
    }
    const int n = m_result->count();
    for (int r = 0; r < n; ++r) {
        const QVariant paid = m_result->value(r, QStringLiteral("Paid"));
        const QVariant total = m_result->value(r, QStringLiteral("TotalTime"));
        // Sums the whole result, not only the visible page. Rows without a total or with no paid
        // mark are left out, and lunch is added up for the same rows only, so the two totals can
        // be compared.
        if (!paid.isNull() && paid.toBool() && !total.isNull()) {
            m_paidTotal += total.toDouble();
            lunch += m_result->value(r, QStringLiteral("LunchDeducted")).toDouble();
        }
    }
    // With no rows at all the labels stay blank; rows that are all unpaid give a total of zero.
    if (n > 0) {
        lblTotalHours->setText(sFormatHours(m_paidTotal));
        // Both sums are in minutes: entries of 480 and 450 with a lunch of 30 on the first give
        // 930, and 900 after lunch.
        lblTotalAfterLunch->setText(sFormatHours(m_paidTotal - lunch));
    }
    {
        // The new range may move the value; the list is refilled by the caller.
        const QSignalBlocker block(vsbHoursWorked);
        // The maximum is the first row of the last full page. With 13 visible rows, 20 records
        // give 0 to 7, and value 7 shows rows 7 to 19; 13 records or fewer give 0 to 0.
        vsbHoursWorked->setRange(0, n > kVisibleRows - 1 ? n - kVisibleRows : 0);
    }
}

namespace {
QString dateTimeText(const frmManual& w, const DateTime& d)
{
    return RecordsText::shortDate(d) + QStringLiteral("  ") + w.sFormatTime(d);
}
const QColor kReviewColour(255, 200, 160);
} // namespace

// Draws the page that begins at the scroll bar's value. The selection is lost with each redraw,
// scrolling included.
void frmManual::ShowEntries()
{
    if (!datesValid())
        return;
    {
        // Clearing a list with a selection would call rowSelected in mid-redraw. As that signal is
        // held back, m_currentRow and the buttons are brought up to date by hand in this method.
        const QSignalBlocker block(lstHoursWorked);
        lstHoursWorked->clear();
    }
    m_currentRow = -1;
    const int n = resultCount();
    const int first = vsbHoursWorked->value();
    // List row i is result row first + i, which rowSelected relies on to find its way back.
    for (int r = first; r < n && r < first + kVisibleRows; ++r) {
        auto v = [&](const char* name) { return m_result->value(r, QLatin1String(name)); };
        QStringList cols(7);
        cols[0] = v("Name").toString();
        const int type = v("Type").toInt();
        cols[1] = RecordsText::entryType(type);
        const auto timeIn = DateTime::fromVariant(v("TimeIn"));
        const QVariant total = v("TotalTime");
        const QVariant paid = v("Paid");
        const QString paidText =
            paid.isNull() ? QString()
                          : (paid.toBool() ? QStringLiteral("Yes") : QStringLiteral("No"));
        // Type 0 is work and has two clock times; the other types are absences with a date and a
        // number of hours.
        if (type == 0) {
            if (timeIn)
                cols[2] = dateTimeText(*this, *timeIn);
            // While an employee is still clocked in, the time out, hours and paid cells stay
            // empty.
            if (v("Completed").toBool()) {
                if (const auto timeOut = DateTime::fromVariant(v("TimeOut")))
                    cols[3] = dateTimeText(*this, *timeOut);
                cols[4] = total.isNull() ? QString() : sFormatHours(total.toDouble());
                cols[5] = paidText;
            }
        } else {
            if (timeIn)
                cols[2] = RecordsText::shortDate(*timeIn);
            cols[4] = total.isNull() ? QString() : sFormatHours(total.toDouble());
            cols[5] = paidText;
        }
        const bool corrected = v("Corrected").toBool();
        if (corrected)
            cols[6] = QStringLiteral("*");
        auto* item = new QTreeWidgetItem(cols);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(6, Qt::AlignCenter);
        if (corrected)
            item->setToolTip(6, QStringLiteral("Corrected: see its history"));
        // Only a clock-out whose hours cannot be right leaves a work record unpaid; it stands
        // out until an administrator edits it (the time entry dialog saves work as paid).
        if (type == 0 && v("Completed").toBool() && !paid.isNull() && !paid.toBool()) {
            for (int c = 0; c < cols.size(); ++c) {
                item->setBackground(c, kReviewColour);
                item->setToolTip(c, QStringLiteral("Unpaid: the hours cannot be right. Edit the "
                                                   "entry to correct them."));
            }
        }
        // Comes after the unpaid mark, so when both apply this hint is the one shown. It also
        // replaces the hint on the corrected cell.
        if (v("NeedsReview").toBool()) {
            for (int c = 0; c < cols.size(); ++c) {
                item->setBackground(c, kReviewColour);
                item->setToolTip(c, QStringLiteral("Clocked out after its pay period was closed: "
                                                   "review it."));
            }
        }
        lstHoursWorked->addTopLevelItem(item);
    }
    updateButtons();
}

// Empties only the visible list; m_result, the totals and the scroll range stay until the next
// load. With no row selected, the entry buttons are switched off.
void frmManual::clearList()
{
    const QSignalBlocker block(lstHoursWorked);
    lstHoursWorked->clear();
    m_currentRow = -1;
    updateButtons();
}

void frmManual::updateButtons()
{
    const bool selected = !lstHoursWorked->selectedItems().isEmpty();
    cmdEditEntry->setEnabled(selected);
    cmdDeleteEntry->setEnabled(selected);
    cmdHistory->setEnabled(selected);
}

void frmManual::ShowHistory()
{
    // The row must lie inside the present result, as both the key and the title are read from it.
    if (!m_result || m_currentRow < 0 || m_currentRow >= m_result->count())
        return;
    const QString id = m_result->value(m_currentRow, QStringLiteral("HoursWorkedId")).toString();
    frmHistory dlg(m_db, QStringLiteral("HoursWorked"), id,
                   QStringLiteral("History of the entry of %1")
                       .arg(m_result->value(m_currentRow, QStringLiteral("Name")).toString()),
                   this);
    dlg.exec();
}

void frmManual::rowSelected()
{
    const QList<QTreeWidgetItem*> sel = lstHoursWorked->selectedItems();
    // Turns the position on the page into a row of the result: with the scroll bar at 7, the third
    // line (index 2) is row 9.
    m_currentRow = sel.isEmpty()
                       ? -1
                       : vsbHoursWorked->value() + lstHoursWorked->indexOfTopLevelItem(sel.first());
    // Makes the row the current record, which is the one field() reads from.
    if (m_result && m_currentRow >= 0)
        m_result->setPosition(m_currentRow);
    updateButtons();
}

bool frmManual::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lstHoursWorked->viewport() && e->type() == QEvent::Wheel) {
        // The list holds one page only; the wheel pages through the result instead.
        const auto* w = static_cast<QWheelEvent*>(e);
        // One notch of a usual wheel is 120, which gives 3 rows. Turning it up is positive and
        // must lower the value, hence the subtraction; setValue keeps the result within the range.
        const int steps = w->angleDelta().y() / 40;
        vsbHoursWorked->setValue(vsbHoursWorked->value() - steps);
        // Handled here, so the list does not act on the wheel as well.
        return true;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == txtFromDate || box == txtToDate)) {
        switch (e->type()) {
        case QEvent::FocusIn:
            // Deferred because the mouse press that brought the focus is handled after this event
            // and would remove the selection again.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
            break;
        case QEvent::FocusOut:
            if (const auto d = parseTypedDate(box->text())) {
                box->setText(RecordsText::shortDate(*d)); // shows how the date was read
                reloadIfDatesValid();
            } else {
                // Rows of the earlier range must not stand under a date that does not describe
                // them. An empty box clears the list too, but without a message.
                clearList();
                if (!box->text().trimmed().isEmpty()) {
                    // Told once focus has settled, not in the middle of its move.
                    const QString text = unreadableDate(box->text(), currentTime());
                    QTimer::singleShot(0, this, [this, text] {
                        nShowMessage(text, QStringLiteral("Error"), kInform, this);
                    });
                }
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                (box == txtFromDate ? static_cast<QWidget*>(cboType) : txtFromDate)->setFocus();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmManual::pickDate(QLineEdit* box)
{
    const auto current = parseTypedDate(box->text());
    const QString picked = sPickDate(current ? *current : currentTime(), this);
    // Without a readable date from the calendar, the box and the list stay unchanged.
    if (!parseTypedDate(picked))
        return;
    box->setText(picked);
    // Setting the text raises no focus event, so the reload has to be asked for here.
    reloadIfDatesValid();
}

void frmManual::AddEntry()
{
    frmDateTime dlg(m_db, this, frmDateTime::Mode::Add, twentyFourHour());
    // Connected before exec, since the dialog reports what it wrote while exec is still running.
    follow(dlg);
    dlg.exec();
}

bool frmManual::twentyFourHour() const
{
    return chkFormat->isChecked();
}

// Keeps this list in step with the editor: after each write the date range is widened to take in
// the new entries, and the list is loaded again.
void frmManual::follow(frmDateTime& dlg)
{
    connect(&dlg, &frmDateTime::entriesWritten, this, [this](const TimeEntry::Entry& e, int days) {
        const auto from = parseTypedDate(txtFromDate->text());
        const auto to = parseTypedDate(txtToDate->text());
        if (from && to) {
            const TimeEntry::Range r =
                TimeEntry::widened({*from, *to}, e.timeIn, days, e.type == 0);
            txtFromDate->setText(RecordsText::shortDate(r.from));
            txtToDate->setText(RecordsText::shortDate(r.to));
        }
        // Called directly, as changing the date texts starts no reload. This replaces m_result
        // while the editor is still open, so the editor must hold its own copy of the values by
        // then.
        LoadEntries();
        ShowEntries();
    });
}

// Copies the selected record into the editor's fields. It must run before the dialog is shown and
// while m_currentRow still belongs to m_result.
void frmManual::preloadEditor(frmDateTime& dlg)
{
    if (!m_result || !m_result->setPosition(m_currentRow))
        return;
    const RecordSet& r = *m_result;
    dlg.nEntryId = r.field(QStringLiteral("HoursWorkedId")).toLongLong();
    // An edit concerns one record, so exactly one employee is in the list.
    dlg.lstNameAdded->clear();
    dlg.lstNameAdded->addItem(frmDateTime::employeeItem(r.text(QStringLiteral("Name")),
                                                        r.text(QStringLiteral("UserId"))));
    const int type = r.field(QStringLiteral("Type")).toInt();
    // The type serves as the index itself here; the editor's box is not shifted by an item for all
    // types as the filter box is.
    dlg.cboType->setCurrentIndex(type);
    const bool h24 = chkFormat->isChecked();
    // The masks go first, so that they match the format in which sFormatTime writes the times
    // below.
    dlg.setTimeMasks(h24);
    const auto timeIn = DateTime::fromVariant(r.field(QStringLiteral("TimeIn")));
    if (type == 0) {
        dlg.txtDateIn->setText(timeIn ? RecordsText::shortDate(*timeIn) : QString());
        dlg.mskTimeIn->setText(timeIn ? sFormatTime(*timeIn) : QString());
        const auto timeOut = DateTime::fromVariant(r.field(QStringLiteral("TimeOut")));
        if (r.field(QStringLiteral("Completed")).toBool() && timeOut) {
            dlg.txtDateOut->setText(RecordsText::shortDate(*timeOut));
            dlg.mskTimeOut->setText(sFormatTime(*timeOut));
        } else {
            // An entry without a clock-out opens with both boxes empty instead of an invented
            // time.
            dlg.txtDateOut->clear();
            dlg.mskTimeOut->clear();
        }
    } else {
        dlg.txtDate->setText(timeIn ? RecordsText::shortDate(*timeIn) : QString());
        const QVariant total = r.field(QStringLiteral("TotalTime"));
        dlg.txtHoursMissed->setText(
            total.isNull() ? QString() : DateFormat::plainNumber(total.toDouble() / 60.0));
        dlg.chkPaid->setChecked(r.field(QStringLiteral("Paid")).toBool());
    }
    // Last, once the type and the fields it governs are in place.
    dlg.UpdateEnabling();
}

void frmManual::EditEntry()
{
    // Without a selected row there would be no record to load into the editor.
    if (m_currentRow < 0)
        return;
    frmDateTime dlg(m_db, this, frmDateTime::Mode::Edit, twentyFourHour());
    follow(dlg);
    preloadEditor(dlg);
    dlg.exec();
}

void frmManual::DeleteEntry()
{
    if (!m_result || !m_result->setPosition(m_currentRow))
        return;
    if (nShowMessage(QStringLiteral("Are you sure you want to delete selected entry?"),
                     QStringLiteral("Delete"), kYesNo, this) != kAnswerFirst)
        return;
    const QList<QTreeWidgetItem*> sel = lstHoursWorked->selectedItems();
    // Remembered before the reload, which rebuilds the list and drops the selection.
    const int remembered = sel.isEmpty() ? 0 : lstHoursWorked->indexOfTopLevelItem(sel.first());
    const QVariant id = m_result->field(QStringLiteral("HoursWorkedId"));
    // Reads the record afresh, with its table and key column, so that the deletion works on its
    // present state and not on the copy loaded with the list.
    auto row = m_db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE HoursWorkedId = ?"),
                            {id}, QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
    if (!row) {
        nShowMessage(guardedMessage(Conflict::Other, true), QStringLiteral("Error!"), kInform,
                     this);
        return;
    }
    // A row another user deleted meanwhile is already what the administrator asked for.
    if (!row->isEmpty()) {
        // When the deletion does not go through, the list and the selection are left alone.
        if (!bGuardedDelete(*row, this))
            return;
    }
    LoadEntries();
    ShowEntries();
    const int shown = lstHoursWorked->topLevelItemCount();
    if (shown > 0) {
        // The row that moved up takes the place of the deleted one. After deleting the last of
        // five (index 4) four remain, so index 3 is chosen. Selecting it also sets m_currentRow
        // and enables the buttons again through rowSelected.
        lstHoursWorked->setCurrentItem(lstHoursWorked->topLevelItem(qMin(remembered, shown - 1)));
        // Only possible after the selection above, because a disabled button cannot take the
        // focus.
        cmdDeleteEntry->setFocus();
    }
}
