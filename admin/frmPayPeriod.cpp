/*
 * Closes and reopens pay periods, with one day field serving both: periods are closed up to that
 * day or reopened after it. The database holds the state and the dialog keeps no copy. showState
 * reads it when the dialog is built and again after each attempt to close or reopen, so the label
 * and the enabled controls match what is stored even when the attempt failed. Both actions ask for
 * confirmation; closing first counts the review rows still waiting, and reopening demands a
 * reason.
 */
#include "frmPayPeriod.h"

#include "Audit.h"
#include "Clock.h"
#include "Database.h"
#include "ReviewList.h"
#include "VMessage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Goes through DateTime so that DateFormat decides how a day is written in the label and the
// questions.
QString dayText(const QDate& d)
{
    return DateFormat::shortDate(DateTime::fromQDate(d));
}
} // namespace

frmPayPeriod::frmPayPeriod(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Pay Periods"));
    auto* outer = new QVBoxLayout(this);
    lblClosed = new QLabel(this);
    lblClosed->setObjectName(QStringLiteral("lblClosed"));
    outer->addWidget(lblClosed);

    auto* dayRow = new QHBoxLayout;
    dayRow->addWidget(new QLabel(QStringLiteral("Day:"), this));
    dtpThrough = new QDateEdit(this);
    dtpThrough->setObjectName(QStringLiteral("dtpThrough"));
    dtpThrough->setCalendarPopup(true);
    // Starts at yesterday, so closing without touching the field leaves today open.
    dtpThrough->setDate(currentTime().date().addDays(-1));
    dayRow->addWidget(dtpThrough);
    dayRow->addStretch();
    outer->addLayout(dayRow);

    cmdClosePeriod = new QPushButton(QStringLiteral("&Close Up to This Day"), this);
    cmdClosePeriod->setObjectName(QStringLiteral("cmdClosePeriod"));
    outer->addWidget(cmdClosePeriod);

    auto* reopen = new QGroupBox(QStringLiteral("Reopen"), this);
    auto* rg = new QGridLayout(reopen);
    chkReopenAll = new QCheckBox(QStringLiteral("Reopen every period"), reopen);
    chkReopenAll->setObjectName(QStringLiteral("chkReopenAll"));
    rg->addWidget(chkReopenAll, 0, 0, 1, 2);
    rg->addWidget(new QLabel(QStringLiteral("Reason:"), reopen), 1, 0);
    txtReason = new QLineEdit(reopen);
    txtReason->setObjectName(QStringLiteral("txtReason"));
    txtReason->setMaxLength(255);
    rg->addWidget(txtReason, 1, 1);
    cmdReopen = new QPushButton(QStringLiteral("&Reopen After This Day"), reopen);
    cmdReopen->setObjectName(QStringLiteral("cmdReopen"));
    rg->addWidget(cmdReopen, 2, 0, 1, 2);
    outer->addWidget(reopen);

    cmdExit = new QPushButton(QStringLiteral("C&lose"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    outer->addWidget(cmdExit, 0, Qt::AlignRight);

    connect(cmdClosePeriod, &QPushButton::clicked, this, [this] { ClosePeriod(); });
    connect(cmdReopen, &QPushButton::clicked, this, [this] { Reopen(); });
    // The button's text drops the day while every period is to be reopened, because Reopen then
    // ignores the day field.
    connect(chkReopenAll, &QCheckBox::toggled, this, [this](bool all) {
        cmdReopen->setText(all ? QStringLiteral("&Reopen")
                               : QStringLiteral("&Reopen After This Day"));
    });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    showState();
}

// An empty value means that nothing is closed; the reopening controls are then disabled, while the
// day and the close button stay usable.
void frmPayPeriod::showState()
{
    const std::optional<QDate> through = periods::closedThrough(m_db);
    lblClosed->setText(
        through ? QStringLiteral("Pay periods are closed up to %1.").arg(dayText(*through))
                : QStringLiteral("No pay period is closed."));
    cmdReopen->setEnabled(through.has_value());
    chkReopenAll->setEnabled(through.has_value());
    txtReason->setEnabled(through.has_value());
}

void frmPayPeriod::ClosePeriod()
{
    const QDate day = dtpThrough->date();
    // What the supervisor has not yet looked at, on the days being closed or of no one day.
    QVector<review::Item> rows;
    QString why;
    // Without the list the number of waiting rows is unknown, so the closing stops here instead of
    // asking a question that hides them.
    if (!review::waiting(m_db, currentTime(), &rows, &why)) {
        nShowMessage(QStringLiteral("The review list cannot be read: %1").arg(why),
                     QStringLiteral("Error"), kInform, this);
        return;
    }
    // A row without a valid day counts for whichever day is chosen. Closing up to the 14th with
    // rows for the 13th, 14th and 15th and one without a day gives 3.
    const auto waiting = std::count_if(rows.cbegin(), rows.cend(), [&](const review::Item& r) {
        return !r.day.isValid() || r.day <= day;
    });
    // Empty when nothing waits, so the question stands alone. Otherwise the count comes first and
    // the question adds "all the same".
    const QString waitingText =
        waiting == 0 ? QString()
                     : QStringLiteral("%1 rows of the review list wait (Administration > "
                                      "Review...).")
                               .arg(waiting) +
                           QLatin1Char('\r');
    if (nShowMessage(waitingText +
                         (waiting == 0
                              ? QStringLiteral("Close every pay period up to %1?")
                              : QStringLiteral("Close every pay period up to %1 all the same?"))
                             .arg(dayText(day)) +
                         QLatin1Char('\r') +
                         QStringLiteral("Their clock records can then no longer be added, "
                                        "changed or deleted."),
                     QStringLiteral("Close Pay Period"), kYesNo, this) != kAnswerFirst)
        return;
    QString error;
    if (!periods::close(m_db, day, &error))
        nShowMessage(error, QStringLiteral("Error"), kInform, this);
    // Runs after a failure too, so the label shows what the database really holds.
    showState();
}

void frmPayPeriod::Reopen()
{
    // A reason of blanks only is refused like an empty one.
    if (txtReason->text().trimmed().isEmpty()) {
        nShowMessage(QStringLiteral("Please give the reason for reopening the pay period."),
                     QStringLiteral("Error"), kInform, this);
        txtReason->setFocus();
        return;
    }
    // An invalid date stands for every period, both in the choice of question and in the call to
    // reopen. With the 14th chosen, only the periods after the 14th are meant.
    const QDate day = chkReopenAll->isChecked() ? QDate() : dtpThrough->date();
    const QString question =
        day.isValid() ? QStringLiteral("Reopen the pay periods after %1?").arg(dayText(day))
                      : QStringLiteral("Reopen every closed pay period?");
    if (nShowMessage(question, QStringLiteral("Reopen Pay Period"), kYesNo, this) != kAnswerFirst)
        return;
    QString error;
    // The reason is cleared only on success; after a failure it stays in the box for another try.
    if (!periods::reopen(m_db, day, txtReason->text(), &error))
        nShowMessage(error, QStringLiteral("Error"), kInform, this);
    else
        txtReason->clear();
    // Disables the reason box and the reopen button again if no closed period is left.
    showState();
}
