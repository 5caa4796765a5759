#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// The report engine's selection formula: comparisons of {Table.Field} with numbers, 'text'
// (quotes doubled) and Date(y, m, d), joined by And (binding tighter) and Or, with brackets.
// It is parsed into a tree and applied to a query as bound values, never as SQL text.
class SelectionFormula
{
public:
    struct Node
    {
        enum Kind
        {
            Compare,
            And,
            Or
        } kind = Compare;
        QString field;  // Compare: the text between the braces
        QString op;     // Compare: "=", "<>", "<", "<=", ">", ">="
        QVariant value; // Compare: double, QString or QDate
        std::unique_ptr<Node> left, right;
    };

    // The deepest nesting of brackets and the most comparisons a formula may hold.
    static constexpr int kMaxBrackets = 32;
    static constexpr int kMaxComparisons = 256;

    // An empty or blank formula parses to an empty tree, which selects everything.
    bool parse(const QString& formula);
    QString errorText() const { return m_error; }
    const Node* root() const { return m_root.get(); }
    QStringList fields() const;

    // SQL condition text with ? for each value, in order. A field is written only when allowed
    // says so; anything else is an error (so the formula cannot bring its own SQL). textDates:
    // the engine keeps date-times as text (SQLite), and a date is compared as that text.
    template <typename Allowed>
    bool toSql(Allowed allowed, QString* sql, QVariantList* values, QString* error,
               bool textDates = false) const
    {
        if (!m_root)
            return true;
        return write(m_root.get(), allowed, sql, values, error, textDates);
    }

    // A date is the moment at midnight of that day. Where date-times are text, a bare day
    // ("2026-12-08") sorts before that day's midnight ("2026-12-08 00:00:00"), so midnight
    // values would fall on the wrong side of every comparison: the day is written as its
    // midnight, and an expression that may give a bare day (date(...)) is made a date-time.
    static QString textDate(const QDate& d)
    {
        return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    }
    static QString textDateOperand(const QString& left);

private:
    template <typename Allowed>
    static bool write(const Node* n, Allowed& allowed, QString* sql, QVariantList* values,
                      QString* error, bool textDates)
    {
        if (n->kind == Node::Compare) {
            if (!allowed(n->field)) {
                *error = QStringLiteral("The formula names {%1}, which the report does not read.")
                             .arg(n->field);
                return false;
            }
            const bool date = textDates && n->value.typeId() == QMetaType::QDate;
            *sql += (date ? textDateOperand(n->field) : n->field) + QLatin1Char(' ') + n->op +
                    QStringLiteral(" ?");
            values->append(date ? QVariant(textDate(n->value.toDate())) : n->value);
            return true;
        }
        *sql += QLatin1Char('(');
        if (!write(n->left.get(), allowed, sql, values, error, textDates))
            return false;
        *sql += n->kind == Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        if (!write(n->right.get(), allowed, sql, values, error, textDates))
            return false;
        *sql += QLatin1Char(')');
        return true;
    }

    std::unique_ptr<Node> m_root;
    QString m_error;
};
