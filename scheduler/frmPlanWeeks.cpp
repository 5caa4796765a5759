/*
 * A modal dialog that changes many weeks at once, in one of two modes set by the constructor used:
 * repeating a week, or giving employees a template over a range of dates. Each constructor builds
 * its own fields and then calls finish(), which adds the preview line and the buttons. Changed
 * choices go through updatePreview() to run(), which has the store count what would change;
 * accept() counts once more and then calls run() with a null count to store it. m_copy tells which
 * fields exist: the other mode's pointers stay null, so test it before touching any of them.
 */
#include "frmPlanWeeks.h"

#include "Named.h"
#include "WholeNames.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

QString sPlanPreview(const SchedulePersistence::PlanCount& c)
{
    // Zero gets its own sentence, and updatePreview() turns OK off for the same count.
    if (c.employeeWeeks == 0)
        return QStringLiteral("Nothing changes: those weeks already read so.");
    // Only 1 takes the singular: 1 gives "1 week", 2 gives "2 weeks".
    auto n = [](int v, const char* one, const char* many) {
        return QString::number(v) + QLatin1Char(' ') + QString::fromLatin1(v == 1 ? one : many);
    };
    // With weeks 1, employees 2 and employeeWeeks 2 this reads "1 week of 2 employees change (2
    // employee weeks in all)."
    return n(c.weeks, "week", "weeks") + QStringLiteral(" of ") +
           n(c.employees, "employee", "employees") + QStringLiteral(" change (") +
           n(c.employeeWeeks, "employee week", "employee weeks") + QStringLiteral(" in all).");
}

