/*
 * Builds an equality criterion between a field of a newly added table and a field of a table
 * already in the report. Choosing an existing table reloads its field list, and a change of either
 * table or new field tries to select the field of the same name. The add button follows the three
 * choices. After the window closes, the caller asks added() first and then criterion(), which
 * reads the boxes as they were left.
 */
#include "frmJoinCondition.h"

#include "ListHelpers.h"
#include "Placement.h"
#include "ReportDesign.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The new table's name is converted once here, and the converted form serves both for listing its
// fields and for the criterion's text.
frmJoinCondition::frmJoinCondition(Database& db, const QString& newTable,
                                   const QStringList& existingTables, QWidget* parent)
    : QDialog(parent), m_db(db), m_newTable(sqlTableName(plainTableName(newTable)))
{
    setObjectName(QStringLiteral("frmJoinCondition"));
    setWindowTitle(QStringLiteral("Add Join Condition to Criteria"));
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setMinimumContentsLength(18);
        return c;
    };
    cboNewFields = combo("cboNewFields");
    cboExistingTables = combo("cboExistingTables");
    cboExistingFields = combo("cboExistingFields");
    cmdAddCriteria = new QPushButton(QStringLiteral("&Add to Criteria"), this);
    cmdAddCriteria->setObjectName(QStringLiteral("cmdAddCriteria"));
    cmdAddCriteria->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Don't Add"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(QStringLiteral("New Table's Field"), cboNewFields);
    auto* equal = new QLabel(QStringLiteral("Must be equal to"), this);
    equal->setAlignment(Qt::AlignCenter);
    form->addRow(equal);
    form->addRow(QStringLiteral("Table"), cboExistingTables);
    form->addRow(QStringLiteral("Field"), cboExistingFields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAddCriteria);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    cboNewFields->addItems(tableFieldNames(db, m_newTable, false));
    cboNewFields->setCurrentIndex(cboNewFields->count() > 0 ? 0 : -1);
    cboExistingTables->addItems(existingTables);
    connect(cboExistingTables, &QComboBox::currentIndexChanged, this,
            &frmJoinCondition::existingTableChosen);
    connect(cboNewFields, &QComboBox::currentIndexChanged, this, &frmJoinCondition::preselect);
    connect(cboExistingFields, &QComboBox::currentIndexChanged, this,
            &frmJoinCondition::updateButtons);
    // Adding items already selected entry 0, before the signal was connected. Going to -1 first
    // makes the move back to 0 a real change, so existingTableChosen runs and fills the field
    // list.
    cboExistingTables->setCurrentIndex(-1);
    cboExistingTables->setCurrentIndex(cboExistingTables->count() > 0 ? 0 : -1);
    // With no existing tables the index never changes and no signal comes, so the button state is
    // set directly.
    updateButtons();

    connect(cmdAddCriteria, &QPushButton::clicked, this, [this] {
        if (!cmdAddCriteria->isEnabled())
            return;
        // Set only on this path, so added() stays false when the window is dismissed in any other
        // way.
        m_added = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmJoinCondition::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Placed on every showing, after the base class has handled the event.
    placeCentred(this, parentWidget());
}

void frmJoinCondition::existingTableChosen()
{
    cboExistingFields->clear();
    if (cboExistingTables->currentIndex() >= 0)
        cboExistingFields->addItems(tableFieldNames(m_db, cboExistingTables->currentText(), false));
    // Filling an empty box selects its first entry. That is undone here, so an unrelated field is
    // not offered as the join before preselect looks for a matching one.
    cboExistingFields->setCurrentIndex(-1);
    preselect();
}

void frmJoinCondition::preselect()
{
    // The field of the same name is the usual join.
    if (cboNewFields->currentIndex() >= 0)
        bSelectListItem(cboExistingFields, cboNewFields->currentText());
    updateButtons();
}

void frmJoinCondition::updateButtons()
{
    // An index of -1 means nothing is chosen, so criterion() is not offered with an empty table or
    // field name.
    cmdAddCriteria->setEnabled(cboNewFields->currentIndex() >= 0 &&
                               cboExistingTables->currentIndex() >= 0 &&
                               cboExistingFields->currentIndex() >= 0);
}

// With "Orders" in m_newTable, CustomerID chosen on both sides and Customers as the existing
// table, the sides are "Orders.CustomerID" and "Customers.CustomerID". Condition 0 is the equality
// the window's label promises.
Criterion frmJoinCondition::criterion() const
{
    Criterion c;
    c.leftExpression = m_newTable + QLatin1Char('.') + cboNewFields->currentText();
    c.condition = 0;
    c.isVariable = false;
    c.rightExpression =
        cboExistingTables->currentText() + QLatin1Char('.') + cboExistingFields->currentText();
    c.andCriteria = true;
    return c;
}
