/*
 * Lets the user design stored reports: a report is picked in the list on the left, and six tabs
 * show and change its parts. A change goes from a widget's signal to m_design, and RefreshTab then
 * reads the visible tab back from m_design, so the widgets hold no state of their own about the
 * report beyond what is being entered. Filling a list blocks its signals, which is why RefreshTab
 * ends by calling updateTabButtons itself. The constructor must create all widgets before
 * connectControls and LoadReports run, because both reach into every tab.
 */
#include "frmReportBuilder.h"

#include "ListHelpers.h"
#include "Named.h"
#include "OpenDatabase.h"
#include "Placement.h"
#include "ReportRunner.h"
#include "VMessage.h"
#include "frmGetVariable.h"
#include "frmJoinCondition.h"
#include "frmNewReport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Push button with an object name, used for all the buttons of this window.
QPushButton* button(const QString& text, QWidget* parent, const char* name)
{
    auto* b = named(new QPushButton(text, parent), name);
    // Enter in a text box must not press a button of the window.
    b->setAutoDefault(false);
    return b;
}

QListWidget* list(QWidget* parent, const char* name)
{
    return named(new QListWidget(parent), name);
}

// A label over its control.
QVBoxLayout* labelled(const QString& caption, QWidget* control)
{
    auto* l = new QVBoxLayout;
    auto* lbl = new QLabel(caption, control->parentWidget());
    lbl->setBuddy(control);
    l->addWidget(lbl);
    l->addWidget(control);
    return l;
}

// The "available | buttons | chosen" arrangement of the moving tabs.
void moveLayout(QWidget* tab, QLayout* left, const QList<QPushButton*>& buttons, QLayout* right)
{
    auto* mid = new QVBoxLayout;
    // A stretch above and one below keep the buttons together at mid height, while the equal
    // factors given to left and right make the two sides share the remaining width.
    mid->addStretch();
    for (QPushButton* b : buttons)
        mid->addWidget(b);
    mid->addStretch();
    auto* lay = new QHBoxLayout(tab);
    lay->addLayout(left, 1);
    lay->addLayout(mid);
    lay->addLayout(right, 1);
}

// The texts are copied out, so the result stays valid when a following RefreshTab empties the list
// it came from.
QStringList itemsOf(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out.append(l->item(i)->text());
    return out;
}

// The items of `all` that `chosen` does not hold (whole texts compared, so a chosen
// "UserInfo.Lunch" does not hide "UserInfo.LunchPunchOut").
QStringList without(const QStringList& all, const QStringList& chosen)
{
    // Order follows `all`, and the comparison is case-sensitive. An empty `chosen` gives back
    // everything.
    QStringList out;
    for (const QString& s : all)
        if (!chosen.contains(s))
            out.append(s);
    return out;
}

// Replaces the whole content and leaves no row current. Items go in exactly in the order given,
// which removeSelected and variableChosen depend on when they use a list row as a row of the
// design.
void fill(QListWidget* l, const QStringList& items)
{
    // Without this, emptying a list with a selected row would run the selection slots halfway
    // through a refill. The caller has to update the buttons afterwards.
    const QSignalBlocker block(l);
    l->clear();
    l->addItems(items);
    l->setCurrentRow(-1);
}

} // namespace