// Any day of the week will do for week: dWeekStartDate() takes it back to the day the week starts
// on.
frmPlanWeeks::frmPlanWeeks(SchedulePersistence& store, const DateTime& week,
                           const QStringList& allIds, const QString& oneId, const QString& oneName,
                           QWidget* parent)
    : QDialog(parent), m_store(store), m_copy(true), m_week(dWeekStartDate(week)), m_allIds(allIds),
      m_oneId(oneId)
{
    setObjectName(QStringLiteral("frmCopyWeek"));
    setWindowTitle(QStringLiteral("Copy Week"));
    auto* fields = new QWidget(this);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(new QLabel(QStringLiteral("Copy the week of ") + DateFormat::shortDate(m_week) +
                                QLatin1Char(':'),
                            fields));
    optOne = named(new QRadioButton(oneId.isEmpty() ? QStringLiteral("One employee (pick a row "
                                                                     "in the week first)")
                                                    : QStringLiteral("Only ") + oneName,
                                    fields),
                   QStringLiteral("optOne"));
    optAll =
        named(new QRadioButton(QStringLiteral("Every employee in the list (%1)").arg(allIds.size()),
                               fields),
              QStringLiteral("optAll"));
    // Without a picked employee the single choice is off and the whole list is chosen, so run()
    // does not pass an empty id to the store.
    optOne->setEnabled(!oneId.isEmpty());
    (oneId.isEmpty() ? optAll : optOne)->setChecked(true);
    form->addRow(optOne);
    form->addRow(optAll);
    spnWeeks = named(new QSpinBox(fields), QStringLiteral("spnWeeks"));
    spnWeeks->setRange(1, kMaxWeeks);
    spnWeeks->setValue(1);
    form->addRow(QStringLiteral("To the next weeks:"), spnWeeks);
    // Connected after the starting values are set, because updatePreview() writes to lblPreview
    // and cmdOK, which are null until finish() makes them. The two buttons exclude each other, so
    // optOne's signal covers a change either way.
    connect(optOne, &QRadioButton::toggled, this, [this] { updatePreview(); });
    connect(spnWeeks, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
    finish(fields, QStringLiteral("&Copy"));
}

frmPlanWeeks::frmPlanWeeks(SchedulePersistence& store, const QStringList& ids, const DateTime& from,
                           QWidget* parent)
    : QDialog(parent), m_store(store), m_copy(false), m_allIds(ids)
{
    setObjectName(QStringLiteral("frmApplyTemplate"));
    setWindowTitle(QStringLiteral("Apply Template"));
    auto* fields = new QWidget(this);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(new QLabel(
        QStringLiteral("Give the %1 selected employees a template's times:").arg(ids.size()),
        fields));
    cboTemplate = named(new QComboBox(fields), QStringLiteral("cboTemplate"));
    // Kept in the order of the list's entries: run() finds the template's id by the list's current
    // index.
    m_templates = store.templates(true);
    for (const TemplateEntry& t : m_templates)
        cboTemplate->addItem(t.name);
    showWholeNames(cboTemplate);
    form->addRow(QStringLiteral("Template:"), cboTemplate);
    txtFrom = named(new QLineEdit(DateFormat::shortDate(from), fields), QStringLiteral("txtFrom"));
    // Both ends belong to the range, so 27 days on makes four full weeks: from the 1st it proposes
    // the 28th.
    txtTo = named(new QLineEdit(DateFormat::shortDate(from.addDays(27)), fields),
                  QStringLiteral("txtTo"));
    form->addRow(QStringLiteral("From:"), txtFrom);
    form->addRow(QStringLiteral("To:"), txtTo);
    // Connected after the list is filled, since the first entry added changes the current index
    // and would start a preview too early.
    connect(cboTemplate, &QComboBox::currentIndexChanged, this, [this] { updatePreview(); });
    for (QLineEdit* e : {txtFrom, txtTo})
        connect(e, &QLineEdit::editingFinished, this, [this] { updatePreview(); });
    finish(fields, QStringLiteral("&Apply"));
}

// Must be the last call of a constructor: its closing updatePreview() reads the mode's fields.
void frmPlanWeeks::finish(QWidget* fields, const QString& okText)
{
    setModal(true);
    lblPreview = named(new QLabel(this), QStringLiteral("lblPreview"));
    lblPreview->setWordWrap(true);
    cmdOK = named(new QPushButton(okText, this), QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel =
        named(new QPushButton(QStringLiteral("&Cancel"), this), QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(fields);
    lay->addWidget(lblPreview);
    lay->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmPlanWeeks::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPlanWeeks::reject);
    setMinimumWidth(380);
    updatePreview();
}

bool frmPlanWeeks::run(SchedulePersistence::PlanCount* count)
{
    if (m_copy) {
        const QStringList ids = optOne->isChecked() ? QStringList{m_oneId} : m_allIds;
        return m_store.copyWeek(m_week, ids, spnWeeks->value(), count);
    }
    // The index is -1 when there is no template, and a date that cannot be read comes back empty.
    // The chain below tests all of this before it uses the values, so the store is not called with
    // half a choice.
    const int index = cboTemplate->currentIndex();
    const auto first = typedDate(txtFrom->text());
    const auto last = typedDate(txtTo->text());
    return index >= 0 && index < m_templates.size() && first && last &&
           m_store.applyTemplate(m_allIds, m_templates[index].id, *first, *last, count);
}

bool frmPlanWeeks::updatePreview()
{
    SchedulePersistence::PlanCount c;
    bool ok = run(&c);
    if (ok) {
        lblPreview->setText(sPlanPreview(c));
        // A plan that changes nothing can be carried out but is not offered: the line says so, OK
        // is off and the result is false.
        ok = c.employeeWeeks > 0;
    } else if (!m_copy) {
        // run() tells only that it failed, so the reason is looked for again here, from the
        // missing template to the reversed range. The dates are compared only once both are known
        // to be there.
        const auto first = typedDate(txtFrom->text());
        const auto last = typedDate(txtTo->text());
        lblPreview->setText(m_templates.isEmpty() ? QStringLiteral("There is no template yet.")
                            : !first || !last     ? QStringLiteral("Type the first and the last "
                                                                       "date of the range.")
                            : *last < *first ? QStringLiteral("The range ends before it starts.")
                                             : QStringLiteral("The schedules could not be read."));
    } else {
        lblPreview->setText(QStringLiteral("The schedules could not be read."));
    }
    cmdOK->setEnabled(ok);
    return ok;
}

// The dialog closes only after the store has taken the change; otherwise it stays open with the
// choices as they were.
void frmPlanWeeks::accept()
{
    // Counted again on what is stored now; the store itself decides on what it reads in its
    // own transaction.
    if (!updatePreview() || !run(nullptr))
        return;
    QDialog::accept();
}
