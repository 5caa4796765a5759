/*
 * Turns a selection formula into a tree of comparisons joined by And and Or. The text is first cut
 * into tokens, then one method for each level of binding reads them from left to right, all moving
 * the shared index m_i. The first failure writes its message and comes back up as null or false,
 * so a half-read tree is not kept. The finished tree gives its field names through collect, and
 * textDateOperand prepares the left side of a date comparison where dates are kept as text.
 */
#include "SelectionFormula.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// A Field's text has lost its braces and a Text's its quotes, so only the type tells a quoted
// 'And' from the joining word. pos counts from 0.
struct Token
{
    enum Type
    {
        Field,
        Op,
        Number,
        Text,
        Word,
        LParen,
        RParen,
        Comma,
        End
    } type = End;
    QString text;
    int pos = 0;
};

// Serves one formula, since its index and counters are not set back. Binding follows from who
// calls whom: orChain calls andExpr, which calls primary, which goes back to orExpr for a bracket.
// {A} = 1 Or {B} = 2 And {C} = 3 thus becomes Or(A, And(B, C)).
class Parser
{
public:
    explicit Parser(const QString& s) : m_s(s) {}

    std::unique_ptr<SelectionFormula::Node> parse(QString* error)
    {
        if (!tokenize(error))
            return nullptr;
        auto n = orExpr(error);
        // Reading stops at the first token that fits no rule: {A} = 1 {B} = 2 stops at {B},
        // because nothing joins it to the first comparison.
        if (n && m_tokens[m_i].type != Token::End) {
            *error = at(QStringLiteral("Unexpected \"%1\"").arg(m_tokens[m_i].text));
            return nullptr;
        }
        return n;
    }

private:
    // Positions are shown counting from 1. Only the tail goes through arg, so a %1 quoted from the
    // formula in what stays as it is.
    QString at(const QString& what) const
    {
        return what + QStringLiteral(" at position %1 of the selection formula.")
                          .arg(m_tokens[m_i].pos + 1);
    }

    // Cuts the whole formula before the grammar is looked at, so a bad character near the end is
    // reported ahead of a missing bracket near the start.
    bool tokenize(QString* error)
    {
        int i = 0;
        const int n = int(m_s.size());
        while (i < n) {
            const QChar c = m_s.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('{')) {
                const int end = int(m_s.indexOf(QLatin1Char('}'), i + 1));
                // A second { before the } means the first was not closed: {A = 1 And {B} = 2 is
                // refused at its first brace, not read as one long field name.
                if (end < 0 || m_s.mid(i + 1, end - i - 1).contains(QLatin1Char('{'))) {
                    *error = QStringLiteral("Unclosed { at position %1 of the selection formula.")
                                 .arg(i + 1);
                    return false;
                }
                t.type = Token::Field;
                t.text = m_s.mid(i + 1, end - i - 1).trimmed();
                i = end + 1;
            } else if (c == QLatin1Char('\'')) {
                QString text;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (m_s.at(j) == QLatin1Char('\'')) {
                        // A doubled quote stands for one and does not close the text: 'O''Brien'
                        // gives O'Brien.
                        if (j + 1 < n && m_s.at(j + 1) == QLatin1Char('\'')) {
                            text += QLatin1Char('\'');
                            j += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    text += m_s.at(j++);
                }
                if (!closed) {
                    *error = QStringLiteral("Unclosed text at position %1 of the selection "
                                            "formula.")
                                 .arg(i + 1);
                    return false;
                }
                t.type = Token::Text;
                t.text = text;
                i = j + 1;
            } else if (c.isDigit() || c == QLatin1Char('.') ||
                       (c == QLatin1Char('-') && i + 1 < n &&
                        (m_s.at(i + 1).isDigit() || m_s.at(i + 1) == QLatin1Char('.')))) {
                // A minus gets here only with a digit or point after it; a lone one is an
                // unexpected character. Digits and points are taken greedily, so 1.2.3 is one
                // token and is refused later, in value().
                int j = i + 1;
                while (j < n && (m_s.at(j).isDigit() || m_s.at(j) == QLatin1Char('.')))
                    ++j;
                t.type = Token::Number;
                t.text = m_s.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
                QString op(c);
                // Takes <=, >= and <> whole. An = stays single, so == becomes two operators and
                // value() refuses the second.
                if (i + 1 < n && c != QLatin1Char('=') &&
                    (m_s.at(i + 1) == QLatin1Char('=') ||
                     (c == QLatin1Char('<') && m_s.at(i + 1) == QLatin1Char('>'))))
                    op += m_s.at(i + 1);
                t.type = Token::Op;
                t.text = op;
                i += int(op.size());
            } else if (c.isLetter()) {
                int j = i + 1;
                while (j < n && (m_s.at(j).isLetterOrNumber() || m_s.at(j) == QLatin1Char('_')))
                    ++j;
                t.type = Token::Word;
                t.text = m_s.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
                t.type = c == QLatin1Char('(')   ? Token::LParen
                         : c == QLatin1Char(')') ? Token::RParen
                                                 : Token::Comma;
                t.text = c;
                ++i;
            } else {
                *error = QStringLiteral("Unexpected \"%1\" at position %2 of the selection "
                                        "formula.")
                             .arg(c)
                             .arg(i + 1);
                return false;
            }
            m_tokens.push_back(t);
        }
        // The End token is never stepped over, so m_tokens[m_i] can be read without a bounds
        // check. Its position is the length, so a formula cut short is reported just past its last
        // character.
        Token end;
        end.pos = n;
        m_tokens.push_back(end);
        return true;
    }