frmReportBuilder::frmReportBuilder(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_design(db, this)
{
    setObjectName(QStringLiteral("frmReportBuilder"));
    setWindowTitle(QStringLiteral("Visual Report Builder"));

    lstReports = list(this, "lstReports");
    cmdNewReport = button(QStringLiteral("&New Report"), this, "cmdNewReport");
    cmdEditReport = button(QStringLiteral("&Edit Report Name"), this, "cmdEditReport");
    cmdDeleteReport = button(QStringLiteral("&Delete Report"), this, "cmdDeleteReport");
    cmdSeeSQL = button(QStringLiteral("See &SQL"), this, "cmdSeeSQL");
    cmdExit = button(QStringLiteral("E&xit"), this, "cmdExit");
    tabReportBuilder = named(new QTabWidget(this), "tabReportBuilder");
    // The order of these calls has to match the Tab enum, since RefreshTab switches on the tab
    // index: Tables is 0, Display 1, and so on to Order By at 5. A new tab needs its enum value in
    // the same position.
    tabReportBuilder->addTab(buildTablesTab(), QStringLiteral("Tables"));
    tabReportBuilder->addTab(buildDisplayTab(), QStringLiteral("Display"));
    tabReportBuilder->addTab(buildVariablesTab(), QStringLiteral("Variables"));
    tabReportBuilder->addTab(buildCriteriaTab(), QStringLiteral("Criteria"));
    tabReportBuilder->addTab(buildGroupByTab(), QStringLiteral("Group By"));
    tabReportBuilder->addTab(buildOrderByTab(), QStringLiteral("Order By"));

    auto* left = labelled(QStringLiteral("Report List"), lstReports);
    for (QPushButton* b : {cmdNewReport, cmdEditReport, cmdDeleteReport, cmdSeeSQL, cmdExit})
        left->addWidget(b);
    auto* lay = new QHBoxLayout(this);
    lay->addLayout(left, 1);
    lay->addWidget(tabReportBuilder, 3);

    // The label is a child of the window but is put in no layout, so showAdditionalInfo can move
    // it freely over the lists. With a fixed width and word wrap, a longer text makes it taller,
    // not wider.
    txtAdditionalInfo = named(new QLabel(this), "txtAdditionalInfo");
    txtAdditionalInfo->setWordWrap(true);
    txtAdditionalInfo->setAlignment(Qt::AlignCenter);
    txtAdditionalInfo->setStyleSheet(
        QStringLiteral("QLabel { background: yellow; color: black; border: 1px solid black; "
                       "padding: 2px; }"));
    txtAdditionalInfo->setFixedWidth(240);
    txtAdditionalInfo->hide();
    // A list widget receives its mouse events on its viewport, so a filter on the list itself
    // would not see the presses. The same four lists are named again in eventFilter, and both
    // places must agree.
    for (QListWidget* l :
         {lstExpression, lstGroupedBy, lstGroupByAvailable, lstCriteriaExpressions})
        l->viewport()->installEventFilter(this);

    // Connecting comes after all tabs are built, because a connection needs its sender to exist.
    // LoadReports comes last and brings buttons and tabs into their first state.
    connectControls();
    resize(860, 480);
    LoadReports();
}

frmReportBuilder::~frmReportBuilder() = default;

QWidget* frmReportBuilder::buildTablesTab()
{
    // Created without a parent: addTab in the constructor puts the page into the tab widget, which
    // then owns it along with the lists and buttons made as its children.
    auto* tab = new QWidget;
    lstAvailableTables = list(tab, "lstAvailableTables");
    lstSelectedTables = list(tab, "lstSelectedTables");
    cmdAddOneTable = button(QStringLiteral("&Add >"), tab, "cmdAddOneTable");
    cmdRemoveOneTable = button(QStringLiteral("< &Remove"), tab, "cmdRemoveOneTable");
    cmdRemoveAllTables = button(QStringLiteral("<< Remove All"), tab, "cmdRemoveAllTables");
    moveLayout(tab, labelled(QStringLiteral("Available Tables"), lstAvailableTables),
               {cmdAddOneTable, cmdRemoveOneTable, cmdRemoveAllTables},
               labelled(QStringLiteral("Selected Tables"), lstSelectedTables));
    return tab;
}

QWidget* frmReportBuilder::buildDisplayTab()
{
    auto* tab = new QWidget;
    lstDisplayFieldNames = list(tab, "lstDisplayFieldNames");
    // Holds either a field name copied in by a click on the field list or an expression typed by
    // hand; both are added the same way.
    txtExpression = named(new QLineEdit(tab), "txtExpression");
    lstExpression = list(tab, "lstExpression");
    cmdAddOneExpression = button(QStringLiteral("&Add >"), tab, "cmdAddOneExpression");
    cmdAddAllExpressions = button(QStringLiteral("Add All >>"), tab, "cmdAddAllExpressions");
    cmdRemoveOneExpression = button(QStringLiteral("&Remove"), tab, "cmdRemoveOneExpression");
    cmdRemoveAllExpressions = button(QStringLiteral("Remove All"), tab, "cmdRemoveAllExpressions");
    auto* left = labelled(QStringLiteral("Field List"), lstDisplayFieldNames);
    left->addLayout(labelled(QStringLiteral("Expression"), txtExpression));
    moveLayout(tab, left,
               {cmdAddOneExpression, cmdAddAllExpressions, cmdRemoveOneExpression,
                cmdRemoveAllExpressions},
               labelled(QStringLiteral("Expression List"), lstExpression));
    return tab;
}

QWidget* frmReportBuilder::buildVariablesTab()
{
    auto* tab = new QWidget;
    txtVariableName = named(new QLineEdit(tab), "txtVariableName");
    cboVariableType = named(new QComboBox(tab), "cboVariableType");
    txtDefaultValue = named(new QLineEdit(tab), "txtDefaultValue");
    cmdAddVariable = button(QStringLiteral("&Add >"), tab, "cmdAddVariable");
    lstVariableNames = list(tab, "lstVariableNames");
    // Both labels describe the variable selected in the list above them. variableChosen fills them
    // and RefreshTab clears them.
    lblType = named(new QLabel(tab), "lblType");
    lblDefault = named(new QLabel(tab), "lblDefault");
    lblDefault->setWordWrap(true);
    cmdRemoveVariable = button(QStringLiteral("&Remove"), tab, "cmdRemoveVariable");
    auto* left = new QVBoxLayout;
    left->addLayout(labelled(QStringLiteral("Variable Name"), txtVariableName));
    left->addLayout(labelled(QStringLiteral("Variable Type"), cboVariableType));
    left->addLayout(labelled(QStringLiteral("Default Value"), txtDefaultValue));
    left->addStretch();
    auto* right = labelled(QStringLiteral("Variable Names"), lstVariableNames);
    right->addWidget(lblType);
    right->addWidget(lblDefault);
    right->addWidget(cmdRemoveVariable, 0, Qt::AlignLeft);
    moveLayout(tab, left, {cmdAddVariable}, right);
    return tab;
}

QWidget* frmReportBuilder::buildCriteriaTab()
{
    auto* tab = new QWidget;
    cboCriteriaLeftExpression = named(new QComboBox(tab), "cboCriteriaLeftExpression");
    cboCriteriaLeftExpression->setEditable(true);
    // An editable combo box would by default add the typed text to its items on Enter. The list
    // should keep offering just the fields of the chosen tables.
    cboCriteriaLeftExpression->setInsertPolicy(QComboBox::NoInsert);
    cboCondition = named(new QComboBox(tab), "cboCondition");
    cboCriteriaRightExpression = named(new QComboBox(tab), "cboCriteriaRightExpression");
    cboCriteriaRightExpression->setEditable(true);
    cboCriteriaRightExpression->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed: no completion turns it into a variable's name.
    cboCriteriaRightExpression->setCompleter(nullptr);
    // The filter sees Enter before the line edit does, which lets eventFilter mark the text as
    // typed before the combo box reports an item as activated.
    cboCriteriaRightExpression->lineEdit()->installEventFilter(this);
    auto* fra = named(new QGroupBox(QStringLiteral("Add Using "), tab), "fraAddUsing");
    // Radio buttons under one parent exclude each other, so the group box has to be the parent of
    // both. With AND checked at the start, exactly one is on, and addCriterion needs to read only
    // optAndCriteria.
    optAndCriteria = named(new QRadioButton(QStringLiteral("AND"), fra), "optAndCriteria");
    optOrCriteria = named(new QRadioButton(QStringLiteral("OR"), fra), "optOrCriteria");
    optAndCriteria->setChecked(true);
    auto* fl = new QHBoxLayout(fra);
    fl->addWidget(optAndCriteria);
    fl->addWidget(optOrCriteria);
    cmdAddCriteria = button(QStringLiteral("Add >"), tab, "cmdAddCriteria");
    lstCriteriaExpressions = list(tab, "lstCriteriaExpressions");
    cmdRemoveCriteria = button(QStringLiteral("&Remove"), tab, "cmdRemoveCriteria");
    auto* left = new QVBoxLayout;
    left->addLayout(labelled(QStringLiteral("Field/Expression"), cboCriteriaLeftExpression));
    left->addLayout(labelled(QStringLiteral("Must Be"), cboCondition));
    left->addLayout(labelled(QStringLiteral("Expression/Variable"), cboCriteriaRightExpression));
    left->addWidget(fra);
    left->addStretch();
    auto* right = labelled(QStringLiteral("Criteria Conditions"), lstCriteriaExpressions);
    right->addWidget(cmdRemoveCriteria, 0, Qt::AlignLeft);
    moveLayout(tab, left, {cmdAddCriteria}, right);
    return tab;
}

QWidget* frmReportBuilder::buildGroupByTab()
{
    auto* tab = new QWidget;
    // Decides what the Available list offers: index 0 stands for the fields of the chosen tables,
    // index 1 for the report's own expressions. RefreshTab relies on these positions.
    cboGroupByType = named(new QComboBox(tab), "cboGroupByType");
    lstGroupByAvailable = list(tab, "lstGroupByAvailable");
    lstGroupedBy = list(tab, "lstGroupedBy");
    cmdAddOneGroupBy = button(QStringLiteral("&Add >"), tab, "cmdAddOneGroupBy");
    cmdAddAllGroupBy = button(QStringLiteral("Add All >>"), tab, "cmdAddAllGroupBy");
    cmdRemoveOneGroupBy = button(QStringLiteral("< &Remove"), tab, "cmdRemoveOneGroupBy");
    cmdRemoveAllGroupBy = button(QStringLiteral("<< Remove All"), tab, "cmdRemoveAllGroupBy");
    auto* left = labelled(QStringLiteral("Group By Type"), cboGroupByType);
    left->addLayout(labelled(QStringLiteral("Available"), lstGroupByAvailable));
    moveLayout(tab, left,
               {cmdAddOneGroupBy, cmdAddAllGroupBy, cmdRemoveOneGroupBy, cmdRemoveAllGroupBy},
               labelled(QStringLiteral("Grouped By"), lstGroupedBy));
    return tab;
}

QWidget* frmReportBuilder::buildOrderByTab()
{
    auto* tab = new QWidget;
    lstOrderByAvailable = list(tab, "lstOrderByAvailable");
    lstOrderedBy = list(tab, "lstOrderedBy");
    cmdAddOneOrderBy = button(QStringLiteral("&Add >"), tab, "cmdAddOneOrderBy");
    cmdAddAllOrderBy = button(QStringLiteral("Add All >>"), tab, "cmdAddAllOrderBy");
    cmdRemoveOneOrderBy = button(QStringLiteral("< &Remove"), tab, "cmdRemoveOneOrderBy");
    cmdRemoveAllOrderBy = button(QStringLiteral("<< Remove All"), tab, "cmdRemoveAllOrderBy");
    moveLayout(tab, labelled(QStringLiteral("Available"), lstOrderByAvailable),
               {cmdAddOneOrderBy, cmdAddAllOrderBy, cmdRemoveOneOrderBy, cmdRemoveAllOrderBy},
               labelled(QStringLiteral("Order By"), lstOrderedBy));
    return tab;
}

void frmReportBuilder::connectControls()
{
    // Selection, not the current row: a list that takes the focus gets a current row unasked.
    connect(lstReports, &QListWidget::itemSelectionChanged, this, &frmReportBuilder::reportChosen);
    connect(cmdNewReport, &QPushButton::clicked, this, &frmReportBuilder::cmdNewReport_Click);
    connect(cmdEditReport, &QPushButton::clicked, this, &frmReportBuilder::cmdEditReport_Click);
    connect(cmdDeleteReport, &QPushButton::clicked, this, &frmReportBuilder::cmdDeleteReport_Click);
    connect(cmdSeeSQL, &QPushButton::clicked, this, &frmReportBuilder::cmdSeeSQL_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    // Only the visible tab is ever refilled, so a switch has to refresh the tab being shown. For
    // example, tables added on the first tab reach the field list of the Display tab this way.
    connect(tabReportBuilder, &QTabWidget::currentChanged, this, &frmReportBuilder::RefreshTab);

    // Every list's selection and every input's text decide which buttons may be pressed.
    for (QListWidget* l : {lstAvailableTables, lstSelectedTables, lstDisplayFieldNames,
                           lstExpression, lstVariableNames, lstCriteriaExpressions,
                           lstGroupByAvailable, lstGroupedBy, lstOrderByAvailable, lstOrderedBy})
        connect(l, &QListWidget::itemSelectionChanged, this, &frmReportBuilder::updateTabButtons);
    for (QLineEdit* t : {txtExpression, txtVariableName, txtDefaultValue})
        connect(t, &QLineEdit::textChanged, this, &frmReportBuilder::updateTabButtons);
    for (QComboBox* c : {cboVariableType, cboCondition})
        connect(c, &QComboBox::currentIndexChanged, this, &frmReportBuilder::updateTabButtons);
    // These two boxes are editable, so their text can change while the index stays the same; the
    // text is what addCriterion needs, hence editTextChanged.
    for (QComboBox* c : {cboCriteriaLeftExpression, cboCriteriaRightExpression})
        connect(c, &QComboBox::editTextChanged, this, &frmReportBuilder::updateTabButtons);

    // Tables
    connect(cmdAddOneTable, &QPushButton::clicked, this, &frmReportBuilder::addTable);
    connect(lstAvailableTables, &QListWidget::itemDoubleClicked, this, &frmReportBuilder::addTable);
    // The button and a double-click share one handler, here and on the other tabs, so both ways
    // follow the same checks.
    const auto removeTable = [this] { removeSelected(DesignList::Tables, lstSelectedTables); };
    connect(cmdRemoveOneTable, &QPushButton::clicked, this, removeTable);
    connect(lstSelectedTables, &QListWidget::itemDoubleClicked, this, removeTable);
    connect(cmdRemoveAllTables, &QPushButton::clicked, this, [this] {
        m_design.removeAll(DesignList::Tables);
        RefreshTab();
    });

    // Display
    const auto addExpression = [this] {
        const QString text = txtExpression->text();
        if (text.isEmpty())
            return;
        // Cleared here because RefreshTab leaves this box alone. The text was copied before, so
        // clearing does not lose it.
        txtExpression->clear();
        addTexts(DesignList::Expressions, {text});
    };
    connect(cmdAddOneExpression, &QPushButton::clicked, this, addExpression);
    connect(txtExpression, &QLineEdit::returnPressed, this, addExpression);
    connect(lstDisplayFieldNames, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { txtExpression->setText(i->text()); });
    connect(lstDisplayFieldNames, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) {
                // The first click of a double-click has already copied the name into the box
                // through itemClicked. Clearing it keeps the same field from being added a second
                // time with the Add button.
                txtExpression->clear();
                addTexts(DesignList::Expressions, {i->text()});
            });
    // Adds what the list shows, which already leaves out the fields chosen before, in the order
    // shown.
    connect(cmdAddAllExpressions, &QPushButton::clicked, this,
            [this] { addTexts(DesignList::Expressions, itemsOf(lstDisplayFieldNames)); });
    const auto removeExpression = [this] {
        removeSelected(DesignList::Expressions, lstExpression);
    };
    connect(cmdRemoveOneExpression, &QPushButton::clicked, this, removeExpression);
    connect(lstExpression, &QListWidget::itemDoubleClicked, this, removeExpression);
    connect(cmdRemoveAllExpressions, &QPushButton::clicked, this, [this] {
        m_design.removeAll(DesignList::Expressions);
        RefreshTab();
    });

    // Variables
    connect(cmdAddVariable, &QPushButton::clicked, this, [this] {
        // The enabled state carries the checks made in updateTabButtons: a name, a default value
        // and a type index of at least 0 are present once this test passes.
        if (!cmdAddVariable->isEnabled())
            return;
        m_design.addVariable(txtVariableName->text(), cboVariableType->currentIndex(),
                             txtDefaultValue->text());
        RefreshTab();
    });
    // This list has two listeners for its selection: updateTabButtons for the Remove button, and
    // this one for the type and default labels.
    connect(lstVariableNames, &QListWidget::itemSelectionChanged, this,
            &frmReportBuilder::variableChosen);
    connect(cmdRemoveVariable, &QPushButton::clicked, this,
            [this] { removeSelected(DesignList::Variables, lstVariableNames); });

    // Criteria: a right-hand text picked from the list names a variable; one typed is literal.
    connect(cboCriteriaRightExpression, &QComboBox::activated, this, [this] {
        m_rightPicked = !m_rightTyped;
        m_rightTyped = false;
    });
    // textEdited fires for the user's own edits and not when the box writes a picked item's text
    // into its line edit, so a pick is not undone at once, while any later typing undoes it.
    connect(cboCriteriaRightExpression->lineEdit(), &QLineEdit::textEdited, this,
            [this] { m_rightPicked = false; });
    connect(cmdAddCriteria, &QPushButton::clicked, this, &frmReportBuilder::addCriterion);
    const auto removeCriterion = [this] {
        removeSelected(DesignList::Criteria, lstCriteriaExpressions);
    };
    connect(cmdRemoveCriteria, &QPushButton::clicked, this, removeCriterion);
    connect(lstCriteriaExpressions, &QListWidget::itemDoubleClicked, this, removeCriterion);

    // Group By
    connect(cboGroupByType, &QComboBox::currentIndexChanged, this, &frmReportBuilder::RefreshTab);
    const auto addGroup = [this] {
        if (QListWidgetItem* i = lstGroupByAvailable->currentItem())
            addTexts(DesignList::GroupBy, {i->text()});
    };
    connect(cmdAddOneGroupBy, &QPushButton::clicked, this, addGroup);
    connect(lstGroupByAvailable, &QListWidget::itemDoubleClicked, this, addGroup);
    connect(cmdAddAllGroupBy, &QPushButton::clicked, this,
            [this] { addTexts(DesignList::GroupBy, itemsOf(lstGroupByAvailable)); });
    const auto removeGroup = [this] { removeSelected(DesignList::GroupBy, lstGroupedBy); };
    connect(cmdRemoveOneGroupBy, &QPushButton::clicked, this, removeGroup);
    connect(lstGroupedBy, &QListWidget::itemDoubleClicked, this, removeGroup);
    connect(cmdRemoveAllGroupBy, &QPushButton::clicked, this, [this] {
        m_design.removeAll(DesignList::GroupBy);
        RefreshTab();
    });

    // Order By
    const auto addOrder = [this] {
        if (QListWidgetItem* i = lstOrderByAvailable->currentItem())
            addTexts(DesignList::OrderBy, {i->text()});
    };
    connect(cmdAddOneOrderBy, &QPushButton::clicked, this, addOrder);
    connect(lstOrderByAvailable, &QListWidget::itemDoubleClicked, this, addOrder);
    connect(cmdAddAllOrderBy, &QPushButton::clicked, this,
            [this] { addTexts(DesignList::OrderBy, itemsOf(lstOrderByAvailable)); });
    const auto removeOrder = [this] { removeSelected(DesignList::OrderBy, lstOrderedBy); };
    connect(cmdRemoveOneOrderBy, &QPushButton::clicked, this, removeOrder);
    connect(lstOrderedBy, &QListWidget::itemDoubleClicked, this, removeOrder);
    connect(cmdRemoveAllOrderBy, &QPushButton::clicked, this, [this] {
        m_design.removeAll(DesignList::OrderBy);
        RefreshTab();
    });
}

// Centring is repeated each time the window is shown, so a position the user dragged it to is not
// kept across a hide and show.
void frmReportBuilder::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
}

