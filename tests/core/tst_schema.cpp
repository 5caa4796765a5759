// The two schema files must describe the same database, or a file moved between engines loses
// columns or runs without an index it relies on.
#include "TestMain.h"

#include "SchemaText.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

// Both maps sort by name, so the order of statements in a script does not matter. The order of
// columns within a table does, because the lists are compared entry by entry.
struct Declared
{
    QMap<QString, QStringList> tables; // table -> "column" or "column PRIMARY KEY", in order
    QMap<QString, QString> indexes;    // index -> "UNIQUE table (columns) WHERE ..."
};

// Lower case, single spaces, boolean words as the numbers both engines compare equal.
QString normal(QString s)
{
    // Lower-casing has to come first, since the two patterns below match lower case only. With
    // quotes dropped at the end, "Default" and default become the same name.
    s = s.simplified().toLower();
    s.replace(QRegularExpression(QStringLiteral("\\bfalse\\b")), QStringLiteral("0"));
    s.replace(QRegularExpression(QStringLiteral("\\btrue\\b")), QStringLiteral("1"));
    s.replace(QStringLiteral("\""), QString());
    return s;
}

// Reduces a script to what both engines must agree on. Column types are left out, so each file may
// spell them in its own way.
Declared parse(const QString& sql)
{
    Declared d;
    // The lazy match ends at the first closing bracket directly followed by a semicolon, and the
    // dot must match line ends for a definition to span lines.
    static const QRegularExpression table(
        QStringLiteral("CREATE\\s+TABLE\\s+(\\S+)\\s*\\((.*?)\\);"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (auto it = table.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        QStringList columns;
        for (const QString& line : m.captured(2).split(QLatin1Char(','))) {
            const QString def = line.simplified();
            if (def.isEmpty())
                continue;
            // The first word of the definition is the column's name. "A INTEGER PRIMARY KEY"
            // becomes "a primary key", and "B TEXT" becomes "b".
            QString column = normal(def.section(QLatin1Char(' '), 0, 0));
            if (def.contains(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive))
                column += QStringLiteral(" primary key");
            columns << column;
        }
        d.tables.insert(normal(m.captured(1)), columns);
    }
    // Everything up to the semicolon is captured, so a WHERE clause becomes part of the compared
    // text.
    static const QRegularExpression index(
        QStringLiteral("CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(\\S+)\\s+ON\\s+([^;]*);"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = index.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        // For a plain index the first capture is empty and normal() trims the space left in front:
        // "t (b)" against "unique t (b)".
        d.indexes.insert(normal(m.captured(2)),
                         normal(m.captured(1) + QLatin1Char(' ') + m.captured(3)));
    }
    return d;
}

QString script(Engine engine)
{
    // Comments may differ between the files and hold commas of their own.
    QString text = schemaScript(engine);
    // The match stops before the line end, so the code on the next line is kept.
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    return text;
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void filesDeclareTheSameDatabase()
    {
        const Declared lite = parse(script(Engine::SQLite));
        const Declared pg = parse(script(Engine::PostgreSQL));
        // Two empty results would compare equal, so a few known names are looked up first to show
        // that the script was really parsed.
        QVERIFY(lite.tables.contains(QStringLiteral("hoursworked")));
        QVERIFY(lite.tables.contains(QStringLiteral("default")));
        QVERIFY(lite.indexes.contains(QStringLiteral("ux_hoursworked_one_open")));
        // Once the names agree, walking the tables of one side covers the other as well.
        QCOMPARE(lite.tables.keys(), pg.tables.keys());
        for (auto it = lite.tables.cbegin(); it != lite.tables.cend(); ++it)
            QCOMPARE(pg.tables.value(it.key()), it.value());
        QCOMPARE(lite.indexes, pg.indexes);
    }

    // The comparison above only means something if it sees a difference.
    void parserSeesADifference_data()
    {
        // Each row differs from the base script in one respect: a column name, the primary key,
        // uniqueness, or the index condition.
        QTest::addColumn<QString>("other");
        QTest::newRow("column") << "CREATE TABLE T (A INTEGER PRIMARY KEY, C TEXT);\n"
                                   "CREATE INDEX ix_t ON T (B);";
        QTest::newRow("key") << "CREATE TABLE T (A INTEGER, B TEXT);\nCREATE INDEX ix_t ON T (B);";
        QTest::newRow("index") << "CREATE TABLE T (A INTEGER PRIMARY KEY, B TEXT);\n"
                                  "CREATE UNIQUE INDEX ix_t ON T (B);";
        QTest::newRow("where") << "CREATE TABLE T (A INTEGER PRIMARY KEY, B TEXT);\n"
                                  "CREATE INDEX ix_t ON T (B) WHERE A = 1;";
    }
    void parserSeesADifference()
    {
        QFETCH(QString, other);
        const Declared base = parse(QStringLiteral(
            "CREATE TABLE T (A INTEGER PRIMARY KEY, B TEXT);\nCREATE INDEX ix_t ON T (B);"));
        const Declared changed = parse(other);
        // Shows that the base was parsed; a difference against an empty result would prove
        // nothing.
        QCOMPARE(base.tables.size(), 1);
        QVERIFY(base.tables != changed.tables || base.indexes != changed.indexes);
    }
};

ZEL_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
