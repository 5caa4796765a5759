/*
 * Lists the employees and assigns the selected ones a template for odd and for even weeks. A
 * selection or position change runs refreshTab, which fills the two template lists and points them
 * at the current employee's assignment. A pick in a list goes to the store for the whole
 * selection, after which employees and own weeks are read back and assigned is emitted. List rows
 * are matched to m_employees by index, and template list entries to m_comboTemplates with an
 * offset of one, so these pairs must stay in the same order.
 */
#include "ScheduleEmployeesTab.h"

#include "Clock.h"
#include "Named.h"
#include "VMessage.h"
#include "WholeNames.h"
#include "frmPlanWeeks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

ScheduleEmployeesTab::ScheduleEmployeesTab(SchedulePersistence& store, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("tabEmployees"));
    lstENames = named(new QListWidget(this), QStringLiteral("lstENames"));
    lstENames->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cboOddWeek = named(new QComboBox(this), QStringLiteral("cboOddWeek"));
    cboEvenWeek = named(new QComboBox(this), QStringLiteral("cboEvenWeek"));
    cboOddWeek->setEnabled(false);
    cboEvenWeek->setEnabled(false);
    cmdApplyTemplate = named(new QPushButton(QStringLiteral("&Apply Template to Dates..."), this),
                             QStringLiteral("cmdApplyTemplate"));
    // In a dialog, an auto-default button could be triggered by Enter pressed elsewhere.
    cmdApplyTemplate->setAutoDefault(false);
    cmdApplyTemplate->setEnabled(false);
    lblOwnWeeks = named(new QLabel(this), QStringLiteral("lblOwnWeeks"));
    lblOwnWeeks->setWordWrap(true);
    auto* g = new QGridLayout(this);
    g->addWidget(named(new QLabel(QStringLiteral("Employees"), this), QStringLiteral("Label9")), 0,
                 0);
    g->addWidget(lstENames, 1, 0, 6, 1);
    g->addWidget(
        named(new QLabel(QStringLiteral("First Week Template"), this), QStringLiteral("Label10")),
        1, 1);
    g->addWidget(cboOddWeek, 2, 1);
    g->addWidget(
        named(new QLabel(QStringLiteral("Second Week Template"), this), QStringLiteral("Label11")),
        3, 1);
    g->addWidget(cboEvenWeek, 4, 1);
    g->addWidget(cmdApplyTemplate, 5, 1, Qt::AlignTop | Qt::AlignLeft);
    g->addWidget(lblOwnWeeks, 6, 1, Qt::AlignTop);
    g->setRowStretch(6, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    // The lists show the assignment of the employee at the current position.
    connect(lstENames, &QListWidget::itemSelectionChanged, this, [this] { refreshTab(false); });
    // Both signals are needed: with extended selection the current row can move without the
    // selection changing, and the selection can change while the row stays.
    connect(lstENames, &QListWidget::currentRowChanged, this, [this] { refreshTab(false); });
    // Only a pick by the user assigns; the program's own selections go through setCurrentIndex.
    connect(cboOddWeek, &QComboBox::activated, this, [this](int i) { assignPicked(1, i); });
    connect(cboEvenWeek, &QComboBox::activated, this, [this](int i) { assignPicked(2, i); });
    connect(cmdApplyTemplate, &QPushButton::clicked, this, &ScheduleEmployeesTab::applyTemplate);
}

void ScheduleEmployeesTab::refreshTab(bool loading)
{
    Q_UNUSED(loading);
    // The names are read only while the list is empty, so later refreshes keep the user's
    // selection and position.
    if (lstENames->count() == 0) {
        // Without the blocker, filling the list and resetting its row could call refreshTab again
        // from within itself.
        const QSignalBlocker b(lstENames);
        m_employees = m_store.employeeList(0);
        for (const SchedEmployee& e : m_employees)
            lstENames->addItem(e.name);
        lstENames->setCurrentRow(-1);
        lstENames->clearSelection();
    }
    showOwnWeeks();
    // The selection decides whether assigning is possible, while the current row decides whose
    // assignment is shown.
    const bool any = !lstENames->selectedItems().isEmpty();
    cboOddWeek->setEnabled(any);
    cboEvenWeek->setEnabled(any);
    cmdApplyTemplate->setEnabled(any);
    if (any) {
        // The order matters: filling clears the lists and rebuilds m_comboTemplates, which the
        // selection step then searches.
        FillTempCombos();
        SelectTempInCombos();
    }
}

void ScheduleEmployeesTab::FillTempCombos()
{
    m_comboTemplates = m_store.templates(false);
    for (QComboBox* c : {cboOddWeek, cboEvenWeek}) {
        const QSignalBlocker b(c);
        c->clear();
        // The blank first entry stands for no template, so entry i belongs to m_comboTemplates[i -
        // 1].
        c->addItem(QString());
        for (const TemplateEntry& t : m_comboTemplates)
            c->addItem(t.name);
        showWholeNames(c);
    }
}