// Rereads the reports and refills everything that does not depend on the chosen tab. It runs at
// construction and after a report was added, edited or deleted. A failed read is reported, and the
// rest still runs so that the window ends up in a consistent state.
void frmReportBuilder::LoadReports()
{
    m_tables = reportableTables(m_db);
    if (!m_design.readReports())
        nShowMessage(
            QStringLiteral("The report list cannot be read.\r%1").arg(m_db.lastErrorText()),
            QStringLiteral("Error!"), kInform, this);
    {
        // Emptying the list would otherwise run reportChosen while the rows are being replaced.
        // The rows must keep the order of m_design's reports, because reportChosen passes the list
        // row on as the report's row.
        const QSignalBlocker block(lstReports);
        lstReports->clear();
        if (RecordSet* rs = m_design.reports())
            FillListFromColumn(*rs, QStringLiteral("ReportName"), lstReports);
        lstReports->setCurrentRow(-1);
    }
    // Emptied before filling, so a reload never lists a text twice.
    for (QComboBox* c : {cboGroupByType, cboVariableType, cboCondition}) {
        const QSignalBlocker block(c);
        c->clear();
    }
    FillListFromArray(groupByTypeTexts(), cboGroupByType);
    FillListFromArray(variableTypeTexts(), cboVariableType);
    FillListFromArray(conditionTexts(), cboCondition);
    // Qt makes the first item added to an empty combo box the current one. Going back to -1 makes
    // the user choose, and keeps the Add buttons for variables and criteria disabled until then.
    for (QComboBox* c : {cboGroupByType, cboVariableType, cboCondition}) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(-1);
    }
    updateButtons();
    RefreshTab();
}

