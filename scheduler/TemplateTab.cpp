/*
 * Lets the user pick, create, rename, edit and delete weekly shift templates, one at a time. The
 * template being worked on lives in m_tmpl: its mode says whether there is one, its state whether
 * it has edits or a row in error. The handlers of the list, grid, time fields and buttons change
 * m_tmpl and emit refresh(), and refreshTab then sets the controls from mode and state. Before
 * another template takes its place, commitEdit takes over a field still being typed into and
 * askSave then offers the edits; the order matters because the commit can be what makes the
 * template changed.
 */
#include "TemplateTab.h"

#include "Named.h"
#include "VMessage.h"
#include "frmSchedName.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace {

const QString kWarning = QStringLiteral("Warning");
const QString kSaveTemplate = QStringLiteral("Do you want to save the current template?");

} // namespace

TemplateTab::TemplateTab(SchedulePersistence& store, const SchedulerShared& shared, QWidget* parent)
    : HourGridTab(store, shared, QStringLiteral("picTemplate"), QStringLiteral("lblTCol"),
                  QStringLiteral("fraTCol"), QStringLiteral("hscHrs"),
                  {QStringLiteral("mebTFrom1"), QStringLiteral("mebTTo1"),
                   QStringLiteral("mebTFrom2"), QStringLiteral("mebTTo2")},
                  parent)
{
    setObjectName(QStringLiteral("tabTemplates"));
    lblSched = named(new QLabel(QStringLiteral("Schedule"), this), QStringLiteral("lblSched"));
    lstSchedules = named(new QListWidget(this), QStringLiteral("lstSchedules"));
    cmdNew = named(new QPushButton(QStringLiteral("&New"), this), QStringLiteral("cmdNew"));
    cmdDelete =
        named(new QPushButton(QStringLiteral("&Delete"), this), QStringLiteral("cmdDelete"));
    lblETemp = named(new QLabel(this), QStringLiteral("lblETemp"));
    txtTempName = named(new QLineEdit(this), QStringLiteral("txtTempName"));
    txtTempName->setMaxLength(kTemplateNameLength);
    lstDays = named(new QListWidget(this), QStringLiteral("lstDays"));
    m_grid->setRowHeight(22);
    m_grid->setVisibleRows(7);
    // The grid is given the address of the matrix, so a template is changed by refilling m_tmpl in
    // place and asking the grid to repaint.
    m_grid->setMatrix(&m_tmpl.matrix);
    for (QPushButton* b : {cmdNew, cmdDelete})
        b->setAutoDefault(false);

    auto* g = new QGridLayout(this);
    g->addWidget(lblSched, 0, 0);
    g->addWidget(lstSchedules, 1, 0, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdDelete);
    g->addLayout(buttons, 4, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblETemp);
    nameRow->addWidget(txtTempName, 1);
    g->addLayout(nameRow, 0, 1);
    // The name row keeps its place while hidden, so nothing moves when a template is picked.
    for (QWidget* w : std::initializer_list<QWidget*>{lblETemp, txtTempName}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    g->addWidget(m_captions, 1, 1);
    g->addWidget(m_grid, 2, 1);
    g->addWidget(m_hourBar, 3, 1);
    auto* fields = new QGridLayout;
    fields->addWidget(lstDays, 0, 0, 4, 1, Qt::AlignTop);
    const QString heads[] = {QStringLiteral("From:"), QStringLiteral("To:"),
                             QStringLiteral("From:"), QStringLiteral("To:")};
    const QString labelNames[] = {QStringLiteral("lblTFrom1"), QStringLiteral("lblTTo1"),
                                  QStringLiteral("lblTFrom2"), QStringLiteral("lblTTo2")};
    // Two rows of label and field pairs: i = 3 puts its label in row 1, column 3 and its field in
    // row 1, column 4.
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(named(new QLabel(heads[i], this), labelNames[i]), i / 2, 1 + 2 * (i % 2));
        fields->addWidget(m_fields[i], i / 2, 2 + 2 * (i % 2));
    }
    m_status->setObjectName(QStringLiteral("lblTimeStatus"));
    fields->addWidget(m_status, 2, 1, 1, 5);
    fields->setColumnStretch(5, 1);
    fields->setRowStretch(3, 1);
    lstDays->setMaximumHeight(lstDays->fontMetrics().height() * 8);
    lstDays->setMaximumWidth(120);
    g->addLayout(fields, 4, 1, 2, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(5, 1);
    lstSchedules->setMaximumWidth(170);

    // Templates load on a click or activation, not on a change of the current row, so
    // setCurrentRow from code loads nothing. The day list below does react to row changes, which
    // is why code that moves its row blocks its signals.
    connect(lstSchedules, &QListWidget::itemClicked, this, &TemplateTab::lstSchedules_Click);
    connect(lstSchedules, &QListWidget::itemActivated, this, &TemplateTab::lstSchedules_Click);
    connect(lstDays, &QListWidget::currentRowChanged, this, &TemplateTab::lstDays_Click);
    connect(cmdNew, &QPushButton::clicked, this, &TemplateTab::cmdNew_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &TemplateTab::cmdDelete_Click);
    connect(txtTempName, &QLineEdit::editingFinished, this, &TemplateTab::txtTempName_LostFocus);
    chainFields(lstDays);
}

// Times first, then the name. A changed name goes to the store at once and does not wait for Save.
void TemplateTab::commitEdit()
{
    HourGridTab::commitEdit();
    if (txtTempName->isModified())
        txtTempName_LostFocus();
}

bool TemplateTab::settle(bool closing)
{
    // A template still in error is offered too on closing, so it is never lost unasked.
    if (m_tmpl.state != Changed && !(closing && m_tmpl.state == ShiftError))
        return true;
    if (nShowMessage(kSaveTemplate, kWarning, kYesNo, this) == kAnswerFirst)
        return save();
    // Declining only resets the state; the edited matrix stays until the caller loads, clears or
    // leaves the template.
    m_tmpl.state = Unchanged;
    return true;
}

bool TemplateTab::askSave()
{
    return settle(false);
}

void TemplateTab::prepare(bool savedElsewhere)
{
    Q_UNUSED(savedElsewhere);
    // A template left in error (for the Employees tab) waits as it was.
    if (m_tmpl.state == ShiftError)
        return;
    m_tmpl.mode = TemplateMode::None;
    ClearTemplate();
}

// The mode is noted before m_tmpl is handed to the store, as it decides afterwards whether
// templatesChanged goes out: a new template is announced, an edited one is not. On failure the
// list and the edits stay as they are.
bool TemplateTab::save()
{
    const bool creating = m_tmpl.mode == TemplateMode::Creating;
    if (!fieldsSettled() || !m_store.MatrixToTable(m_tmpl))
        return false;
    FillTemplateList();
    if (creating)
        emit templatesChanged();
    return true;
}

// Closes the template along with its edits, so one that was being created is gone and one from the
// list has to be picked again.
void TemplateTab::cancel()
{
    m_tmpl.mode = TemplateMode::None;
    m_tmpl.state = Unchanged;
    ClearTemplate();
}

void TemplateTab::refreshTab(bool loading)
{
    if (loading) {
        m_tmpl.mode = TemplateMode::None;
        m_tmpl.state = Unchanged;
    }
    // The store is read while the list is empty, which is how cmdDelete_Click asks for a fresh
    // list. Right after a save this is skipped, since save() has filled the list itself.
    if (!(m_tmpl.state == Saved && !loading) && lstSchedules->count() == 0)
        FillTemplateList();
    showHeaders();
    if (m_tmpl.mode == TemplateMode::None) {
        // Without a template no day is chosen: after a deletion the list starts afresh.
        const QSignalBlocker b(lstDays);
        lstDays->clear();
        lstDays->addItems(SetDays());
        lstDays->setCurrentRow(-1);
    }
    if (loading) {
        cmdDelete->setEnabled(false);
        emptyFields(false);
        lblETemp->hide();
        txtTempName->hide();
        return;
    }
    const bool error = m_tmpl.state == ShiftError;
    // The rows are noted only on the step into the error. Later refreshes during the same error
    // find m_locked set and leave the noted rows alone.
    if (error && !m_locked) {
        m_lockedDay = lstDays->currentRow();
        m_lockedTemplate = lstSchedules->currentRow();
    }
    lstDays->setEnabled(!error);
    lstSchedules->setEnabled(!error);
    cmdNew->setEnabled(!error);
    if (!error && m_locked) {
        const QSignalBlocker b1(lstDays);
        const QSignalBlocker b2(lstSchedules);
        lstDays->setCurrentRow(m_lockedDay);
        lstSchedules->setCurrentRow(m_lockedTemplate);
    }
    m_locked = error;
    m_grid->setAcceptInput(m_tmpl.mode != TemplateMode::None);
    switch (m_tmpl.mode) {
    case TemplateMode::None:
        cmdDelete->setEnabled(false);
        // With no template there is nothing to store, so Save and Cancel must not be offered.
        m_tmpl.state = Unchanged;
        emptyFields(false);
        lblETemp->hide();
        txtTempName->hide();
        break;
    case TemplateMode::Creating:
    case TemplateMode::Editing:
        cmdDelete->setEnabled(m_tmpl.mode == TemplateMode::Editing && !error);
        lblETemp->setText(m_tmpl.mode == TemplateMode::Creating
                              ? QStringLiteral("Creating Template")
                              : QStringLiteral("Editing Template"));
        lblETemp->show();
        // A name still being typed is not overwritten by a refresh. Code that switches templates
        // therefore clears the modified flag first, or the old text would stay.
        if (!txtTempName->isModified())
            txtTempName->setText(m_tmpl.name);
        txtTempName->setEnabled(m_tmpl.mode == TemplateMode::Editing && !error);
        txtTempName->show();
        enableFields(lstDays->currentRow() >= 0);
        break;
    }
}

// Row i of the list stands for m_listTemplates[i], so both are refilled together. The edited
// template is found again by its ID, because its row can move when names are added or changed;
// while one is being created, no row is selected.
void TemplateTab::FillTemplateList()
{
    const QSignalBlocker b(lstSchedules);
    lstSchedules->clear();
    m_listTemplates = m_store.templates(true);
    for (const TemplateEntry& t : m_listTemplates) {
        // A name wider than the list shows whole when the pointer rests on it.
        auto* item = new QListWidgetItem(t.name, lstSchedules);
        item->setToolTip(t.name);
    }
    lstSchedules->setCurrentRow(-1);
    for (int i = 0; i < m_listTemplates.size(); ++i)
        if (m_tmpl.mode == TemplateMode::Editing && m_listTemplates[i].id == m_tmpl.id)
            lstSchedules->setCurrentRow(i);
}

void TemplateTab::lstSchedules_Click()
{
    const int i = lstSchedules->currentRow();
    if (i < 0 || i >= m_listTemplates.size())
        return;
    commitEdit();
    if (m_tmpl.state == Changed) {
        const int picked = m_listTemplates[i].id;
        if (!askSave()) {
            emit refresh();
            return;
        }
        // The list was read again when it was saved; pick the same template in it.
        for (int j = 0; j < m_listTemplates.size(); ++j)
            if (m_listTemplates[j].id == picked) {
                const QSignalBlocker b(lstSchedules);
                lstSchedules->setCurrentRow(j);
            }
    }
    // Read again because save() may have refilled the list and moved the picked template; i can be
    // out of date by now.
    const int row = lstSchedules->currentRow();
    if (row < 0 || row >= m_listTemplates.size())
        return;
    m_store.loadTemplate(m_tmpl, m_listTemplates[row].id);
    if (m_tmpl.name.isEmpty())
        m_tmpl.name = m_listTemplates[row].name;
    // The error row, the scroll position and the modified mark belong to the previous template and
    // must not carry over.
    m_grid->setErrorRow(-1);
    m_hourBar->setValue(0);
    m_grid->update();
    txtTempName->setModified(false);
    fillFields();
    emit refresh();
}

void TemplateTab::lstDays_Click()
{
    const int day = lstDays->currentRow();
    if (day < 0) {
        emptyFields(false);
        return;
    }
    fillFieldsFrom(m_tmpl.matrix, day);
    if (m_tmpl.mode != TemplateMode::None)
        enableFields(true);
}

// With no day chosen the fields are emptied but stay enabled or disabled as they were, judged by
// the first of them.
void TemplateTab::fillFields()
{
    const int day = lstDays->currentRow();
    if (day < 0) {
        emptyFields(m_fields[0]->isEnabled());
        return;
    }
    fillFieldsFrom(m_tmpl.matrix, day);
}

// Empties the week and the list selection only. Mode, state and name are left to the caller, which
// sets them before or after.
void TemplateTab::ClearTemplate()
{
    InitMatrix(m_tmpl.matrix, kHours + 1, 7);
    m_grid->setErrorRow(-1);
    m_hourBar->setValue(0);
    const QSignalBlocker b(lstSchedules);
    lstSchedules->setCurrentRow(-1);
    lstSchedules->clearSelection();
    m_grid->update();
}

// A day can stay selected while no template is open; -1 then keeps typed times from being applied
// to a row.
int TemplateTab::fieldRow() const
{
    return m_tmpl.mode == TemplateMode::None ? -1 : lstDays->currentRow();
}

void TemplateTab::fieldsApplied(int day)
{
    // Typed times give at most two shifts, which also ends an error on this day.
    if (m_tmpl.state == ShiftError && m_grid->errorRow() == day)
        m_grid->setErrorRow(-1);
    // For an error on row 2, times typed for day 2 have just set the error row to -1, so the state
    // becomes Changed. Times typed for day 4 leave the error row at 2 and the state at ShiftError.
    if (m_tmpl.state != ShiftError || m_grid->errorRow() < 0)
        m_tmpl.state = Changed;
    m_grid->update();
    emit refresh();
}

// While a row is in error only that row takes the mouse, so it has to be put right before another
// is drawn on.
bool TemplateTab::acceptsPress(int row) const
{
    return m_tmpl.mode != TemplateMode::None &&
           !(m_tmpl.state == ShiftError && row != m_grid->errorRow());
}

void TemplateTab::rowPressed(int row)
{
    if (lstDays->count() > row) {
        const QSignalBlocker b(lstDays);
        lstDays->setCurrentRow(row);
    }
    // The day list's signal was blocked, so lstDays_Click did not run and the fields are filled
    // here. The press already counts as a change; a row in error keeps its state until the
    // release.
    fillFields();
    if (m_tmpl.state != ShiftError)
        m_tmpl.state = Changed;
    emit refresh();
}

void TemplateTab::rowReleased(int row, int shifts)
{
    gridReleased(m_tmpl.state, row, shifts);
    fillFields();
    emit refresh();
}

void TemplateTab::cmdNew_Click()
{
    commitEdit();
    if (!askSave()) {
        emit refresh();
        return;
    }
    QString name;
    if (!bAskNewTemplateName(this, m_store, name)) {
        // The former template is not brought back when the name dialog is cancelled: its edits
        // were settled above, and the tab is left without a template.
        m_tmpl.mode = TemplateMode::None;
        ClearTemplate();
        emit refresh();
        return;
    }
    ClearTemplate();
    SchedulePersistence::newTemplate(m_tmpl, name);
    // Without this, refreshTab would take the old text for a name being typed and not show the new
    // one.
    txtTempName->setModified(false);
    fillFields();
    emit refresh();
}

void TemplateTab::cmdDelete_Click()
{
    if (m_tmpl.mode != TemplateMode::Editing)
        return;
    // The number of users goes into the question, so the user knows who is affected before
    // agreeing. If the store then fails, the template stays open untouched.
    const int users = m_store.nTemplateUsers(m_tmpl.id);
    if (nShowMessage(SchedulePersistence::sDeleteQuestion(m_tmpl.name, users), kWarning, kYesNo,
                     this) != kAnswerFirst)
        return;
    if (!m_store.deleteTemplate(m_tmpl))
        return;
    m_tmpl.mode = TemplateMode::None;
    m_tmpl.state = Unchanged;
    ClearTemplate();
    emit templatesChanged();
    // An empty list makes refreshTab read the templates again.
    lstSchedules->clear();
    m_listTemplates.clear();
    emit refresh();
}

void TemplateTab::txtTempName_LostFocus()
{
    if (!txtTempName->isModified())
        return;
    // Cleared before the store is called, because editingFinished comes on Enter and again when
    // the focus leaves, and commitEdit calls this too; the later calls then return at once.
    txtTempName->setModified(false);
    const QString typed = txtTempName->text();
    if (m_tmpl.mode == TemplateMode::Editing && typed != m_tmpl.name &&
        m_store.renameTemplate(m_tmpl, typed)) {
        FillTemplateList();
        emit templatesChanged();
    }
    // Shows the name the template really has, so a refused rename puts the old one back.
    txtTempName->setText(m_tmpl.name);
}
