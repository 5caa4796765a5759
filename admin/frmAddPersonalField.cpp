/*
 * Asks for the name of a personal information field and writes it as a new record or over an
 * existing one, in a record set that the opener owns and shares. The opener sets sMode before
 * calling LoadForm(), which fills the box to suit. OK trims and checks the name, then writes it
 * through the shared set. A refused name or write leaves the dialog open for another try, while
 * success emits fieldSaved and closes it.
 */
#include "frmAddPersonalField.h"

#include "AdminLogic.h"
#include "Database.h"
#include "ListHelpers.h"
#include "Placement.h"
#include "VMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Keeps a reference to the set, so the set must outlive the dialog. No record is read here,
// because sMode still has its default value.
frmAddPersonalField::frmAddPersonalField(RecordSet& fields, int currentRow, QWidget* parent)
    : QDialog(parent), dsPersonalInfo(fields), m_currentRow(currentRow)
{
    setObjectName(QStringLiteral("frmAddPersonalField"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    txtPersonalInformationField = new QLineEdit(this);
    txtPersonalInformationField->setObjectName(QStringLiteral("txtPersonalInformationField"));
    txtPersonalInformationField->setMaxLength(30);
    cmdAdd = new QPushButton(QStringLiteral("&OK"), this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Name of New Personal Information Field:")));
    lay->addWidget(txtPersonalInformationField);
    lay->addLayout(buttons);
    // Measured once the layout is filled, so the size hint counts all the widgets; the width is at
    // least 340.
    setFixedSize(qMax(340, sizeHint().width()), sizeHint().height());
    connect(cmdAdd, &QPushButton::clicked, this, &frmAddPersonalField::cmdAdd_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmAddPersonalField::LoadForm()
{
    if (sMode == QLatin1String("Edit")) {
        setWindowTitle(QStringLiteral("Edit Personal Information Field"));
        dsPersonalInfo.setPosition(m_currentRow);
        txtPersonalInformationField->setText(dsPersonalInfo.text(QStringLiteral("Description")));
        txtPersonalInformationField->selectAll();
    } else {
        setWindowTitle(QStringLiteral("Add New Personal Information Field"));
        txtPersonalInformationField->clear();
    }
}

void frmAddPersonalField::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
    txtPersonalInformationField->setFocus();
}

void frmAddPersonalField::fail(const QString& text)
{
    nShowMessage(text, QStringLiteral("Error"), kInform, this);
    txtPersonalInformationField->setFocus();
}

void frmAddPersonalField::cmdAdd_Click()
{
    // Spaces alone would make a field nobody can see in the lists.
    const QString name = txtPersonalInformationField->text().trimmed();
    if (name.isEmpty())
        return fail(QStringLiteral("You cannot have a blank Personal Information Field."));
    if (name.contains(QLatin1Char('"')))
        return fail(QStringLiteral(
            "Personal Information Field cannot contain quotes (Try Using single quote)"));
    Database& db = dsPersonalInfo.database();
    const QVariant same = db.scalar(
        QStringLiteral(
            "SELECT COUNT(*) FROM CustomPersonalFields WHERE LOWER(Description) = LOWER(?)"),
        {name});
    // An invalid result would convert to 0 and pass for "no duplicate", so it is refused as well.
    // With "Shoe Size" stored, typing "shoe size" counts 1 and is refused.
    if (!same.isValid() || same.toInt() > 0)
        return fail(name + QStringLiteral(" Personal Information Field already exists."));

    bool ok;
    if (sMode == QLatin1String("Edit")) {
        // The set is shared and may have moved since LoadForm(), so the row is selected again; if
        // that fails, edit() is not reached.
        ok = dsPersonalInfo.setPosition(m_currentRow) && dsPersonalInfo.edit();
    } else {
        ok = dsPersonalInfo.addNew();
    }
    if (ok) {
        dsPersonalInfo.setField(QStringLiteral("Description"), name);
        ok = dsPersonalInfo.update();
    }
    if (!ok) {
        // Takes the conflict flag and error text before cancelUpdate(), so the message describes
        // the failed write.
        const WriteResult r{false, dsPersonalInfo.lastConflict(), dsPersonalInfo.lastErrorText()};
        dsPersonalInfo.cancelUpdate();
        fail(sWriteRefusedMessage(QStringLiteral("The field ") + name, r));
        return;
    }
    emit fieldSaved(name);
    accept();
}