// Passes the list row to the design, or -1 when the current row is not selected, which can happen
// because a row may be current without being selected. Buttons and tabs are updated after a failed
// read as well, from whatever report id m_design then holds.
void frmReportBuilder::reportChosen()
{
    QListWidgetItem* item = lstReports->currentItem();
    if (!m_design.selectReport(item && item->isSelected() ? lstReports->currentRow() : -1))
        nShowMessage(QStringLiteral("The report cannot be read.\r%1").arg(m_db.lastErrorText()),
                     QStringLiteral("Error!"), kInform, this);
    updateButtons();
    RefreshTab();
}

void frmReportBuilder::updateButtons()
{
    // A report id above 0 means that a report is chosen; this test is used throughout the window.
    // Disabling the tab widget disables everything inside it, whatever updateTabButtons sets on
    // the single buttons.
    const bool selected = m_design.reportId() > 0;
    cmdEditReport->setEnabled(selected);
    cmdDeleteReport->setEnabled(selected);
    cmdSeeSQL->setEnabled(selected);
    tabReportBuilder->setEnabled(selected);
}

// Joins the field names of each chosen table, in the order the tables were stored. They are looked
// up through the database on every call, so nothing here needs to be invalidated when the tables
// change.
QStringList frmReportBuilder::chosenFields() const
{
    QStringList out;
    for (const QString& t : m_design.texts(DesignList::Tables))
        out += tableFieldNames(m_db, t, true);
    return out;
}