// With several employees selected, only the current one's templates are shown, though a pick
// applies to the whole selection.
void ScheduleEmployeesTab::SelectTempInCombos()
{
    const int row = lstENames->currentRow();
    if (row < 0 || row >= m_employees.size())
        return;
    // By identifier, not by the start of the name: "Day" must not stand for "Day Shift".
    auto indexOf = [this](int id) {
        for (int i = 0; i < m_comboTemplates.size(); ++i)
            if (id != 0 && m_comboTemplates[i].id == id)
                return i + 1;
        return 0;
    };
    const QSignalBlocker b1(cboOddWeek);
    const QSignalBlocker b2(cboEvenWeek);
    cboOddWeek->setCurrentIndex(indexOf(m_employees[row].week1));
    cboEvenWeek->setCurrentIndex(indexOf(m_employees[row].week2));
}

// Asks the store for the own weeks of everyone in m_employees, starting with the current week,
// then updates the bold names and the text beside the list. The font is set in both directions, so
// a name loses its bold once its own weeks are gone.
void ScheduleEmployeesTab::showOwnWeeks()
{
    QStringList all;
    for (const SchedEmployee& e : m_employees)
        all << e.userId;
    const DateTime week = dWeekStartDate(currentTime());
    m_own = m_store.ownWeeks(all, week);
    for (int i = 0; i < lstENames->count() && i < m_employees.size(); ++i) {
        QFont f = lstENames->item(i)->font();
        f.setBold(m_own.contains(m_employees[i].userId));
        lstENames->item(i)->setFont(f);
    }
    const int row = lstENames->currentRow();
    // Without a selected employee the label explains the bold names instead of describing one
    // person.
    if (row < 0 || row >= m_employees.size() || lstENames->selectedItems().isEmpty()) {
        lblOwnWeeks->setText(QStringLiteral("Names in bold have weeks of their own from this "
                                            "week on."));
        return;
    }
    const QVector<DateTime> weeks = m_own.value(m_employees[row].userId);
    if (weeks.isEmpty()) {
        lblOwnWeeks->setText(m_employees[row].name +
                             QStringLiteral(" follows the templates from this week on."));
        return;
    }
    // Limits the label's length: with 11 weeks it gives the first 8 dates and then "and 3 more".
    constexpr int kShown = 8;
    QStringList dates;
    for (int i = 0; i < weeks.size() && i < kShown; ++i)
        dates << DateFormat::shortDate(weeks[i]);
    QString text = m_employees[row].name +
                   QStringLiteral(" has weeks of their own from this "
                                  "week on, starting ") +
                   dates.join(QStringLiteral(", "));
    if (weeks.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(weeks.size() - kShown);
    lblOwnWeeks->setText(text + QLatin1Char('.'));
}

// The identifiers follow list order, not the order of selection.
QStringList ScheduleEmployeesTab::selectedIds() const
{
    QStringList ids;
    for (int i = 0; i < lstENames->count(); ++i)
        if (lstENames->item(i)->isSelected() && i < m_employees.size())
            ids << m_employees[i].userId;
    return ids;
}

void ScheduleEmployeesTab::applyTemplate()
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        return;
    // The identifiers were collected beforehand, so the dialog works on the selection as it was
    // when the button was clicked.
    frmPlanWeeks dlg(m_store, ids, dWeekStartDate(currentTime()), this);
    if (dlg.exec() == QDialog::Accepted) {
        showOwnWeeks();
        emit assigned();
    }
}

// Week is 1 for the odd weeks and 2 for the even ones, and index is the picked list entry. The new
// template is stored for the selected employees whatever the answer about their own weeks; the
// answer only decides whether those weeks are reset too.
void ScheduleEmployeesTab::assignPicked(int week, int index)
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        return;
    // The blank entry, or an index outside the list, becomes 0, meaning no template.
    const int id =
        index <= 0 || index > m_comboTemplates.size() ? 0 : m_comboTemplates[index - 1].id;
    // Weeks of their own keep their times whatever the template is: offer to reset those
    // from this week on that the changed template is for. Past weeks stay as they were.
    const DateTime from = dWeekStartDate(currentTime());
    // Passing week restricts the search to odd or even weeks, so the question does not count weeks
    // the other template governs.
    const QHash<QString, QVector<DateTime>> own = m_store.ownWeeks(ids, from, week);
    // Stays at noTime, which requests no reset, unless the user agrees below.
    DateTime resetFrom = DateTime::noTime();
    if (!own.isEmpty()) {
        int weeks = 0;
        // The message gives employees and weeks separately: two employees with 3 and 1 weeks are
        // reported as 2 employees having 4 weeks.
        for (const QVector<DateTime>& w : own)
            weeks += int(w.size());
        const QString text =
            QStringLiteral("%1 of the selected employees %2 %3 %4 of their own from %5 on in "
                           "the %6 weeks, which keep their times whatever the template is.\r"
                           "Reset those weeks to the new template?")
                .arg(own.size())
                .arg(own.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"))
                .arg(weeks)
                .arg(weeks == 1 ? QStringLiteral("week") : QStringLiteral("weeks"))
                .arg(DateFormat::shortDate(from))
                .arg(week == 1 ? QStringLiteral("odd") : QStringLiteral("even"));
        if (nShowMessage(text, QStringLiteral("Weeks of their own"), kYesNo, this) == kAnswerFirst)
            resetFrom = from;
    }
    m_store.assignTemplate(ids, week, id, resetFrom);
    // Read back what was stored, in the list's order, so the lists show the truth.
    m_employees = m_store.employeeList(0);
    // Follows the re-read because it takes names and identifiers from m_employees; a reset may
    // have removed weeks, so the bold names need updating too.
    showOwnWeeks();
    emit assigned();
}