    bool isWord(const char* w) const
    {
        return m_tokens[m_i].type == Token::Word &&
               m_tokens[m_i].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<SelectionFormula::Node> join(SelectionFormula::Node::Kind kind,
                                                 std::unique_ptr<SelectionFormula::Node> l,
                                                 std::unique_ptr<SelectionFormula::Node> r)
    {
        auto n = std::make_unique<SelectionFormula::Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::unique_ptr<SelectionFormula::Node> orExpr(QString* error)
    {
        // Reading, writing and freeing the tree recurse once per bracket and per joined
        // comparison: a definition may not nest or chain deeper than the stack or the engine's
        // own expression limit allows.
        if (m_depth > SelectionFormula::kMaxBrackets) {
            *error = at(QStringLiteral("More than %1 brackets inside one another")
                            .arg(SelectionFormula::kMaxBrackets));
            return nullptr;
        }
        // The outermost call runs at depth 0, so 32 nested brackets pass and the 33rd fails. The
        // count drops again on return, so brackets side by side do not add up.
        ++m_depth;
        auto n = orChain(error);
        --m_depth;
        return n;
    }

    // Joins from the left: A Or B Or C becomes Or(Or(A, B), C). Each further term deepens the tree
    // by one level, which is why comparisons are limited as well as brackets.
    std::unique_ptr<SelectionFormula::Node> orChain(QString* error)
    {
        auto l = andExpr(error);
        while (l && isWord("Or")) {
            ++m_i;
            auto r = andExpr(error);
            if (!r)
                return nullptr;
            l = join(SelectionFormula::Node::Or, std::move(l), std::move(r));
        }
        return l;
    }

    std::unique_ptr<SelectionFormula::Node> andExpr(QString* error)
    {
        auto l = primary(error);
        while (l && isWord("And")) {
            ++m_i;
            auto r = primary(error);
            if (!r)
                return nullptr;
            l = join(SelectionFormula::Node::And, std::move(l), std::move(r));
        }
        return l;
    }

    // Reads a bracketed formula or one comparison. The field must stand on the left: 5 = {A} is
    // refused.
    std::unique_ptr<SelectionFormula::Node> primary(QString* error)
    {
        const Token& t = m_tokens[m_i];
        if (t.type == Token::LParen) {
            ++m_i;
            auto n = orExpr(error);
            if (!n)
                return nullptr;
            if (m_tokens[m_i].type != Token::RParen) {
                *error = at(QStringLiteral("Expected \")\""));
                return nullptr;
            }
            ++m_i;
            return n;
        }
        // Empty or blank braces pass the tokenizer as a Field without text and are refused here.
        if (t.type != Token::Field || t.text.isEmpty()) {
            *error = at(QStringLiteral("Expected a {Table.Field}"));
            return nullptr;
        }
        if (++m_comparisons > SelectionFormula::kMaxComparisons) {
            *error = at(
                QStringLiteral("More than %1 comparisons").arg(SelectionFormula::kMaxComparisons));
            return nullptr;
        }
        auto n = std::make_unique<SelectionFormula::Node>();
        n->field = t.text;
        ++m_i;
        if (m_tokens[m_i].type != Token::Op) {
            *error = at(QStringLiteral("Expected a comparison"));
            return nullptr;
        }
        n->op = m_tokens[m_i].text;
        ++m_i;
        if (!value(&n->value, error))
            return nullptr;
        return n;
    }

    bool value(QVariant* out, QString* error)
    {
        const Token& t = m_tokens[m_i];
        if (t.type == Token::Number) {
            // Going through double first would round large whole numbers: 9007199254740993 would
            // become 9007199254740992.
            bool ok = false;
            // Whole numbers read exactly as far as a 64-bit integer reaches.
            const qlonglong whole = QLocale::c().toLongLong(t.text, &ok);
            if (ok) {
                *out = whole;
                ++m_i;
                return true;
            }
            // Reached by numbers with a point and by whole numbers too big for 64 bits. 5.0
            // becomes the whole number 5, 2.5 stays a double and 1.2.3 fails.
            const double d = QLocale::c().toDouble(t.text, &ok);
            if (!ok) {
                *error = at(QStringLiteral("\"%1\" is not a number").arg(t.text));
                return false;
            }
            // Whole numbers stay whole, so integer columns compare on every engine.
            if (std::trunc(d) == d && std::fabs(d) < 1e15)
                *out = qlonglong(d);
            else
                *out = d;
            ++m_i;
            return true;
        }
        if (t.type == Token::Text) {
            *out = t.text;
            ++m_i;
            return true;
        }
        if (isWord("Date")) {
            ++m_i;
            int parts[3] = {0, 0, 0};
            if (m_tokens[m_i].type != Token::LParen) {
                *error = at(QStringLiteral("Expected \"(\" after Date"));
                return false;
            }
            ++m_i;
            // A comma must follow the first two parts and the closing bracket the third. ok stays
            // false for a token that is no number, and toInt refuses a part such as 1.5.
            for (int k = 0; k < 3; ++k) {
                bool ok = false;
                if (m_tokens[m_i].type == Token::Number)
                    parts[k] = m_tokens[m_i].text.toInt(&ok);
                if (!ok) {
                    *error = at(QStringLiteral("Expected a whole number in Date"));
                    return false;
                }
                ++m_i;
                const Token::Type want = k < 2 ? Token::Comma : Token::RParen;
                if (m_tokens[m_i].type != want) {
                    *error = at(k < 2 ? QStringLiteral("Expected \",\" in Date")
                                      : QStringLiteral("Expected \")\" after Date"));
                    return false;
                }
                ++m_i;
            }
            // Three whole numbers need not make a date: Date(2024, 2, 30) is refused here.
            const QDate d(parts[0], parts[1], parts[2]);
            if (!d.isValid()) {
                *error = at(QStringLiteral("Date(%1, %2, %3) is not a date")
                                .arg(parts[0])
                                .arg(parts[1])
                                .arg(parts[2]));
                return false;
            }
            *out = d;
            return true;
        }
        *error = at(QStringLiteral("Expected a number, 'text' or Date(y, m, d)"));
        return false;
    }

    QString m_s;
    std::vector<Token> m_tokens;
    size_t m_i = 0;
    int m_depth = 0;
    int m_comparisons = 0;
};

// Goes left before right, so fields come out in the order of the formula; one compared twice is
// listed twice.
void collect(const SelectionFormula::Node* n, QStringList* out)
{
    if (!n)
        return;
    if (n->kind == SelectionFormula::Node::Compare)
        out->append(n->field);
    collect(n->left.get(), out);
    collect(n->right.get(), out);
}

} // namespace

// A failed parse leaves the same null tree as a blank formula, and toSql takes a null tree as no
// condition at all. Callers must therefore go by the returned value, not by root() or fields().
bool SelectionFormula::parse(const QString& formula)
{
    m_root.reset();
    m_error.clear();
    if (formula.trimmed().isEmpty())
        return true;
    Parser p(formula);
    m_root = p.parse(&m_error);
    return m_root != nullptr;
}

// Orders.OrderDate passes unchanged, while date(Orders.OrderDate) becomes
// datetime(date(Orders.OrderDate)).
QString SelectionFormula::textDateOperand(const QString& left)
{
    // A stored column is always a whole date-time and keeps its index; anything else is made one.
    static const QRegularExpression column(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    const QString t = left.trimmed();
    return column.match(t).hasMatch() ? t : QStringLiteral("datetime(%1)").arg(t);
}

QStringList SelectionFormula::fields() const
{
    QStringList out;
    collect(m_root.get(), &out);
    return out;
}
