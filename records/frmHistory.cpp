/*
 * Fills a dialog with one row per audit entry of a single record, read once while the dialog is
 * built, and turns the JSON kept with each entry into readable lines.
 */
#include "frmHistory.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString valueShown(const QJsonValue& v)
{
    // Undefined also covers a pair that is too short, since at() past the end of a JSON array
    // returns it.
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("(empty)");
    if (v.isDouble())
        return QString::number(v.toDouble());
    return v.toString();
}
} // namespace

// The text is a JSON object with the column as key and [old, new] as value: {"Paid":[0,1]} gives
// "Paid: 0 -> 1". Text that does not parse gives an empty object and so an empty string.
QString frmHistory::changesShown(const QString& changes)
{
    const QJsonObject o = QJsonDocument::fromJson(changes.toUtf8()).object();
    QStringList lines;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isArray()) {
            lines << it.key() + QStringLiteral(" changed");
            continue;
        }
        const QJsonArray pair = it.value().toArray();
        // The three texts go into one arg() call, so a "%1" inside a value stays as it is and is
        // not filled in again.
        lines << QStringLiteral("%1: %2 -> %3")
                     .arg(it.key(), valueShown(pair.at(0)), valueShown(pair.at(1)));
    }
    return lines.join(QLatin1Char('\n'));
}

frmHistory::frmHistory(Database& db, const QString& table, const QString& key, const QString& title,
                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    lstHistory = new QTreeWidget(this);
    lstHistory->setObjectName(QStringLiteral("lstHistory"));
    lstHistory->setRootIsDecorated(false);
    lstHistory->setHeaderLabels({QStringLiteral("When"), QStringLiteral("Program"),
                                 QStringLiteral("Machine"), QStringLiteral("User"),
                                 QStringLiteral("Action"), QStringLiteral("Changes"),
                                 QStringLiteral("Reason")});
    for (const audit::Entry& e : audit::history(db, table, key))
        lstHistory->addTopLevelItem(
            new QTreeWidgetItem({e.moment, e.program, e.machine, e.osUser, e.action,
                                 changesShown(e.changes), e.reason}));
    lstHistory->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    outer->addWidget(lstHistory);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(820, 360);
}