// Rebuilds the visible tab from m_design. Every handler that changes the design calls it
// afterwards. Tabs that are not visible keep their old content until they are shown, when
// currentChanged brings control back here.
void frmReportBuilder::RefreshTab()
{
    txtAdditionalInfo->hide();
    const bool report = m_design.reportId() > 0;
    // Gives empty lists when no report is chosen, so the cases below clear their tab without
    // separate code for that.
    const auto rows = [&](DesignList l) { return report ? m_design.texts(l) : QStringList(); };
    switch (tabReportBuilder->currentIndex()) {
    case kTables: {
        const QStringList chosen = rows(DesignList::Tables);
        // Both sides are compared as lower-case plain names, so a table stored in another letter
        // case is still left out of the available ones.
        QStringList chosenPlain;
        for (const QString& t : chosen)
            chosenPlain.append(plainTableName(t).toLower());
        QStringList available;
        if (report)
            for (const QString& t : m_tables)
                if (!chosenPlain.contains(t.toLower()))
                    available.append(t);
        fill(lstAvailableTables, available);
        fill(lstSelectedTables, chosen);
        break;
    }
    case kDisplay: {
        const QStringList chosen = rows(DesignList::Expressions);
        fill(lstDisplayFieldNames, report ? without(chosenFields(), chosen) : QStringList());
        fill(lstExpression, chosen);
        break;
    }
    case kVariables:
        fill(lstVariableNames, rows(DesignList::Variables));
        txtVariableName->clear();
        cboVariableType->setCurrentIndex(-1);
        txtDefaultValue->clear();
        // fill blocks the selection signal, so variableChosen does not run here, and the labels
        // would go on describing a variable that is no longer selected.
        lblType->clear();
        lblDefault->clear();
        break;
    case kCriteria:
        for (QComboBox* c : {cboCriteriaLeftExpression, cboCriteriaRightExpression}) {
            const QSignalBlocker block(c);
            c->clear();
            c->clearEditText();
        }
        if (report) {
            cboCriteriaLeftExpression->addItems(chosenFields());
            cboCriteriaRightExpression->addItems(rows(DesignList::Variables));
        }
        // Adding items made the first one current and put its text into the edit box. Both boxes
        // go back to empty, or a criterion could be added with values nobody chose.
        for (QComboBox* c : {cboCriteriaLeftExpression, cboCriteriaRightExpression}) {
            const QSignalBlocker block(c);
            c->setCurrentIndex(-1);
            c->clearEditText();
        }
        // The right-hand box is empty again, so an earlier pick must not count for the next text.
        // The condition and the AND/OR choice are left as they are for the next criterion.
        m_rightPicked = false;
        fill(lstCriteriaExpressions, rows(DesignList::Criteria));
        break;
    case kGroupBy: {
        const QStringList chosen = rows(DesignList::GroupBy);
        // Stays empty for any other type index, including -1 when none is chosen yet. The list of
        // existing groupings is filled all the same, so they can be removed without picking a
        // type.
        QStringList offered;
        if (report && cboGroupByType->currentIndex() == 0)
            offered = chosenFields();
        else if (report && cboGroupByType->currentIndex() == 1)
            offered = rows(DesignList::Expressions);
        fill(lstGroupByAvailable, without(offered, chosen));
        fill(lstGroupedBy, chosen);
        break;
    }
    case kOrderBy: {
        // Ordering is offered only for the report's own expressions, not for all fields of its
        // tables.
        const QStringList chosen = rows(DesignList::OrderBy);
        fill(lstOrderByAvailable, without(rows(DesignList::Expressions), chosen));
        fill(lstOrderedBy, chosen);
        break;
    }
    default:
        break;
    }
    // The lists were filled with their signals blocked, so nothing else has adjusted the buttons
    // to the new content.
    updateTabButtons();
}

