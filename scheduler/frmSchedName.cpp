/*
 * A small modal dialog that takes one name, and a loop around it that asks until the name is free.
 * The dialog checks neither for an empty name nor for one in use; it hands the text over by
 * nameGiven and then accepts. bAskNewTemplateName() makes both checks after exec() has returned,
 * with a fresh dialog for each try.
 */
#include "frmSchedName.h"

#include "Placement.h"
#include "SchedulePersistence.h"
#include "VMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

frmSchedName::frmSchedName(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSchedName"));
    setWindowTitle(QStringLiteral("Schedule Name"));
    setModal(true);
    lblName = new QLabel(QStringLiteral("Please enter a name for the schedule:"), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(kTemplateNameLength);
    // The apostrophe is not taken, typed or pasted.
    txtName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^']*")), txtName));
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblName);
    lay->addWidget(txtName);
    lay->addLayout(buttons);
    // Measured after the layout is filled, so that the hint covers every control; the width is at
    // least 300.
    setFixedSize(qMax(300, sizeHint().width()), sizeHint().height());

    connect(cmdOK, &QPushButton::clicked, this, &frmSchedName::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSchedName::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
    txtName->setFocus();
}

void frmSchedName::cmdOK_Click()
{
    // Emitted before accept(), so the receiver has the name by the time exec() returns.
    emit nameGiven(txtName->text());
    accept();
}

bool bAskNewTemplateName(QWidget* owner, SchedulePersistence& store, QString& name)
{
    for (;;) {
        frmSchedName dialog(owner);
        QString typed;
        // The text is copied out to typed, and the checks below need nothing more from the dialog.
        QObject::connect(&dialog, &frmSchedName::nameGiven, &dialog,
                         [&typed](const QString& n) { typed = n; });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (typed.isEmpty()) {
            nShowMessage(QStringLiteral("No template name was given!"), QStringLiteral("Error"),
                         kInform, owner);
            return false;
        }
        if (store.bTemplateNameExists(typed)) {
            nShowMessage(QStringLiteral("Template name already exists!"), QStringLiteral("Error"),
                         kInform, owner);
            continue;
        }
        // The caller's string is written only here; on a false result it keeps what it held.
        name = typed;
        return true;
    }
}
