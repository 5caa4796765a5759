#include "ScheduleEmployeesTab.h"

#include "Clock.h"
#include "Named.h"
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
    cmdApplyTemplate->setAutoDefault(false);
    cmdApplyTemplate->setEnabled(false);
    auto* g = new QGridLayout(this);
    g->addWidget(named(new QLabel(QStringLiteral("Employees"), this), QStringLiteral("Label9")), 0,
                 0);
    g->addWidget(lstENames, 1, 0, 5, 1);
    g->addWidget(
        named(new QLabel(QStringLiteral("First Week Template"), this), QStringLiteral("Label10")),
        1, 1);
    g->addWidget(cboOddWeek, 2, 1);
    g->addWidget(
        named(new QLabel(QStringLiteral("Second Week Template"), this), QStringLiteral("Label11")),
        3, 1);
    g->addWidget(cboEvenWeek, 4, 1);
    g->addWidget(cmdApplyTemplate, 5, 1, Qt::AlignTop | Qt::AlignLeft);
    g->setRowStretch(5, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    // The lists show the assignment of the employee at the current position.
    connect(lstENames, &QListWidget::itemSelectionChanged, this, [this] { refreshTab(false); });
    connect(lstENames, &QListWidget::currentRowChanged, this, [this] { refreshTab(false); });
    // Only a pick by the user assigns; the program's own selections go through setCurrentIndex.
    connect(cboOddWeek, &QComboBox::activated, this, [this](int i) { assignPicked(1, i); });
    connect(cboEvenWeek, &QComboBox::activated, this, [this](int i) { assignPicked(2, i); });
    connect(cmdApplyTemplate, &QPushButton::clicked, this, &ScheduleEmployeesTab::applyTemplate);
}

void ScheduleEmployeesTab::refreshTab(bool loading)
{
    Q_UNUSED(loading);
    if (lstENames->count() == 0) {
        const QSignalBlocker b(lstENames);
        m_employees = m_store.employeeList(0);
        for (const SchedEmployee& e : m_employees)
            lstENames->addItem(e.name);
        lstENames->setCurrentRow(-1);
        lstENames->clearSelection();
    }
    const bool any = !lstENames->selectedItems().isEmpty();
    cboOddWeek->setEnabled(any);
    cboEvenWeek->setEnabled(any);
    cmdApplyTemplate->setEnabled(any);
    if (any) {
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
        c->addItem(QString());
        for (const TemplateEntry& t : m_comboTemplates)
            c->addItem(t.name);
        showWholeNames(c);
    }
}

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
    frmPlanWeeks dlg(m_store, ids, dWeekStartDate(currentTime()), this);
    if (dlg.exec() == QDialog::Accepted)
        emit assigned();
}

void ScheduleEmployeesTab::assignPicked(int week, int index)
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        return;
    const int id =
        index <= 0 || index > m_comboTemplates.size() ? 0 : m_comboTemplates[index - 1].id;
    m_store.assignTemplate(ids, week, id);
    // Read back what was stored, in the list's order, so the lists show the truth.
    m_employees = m_store.employeeList(0);
    emit assigned();
}