// Sets the buttons of all six tabs in one go from the widgets' present content. Adding or removing
// a single entry needs a selected row or complete input; the buttons that act on a whole list need
// just one item in it.
void frmReportBuilder::updateTabButtons()
{
    // A current item alone is not enough, because a list can get one merely by taking the focus.
    const auto selected = [](QListWidget* l) {
        return l->currentItem() && l->currentItem()->isSelected();
    };
    const auto any = [](QListWidget* l) { return l->count() > 0; };
    cmdAddOneTable->setEnabled(selected(lstAvailableTables));
    cmdRemoveOneTable->setEnabled(selected(lstSelectedTables));
    cmdRemoveAllTables->setEnabled(any(lstSelectedTables));

    cmdAddOneExpression->setEnabled(!txtExpression->text().isEmpty());
    cmdAddAllExpressions->setEnabled(any(lstDisplayFieldNames));
    cmdRemoveOneExpression->setEnabled(selected(lstExpression));
    cmdRemoveAllExpressions->setEnabled(any(lstExpression));

    cmdAddVariable->setEnabled(!txtVariableName->text().isEmpty() &&
                               !txtDefaultValue->text().isEmpty() &&
                               cboVariableType->currentIndex() >= 0);
    cmdRemoveVariable->setEnabled(selected(lstVariableNames));

    // Both texts and a condition are required. addCriterion checks nothing but this button's
    // state, so any further condition on the input belongs here.
    cmdAddCriteria->setEnabled(!cboCriteriaLeftExpression->currentText().isEmpty() &&
                               cboCondition->currentIndex() >= 0 &&
                               !cboCriteriaRightExpression->currentText().isEmpty());
    cmdRemoveCriteria->setEnabled(selected(lstCriteriaExpressions));

    cmdAddOneGroupBy->setEnabled(selected(lstGroupByAvailable));
    cmdAddAllGroupBy->setEnabled(any(lstGroupByAvailable));
    cmdRemoveOneGroupBy->setEnabled(selected(lstGroupedBy));
    cmdRemoveAllGroupBy->setEnabled(any(lstGroupedBy));

    cmdAddOneOrderBy->setEnabled(selected(lstOrderByAvailable));
    cmdAddAllOrderBy->setEnabled(any(lstOrderByAvailable));
    cmdRemoveOneOrderBy->setEnabled(selected(lstOrderedBy));
    cmdRemoveAllOrderBy->setEnabled(any(lstOrderedBy));
}

// Common path for expressions, grouping and ordering. The tab is refreshed even when there was
// nothing to add.
void frmReportBuilder::addTexts(DesignList list, const QStringList& texts)
{
    if (!texts.isEmpty())
        m_design.addTexts(list, texts);
    RefreshTab();
}

void frmReportBuilder::removeSelected(DesignList list, QListWidget* from)
{
    // The list row is used directly as the row in the design, so the list must show the design's
    // rows unsorted and complete. A row of 0 or more guarantees a current item, which makes the
    // second test valid.
    const int row = from->currentRow();
    if (row < 0 || !from->currentItem()->isSelected())
        return;
    m_design.removeRow(list, row);
    RefreshTab();
}

// Adds the selected table and, when the report already has tables, first asks how the new one
// joins them. For the first table no prompt appears and a null join is passed.
void frmReportBuilder::addTable()
{
    QListWidgetItem* item = lstAvailableTables->currentItem();
    if (!item || m_design.reportId() <= 0)
        return;
    // The text is copied before the prompt opens, so it does not depend on the list item staying
    // alive.
    const QString table = item->text();
    const QStringList existing = m_design.texts(DesignList::Tables);
    Criterion join;
    bool joined = false;
    if (!existing.isEmpty()) {
        frmJoinCondition dlg(m_db, table, existing, this);
        dlg.exec();
        // Only added() tells whether a join was entered; the result of exec is not used.
        joined = dlg.added();
        if (joined)
            join = dlg.criterion();
    }
    // The table is added whichever button closed the prompt.
    m_design.addTable(table, joined ? &join : nullptr);
    RefreshTab();
}

void frmReportBuilder::addCriterion()
{
    if (!cmdAddCriteria->isEnabled())
        return;
    Criterion c;
    c.leftExpression = cboCriteriaLeftExpression->currentText();
    // The index into conditionTexts is stored, not the text, so the order of that list is part of
    // the data.
    c.condition = cboCondition->currentIndex();
    c.rightExpression = cboCriteriaRightExpression->currentText();
    // Three things must hold: the text was picked, an item is current, and that item's text is
    // still what the box shows. With "StartDate" picked, all three hold and it is a variable;
    // edited to "StartDate2", the pick is cancelled and the text is taken literally.
    c.isVariable = m_rightPicked && cboCriteriaRightExpression->currentIndex() >= 0 &&
                   cboCriteriaRightExpression->itemText(
                       cboCriteriaRightExpression->currentIndex()) == c.rightExpression;
    c.andCriteria = optAndCriteria->isChecked();
    m_design.addCriterion(c);
    RefreshTab();
}

// Shows type and default value of the selected variable. The labels are cleared first, so they
// stay blank when the selection is gone or the row lies outside the record set.
void frmReportBuilder::variableChosen()
{
    lblType->clear();
    lblDefault->clear();
    RecordSet* rs = m_design.rows(DesignList::Variables);
    const int row = lstVariableNames->currentRow();
    // The list rows and the record set's rows run in parallel; the range test comes before any
    // value is read.
    if (!rs || row < 0 || row >= rs->count() || !lstVariableNames->currentItem()->isSelected())
        return;
    const QVariant type = rs->value(row, QStringLiteral("VarType"));
    // The stored type is an index into variableTypeTexts. A null type, or one outside that list,
    // leaves the part after "Type: " empty.
    lblType->setText(QStringLiteral("Type: ") +
                     (type.isNull() ? QString() : variableTypeTexts().value(type.toInt())));
    lblDefault->setText(QStringLiteral("Default: ") +
                        rs->value(row, QStringLiteral("DefaultValue")).toString());
}

void frmReportBuilder::cmdNewReport_Click()
{
    // The dialog checks name and file through this callback. The 0 stands where
    // cmdEditReport_Click passes the id of the report being edited, as a new report has none yet.
    frmNewReport dlg([this](const QString& name,
                            const QString& file) { return m_design.reportProblem(name, file, 0); },
                     this);
    // The layout is written only after the report was stored and has an id above 0. The reload
    // below also runs after a cancel.
    if (dlg.exec() == QDialog::Accepted &&
        m_design.addReport(dlg.txtReportName->text(), dlg.txtFileName->text()) > 0)
        writeLayout(dlg.txtFileName->text(), dlg.txtReportName->text());
    LoadReports();
}

// Trims both texts before use and shows the reason if the layout file could not be ensured. The
// report itself is already stored by then and stays so.
void frmReportBuilder::writeLayout(const QString& fileName, const QString& title)
{
    QString why;
    if (!ensureLayoutFile(m_db, fileName.trimmed(), title.trimmed(), &why))
        nShowMessage(why, QStringLiteral("Error!"), kInform, this);
}

void frmReportBuilder::cmdEditReport_Click()
{
    // A copy is taken, so the id and the texts stay the same while the dialog is open.
    const ReportInfo r = m_design.currentReport();
    if (r.reportId <= 0)
        return;
    frmNewReport dlg(
        [this, id = r.reportId](const QString& name, const QString& file) {
            // Passing the report's own id lets the check tell this report from the others.
            return m_design.reportProblem(name, file, id);
        },
        this);
    dlg.txtReportName->setText(r.reportName);
    dlg.txtFileName->setText(r.fileName);
    if (dlg.exec() == QDialog::Accepted &&
        m_design.renameReport(dlg.txtReportName->text(), dlg.txtFileName->text()))
        writeLayout(dlg.txtFileName->text(), dlg.txtReportName->text());
    LoadReports();
}

// The list is reloaded only when DeleteReport returns true; otherwise the selection and the tabs
// stay as they were.
void frmReportBuilder::cmdDeleteReport_Click()
{
    if (DeleteReport(m_db, m_design.reportId(), this))
        LoadReports();
}

// Builds the SQL of the chosen report and shows it without running it here. Values for variables
// are asked for along the way, either by the prompter set in ReportRunnerSeams or, if there is
// none, by a dialog over this window.
void frmReportBuilder::cmdSeeSQL_Click()
{
    const int id = m_design.reportId();
    if (id <= 0)
        return;
    ReportVariables variables = LoadReportVariables(m_db, id);
    UiVariablePrompter ui(this);
    VariablePrompter* prompter = ReportRunnerSeams::prompter();
    QString why;
    const QString sql = sBuildReportSQL(m_db, id, variables, prompter ? prompter : &ui, &why);
    // `why` separates three outcomes: the cancel text ends quietly, as the user chose that; any
    // other text is shown as an error; empty means the SQL is complete. The cancel test must come
    // first, or a cancel would appear as an error.
    if (why == promptCancelledText())
        return;
    if (!why.isEmpty()) {
        nShowMessage(why, QStringLiteral("Error!"), kInform, this);
        return;
    }
    // The answer is not used, so both buttons merely close the message.
    systemMessage(sql, QStringLiteral("SQL String"), QMessageBox::Ok | QMessageBox::Cancel, this);
}

// Does two unrelated jobs: it notes Enter in the criterion's right-hand box, and it shows an
// item's full text while the left button is held on one of four lists. It just watches and returns
// false for these widgets, so they still handle every event themselves.
bool frmReportBuilder::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == cboCriteriaRightExpression->lineEdit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The box takes Enter as choosing the item of that text; it was typed all the same.
            m_rightTyped = true;
            // activated is emitted only if the text matches an item. When none does, this resets
            // the flag once the key has been handled, so that a later pick from the popup is not
            // mistaken for typing.
            QTimer::singleShot(0, this, [this] { m_rightTyped = false; });
        }
        return false;
    }
    for (QListWidget* l :
         {lstExpression, lstGroupedBy, lstGroupByAvailable, lstCriteriaExpressions}) {
        if (watched != l->viewport())
            continue;
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove &&
            t != QEvent::MouseButtonRelease)
            return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            // After the list has taken the press, so the item under the pointer is selected.
            const QPoint pos = me->position().toPoint();
            // Set before the timer starts. If the button is released before the timer fires,
            // m_heldList is null again and showAdditionalInfo hides the label instead of leaving
            // it on screen.
            m_heldList = l;
            QTimer::singleShot(0, this, [this, l, pos] { showAdditionalInfo(l, pos); });
        } else if (e->type() == QEvent::MouseMove && m_heldList == l) {
            showAdditionalInfo(l, me->position().toPoint());
        } else if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
            m_heldList = nullptr;
            txtAdditionalInfo->hide();
        }
        return false;
    }
    return QDialog::eventFilter(watched, e);
}

// Shows the text of the list's current item beside the pointer; `pos` places the label but does
// not select the item. It does nothing but hide the label when no item is current or the button is
// no longer held in this list.
void frmReportBuilder::showAdditionalInfo(QListWidget* l, const QPoint& pos)
{
    QListWidgetItem* item = l->currentItem();
    if (!item || m_heldList != l) {
        txtAdditionalInfo->hide();
        return;
    }
    txtAdditionalInfo->setText(item->text());
    // The size has to be settled before the limits below use width and height, because the height
    // depends on how the text wraps.
    txtAdditionalInfo->adjustSize();
    // The pointer position is relative to the viewport, while the label is placed in window
    // coordinates. The shift to the right keeps the label from covering the spot being pointed at.
    QPoint at = l->viewport()->mapTo(this, pos) + QPoint(twipsToPixels(150), 0);
    // Kept inside the window, so a long text near the right edge is still read whole.
    at.setX(qMin(at.x(), width() - txtAdditionalInfo->width()));
    at.setY(qMin(at.y(), height() - txtAdditionalInfo->height()));
    txtAdditionalInfo->move(at);
    // Brings the label above the tab widget and lists, which are its siblings in the same window
    // and could otherwise cover it.
    txtAdditionalInfo->raise();
    txtAdditionalInfo->show();
}
