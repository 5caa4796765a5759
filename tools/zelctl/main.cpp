// zelctl: the operators' tool for Zelmora databases. `zelctl --help` lists the commands;
// `zelctl --man` prints the same text as a manual page.
#include "Audit.h"
#include "Commands.h"

#include "Database.h"
#include "FileModes.h"
#include "Installation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QTextStream>
#include <memory>

namespace {

// One row describes one command for three readers: the help text, the manual page and parse. An
// option missing from its row is refused on the command line.
struct CommandHelp
{
    QString name;
    QString synopsis;
    QString text;
    QStringList options; // "--name" (a switch) or "--name=" (takes a value)
    // The exact number, not a minimum. parse enforces it, and run indexes the positionals without
    // further checks, so the two must agree.
    int positionals = 0;
};

// Built on the first call and kept. The export row calls exportFormatNames() from another source
// file, and waiting until main runs keeps that clear of the order in which global objects are
// initialised.
const QVector<CommandHelp>& commands()
{
    static const QVector<CommandHelp> c = {
        {QStringLiteral("init"),
         QStringLiteral("init FILE|URL"),
         QStringLiteral("Creates the Zelmora tables: a new SQLite file, or the schema in an empty "
                        "PostgreSQL database. Refuses a file that exists and a server database "
                        "that already holds tables."),
         {},
         1},
        {QStringLiteral("migrate"),
         QStringLiteral("migrate FILE URL"),
         QStringLiteral("Copies a whole SQLite database into an empty PostgreSQL database in one "
                        "transaction, keeping every ID and moving the server's sequences past "
                        "them. The row count and a checksum of every table are compared before "
                        "the transaction commits; on any difference nothing is written."),
         {},
         2},
        {QStringLiteral("backup"),
         QStringLiteral("backup FILE DEST [--replace]"),
         QStringLiteral("Makes a consistent copy of a SQLite database while stations punch, with "
                        "the engine's online backup. The copy is written to a temporary name "
                        "beside DEST, passes the integrity check and is renamed when complete. "
                        "DEST may be a folder. An existing DEST is replaced only with --replace."),
         {QStringLiteral("--replace")},
         2},
        {QStringLiteral("check"),
         QStringLiteral("check FILE|URL"),
         QStringLiteral("Checks the schema version, the engine's integrity check, the schema's "
                        "indexes, one open Work record per employee, records whose out-time "
                        "precedes their in-time and open records older than 24 hours. Exits "
                        "with 3 when something needs attention."),
         {},
         1},
        {QStringLiteral("export"),
         QStringLiteral("export REPORT --database FILE|URL [--from DATE] [--to DATE] --format "
                        "FORMAT -o FILE [--var NAME=VALUE]... [--reports FOLDER]"),
         QStringLiteral(
             "Runs a stored report and writes it to FILE, replacing it only when "
             "complete. --from and --to give the report's \"Start Date\" and \"End "
             "Date\" (2024-01-31 or 1/31/2024), --var any other variable; variables "
             "not given keep their stored values. Formats: %1. --reports names the "
             "folder of the layout files (default: the installation's \"reports\" folder).")
             .arg(exportFormatNames().join(QStringLiteral(", "))),
         {QStringLiteral("--database="), QStringLiteral("--from="), QStringLiteral("--to="),
          QStringLiteral("--format="), QStringLiteral("-o="), QStringLiteral("--var="),
          QStringLiteral("--reports=")},
         1},
        {QStringLiteral("setup"),
         QStringLiteral("setup USER [--for station|admin] [--folder FOLDER] [--password-stdin] "
                        "[--replace]"),
         QStringLiteral("Sets up the engine account USER of one program of this installation, "
                        "the administration program's (--for admin, the default) or the "
                        "station's (--for station): the account file system.mda gets a salted "
                        "one-way hash of its password and the installation settings zelmora.conf "
                        "the account itself, both in FOLDER (default: /etc/zelmora/admin or "
                        "/etc/zelmora/station once installed, the program's folder in a build "
                        "folder), readable by that program's group only (zelmora-admin, "
                        "zelmora-station). The password is generated unless --password-stdin "
                        "reads it from standard input (the password of a server login). Settings "
                        "already there are kept; a file that names an account already is refused "
                        "without --replace."),
         {QStringLiteral("--for="), QStringLiteral("--folder="), QStringLiteral("--password-stdin"),
          QStringLiteral("--replace")},
         1},
    };
    return c;
}

const QString kSummary = QStringLiteral("operate a Zelmora database from the command line");

// The numbers repeat the ExitCode values as text for the help and the manual page; nothing ties
// the two together, so change them in step.
const QVector<QPair<QString, QString>>& exitCodes()
{
    static const QVector<QPair<QString, QString>> e = {
        {QStringLiteral("0"), QStringLiteral("done; check found nothing to attend to")},
        {QStringLiteral("1"), QStringLiteral("the command failed; the message on standard error "
                                             "says why, and nothing was changed")},
        {QStringLiteral("2"), QStringLiteral("the command line is wrong")},
        {QStringLiteral("3"), QStringLiteral("check: the database needs attention")},
    };
    return e;
}

const QString kEnvironment = QStringLiteral(
    "A URL is postgresql://user@host:port/dbname. The password comes from PGPASSWORD or libpq's "
    "password file, never from the command line; a URL holding one is refused, as is a "
    "superuser login.");

// Puts together the same rows that manPage prints, so a new command or exit code shows up in both
// without a change here.
QString helpText()
{
    QString out;
    QTextStream s(&out);
    s << "zelctl - " << kSummary << "\n\nUsage: zelctl COMMAND ARGUMENTS\n"
      << "       zelctl --help | --man | --version\n\nCommands:\n";
    for (const CommandHelp& c : commands())
        s << "  " << c.synopsis << "\n      " << c.text << "\n\n";
    s << kEnvironment << "\n\nExit codes:\n";
    for (const auto& e : exitCodes())
        s << "  " << e.first << "  " << e.second << "\n";
    return out;
}

// Escapes text for a manual page. It looks at the first character of the whole text only, so the
// text must not contain line breaks: a later line starting with a dot would be read as a request.
QString roff(QString text)
{
    // Backslashes go first. In the other order the backslash added before each hyphen would be
    // escaped in turn, and a-b would become a\e-b and not a\-b.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"))
        .replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // A line starting with a dot or an apostrophe is a roff request and would vanish from the
    // page; \& is a zero-width character that turns it back into text.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

QString manPage()
{
    QString out;
    QTextStream s(&out);
    // ZELMORA_VERSION is joined to its neighbours at compile time, so it has to be a string
    // literal.
    s << ".TH ZELCTL 1 \"\" \"Zelmora " ZELMORA_VERSION
         "\" \"User Commands\"\n.SH NAME\nzelctl \\- "
      << roff(kSummary)
      << "\n.SH SYNOPSIS\n.B zelctl\n.I COMMAND ARGUMENTS\n.br\n.B zelctl\n\\-\\-help | "
         "\\-\\-man | \\-\\-version\n.SH COMMANDS\n";
    // .TP takes the next line as the tag and what follows as the indented paragraph, so the
    // synopsis and the text each need a line of their own.
    for (const CommandHelp& c : commands())
        s << ".TP\n.B " << roff(c.synopsis) << "\n" << roff(c.text) << "\n";
    s << ".SH ENVIRONMENT\n" << roff(kEnvironment) << "\n.SH EXIT STATUS\n";
    for (const auto& e : exitCodes())
        s << ".TP\n.B " << e.first << "\n" << roff(e.second) << "\n";
    return out;
}

// Prints the complaint and returns the exit code in one step, so callers can write return
// usage(...).
int usage(const QString& text)
{
    complain(text + QStringLiteral(" (zelctl --help lists the commands)"));
    return kExitUsage;
}

// What parse found, before any meaning is given to it. Option names are stored with their dashes
// and without the trailing "=" of the table: "--from", "-o".
struct Parsed
{
    QStringList positionals;
    QHash<QString, QStringList> values; // option -> its values, in order
    QStringList switches;
};

// Sorts the arguments by the command's row. Options and positionals may be mixed in any order. It
// appends to p, so p must start empty; on false, why is set and p may be half filled.
bool parse(const CommandHelp& c, const QStringList& args, Parsed* p, QString* why)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A lone "-" counts as a positional. Anything else with a leading dash is an option, so a
        // file called -x has to be written ./-x.
        if (!a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            p->positionals << a;
            continue;
        }
        QString name = a;
        QString value;
        bool inlineValue = false;
        // Cuts at the first "=" only: --var=NAME=VALUE gives the name --var and the value
        // NAME=VALUE.
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            inlineValue = true;
        }
        // A switch is listed bare and an option with a value is listed with "=", so the form found
        // in the table decides how the argument is read. For --from the first test fails and the
        // second finds "--from=".
        if (c.options.contains(name)) {
            if (inlineValue) {
                *why = QStringLiteral("%1 takes no value.").arg(name);
                return false;
            }
            p->switches << name;
        } else if (c.options.contains(name + QLatin1Char('='))) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    *why = QStringLiteral("%1 wants a value.").arg(name);
                    return false;
                }
                // Takes the next argument whatever it looks like and steps over it, so "--format
                // -o" makes "-o" the format.
                value = args[++i];
            }
            p->values[name] << value;
        } else {
            *why = QStringLiteral("%1 does not know the option %2.").arg(c.name, name);
            return false;
        }
    }
    if (p->positionals.size() != c.positionals) {
        *why = QStringLiteral("Usage: zelctl %1").arg(c.synopsis);
        return false;
    }
    // Only --var may be repeated. The others are later read with value(0), which would silently
    // drop a second value. Repeated switches do no harm, since they are only tested for presence.
    for (const QString& opt : c.options)
        if (opt.endsWith(QLatin1Char('=')) && opt != QLatin1String("--var=") &&
            p->values.value(opt.chopped(1)).size() > 1) {
            *why = QStringLiteral("%1 is given twice.").arg(opt.chopped(1));
            return false;
        }
    return true;
}

// Turns the parsed words into a call of the command's function. It relies on parse for the number
// of positionals, and an option that was not given reads as an empty string through value(0).
int run(const CommandHelp& c, const Parsed& p)
{
    // Every database named on the command line: no password in a server address.
    for (const QString& a : p.positionals + p.values.value(QStringLiteral("--database")))
        if (Database::isServerAddress(a) && addressCarriesPassword(a))
            return usage(QStringLiteral("Put the server password in PGPASSWORD or libpq's "
                                        "password file, not in the address: every user of this "
                                        "machine can read a command line."));
    // Positionals are numbered in the order given, without the options: "backup --replace a b" has
    // a at 0 and b at 1.
    const QStringList& a = p.positionals;
    if (c.name == QLatin1String("init"))
        return runInit(a[0]);
    if (c.name == QLatin1String("migrate"))
        return runMigrate(a[0], a[1]);
    if (c.name == QLatin1String("backup"))
        return runBackup(a[0], a[1], p.switches.contains(QLatin1String("--replace")));
    if (c.name == QLatin1String("check"))
        return runCheck(a[0]);
    if (c.name == QLatin1String("setup")) {
        SetupRequest s;
        s.user = a[0];
        s.folder = p.values.value(QStringLiteral("--folder")).value(0);
        // No --for and an empty one both keep the default of SetupRequest, the administration
        // part. Any word but station and admin is refused.
        const QString part = p.values.value(QStringLiteral("--for")).value(0);
        if (part == QLatin1String("station"))
            s.part = SettingsPart::Station;
        else if (!part.isEmpty() && part != QLatin1String("admin"))
            return usage(QStringLiteral("--for names the program: station or admin."));
        s.passwordFromInput = p.switches.contains(QLatin1String("--password-stdin"));
        s.replace = p.switches.contains(QLatin1String("--replace"));
        return runSetup(s);
    }
    // Reached by every name not handled above, so a new row in commands() needs its own branch
    // before this point or it would run as an export.
    ExportRequest r;
    r.report = a[0];
    r.location = p.values.value(QStringLiteral("--database")).value(0);
    r.from = p.values.value(QStringLiteral("--from")).value(0);
    r.to = p.values.value(QStringLiteral("--to")).value(0);
    r.format = p.values.value(QStringLiteral("--format")).value(0);
    r.output = p.values.value(QStringLiteral("-o")).value(0);
    // The one option that passes on its whole list, in command line order.
    r.variables = p.values.value(QStringLiteral("--var"));
    r.reportFolder = p.values.value(QStringLiteral("--reports")).value(0);
    // The table does not mark options as required, so those that export cannot do without are
    // checked here. An option given with an empty value counts as missing.
    for (const auto& [value, option] :
         {std::pair{r.location, "--database"}, {r.format, "--format"}, {r.output, "-o"}})
        if (value.isEmpty())
            return usage(QStringLiteral("export wants %1.").arg(QLatin1String(option)));
    // A date range given empty would quietly stand for the stored one.
    for (const char* option : {"--from", "--to"})
        if (p.values.contains(QLatin1String(option)) &&
            p.values.value(QLatin1String(option)).value(0).trimmed().isEmpty())
            return usage(QStringLiteral("%1 wants a date.").arg(QLatin1String(option)));
    return runExport(r);
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the application object exists, so asking for the version needs none of the
    // setup below.
    if (argc == 2 && answerVersionOption(argc, argv, "zelctl"))
        return kExitOk;
    // Must run before anything creates a file, as it can only affect files made afterwards.
    restrictNewFileModes();
    audit::setProgram(audit::Program::Zelctl);
    // Only the export draws (its PDF pages); it needs fonts but never a screen.
    const bool drawing = argc > 1 && qstrcmp(argv[1], "export") == 0;
    // QGuiApplication reads this variable when it is constructed, so it has to be set before that.
    // A platform already chosen in the environment is kept.
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The choice rests on argv because Qt's own argument list is available only once the object
    // exists. The pointer keeps the application alive until main returns, which covers the whole
    // command.
    std::unique_ptr<QCoreApplication> app(drawing ? new QGuiApplication(argc, argv)
                                                  : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("zelctl"));
    // Qt's list starts with the program name, which is dropped here; the command name becomes the
    // first entry.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(QStringLiteral("No command given."));
    const QString first = args.first();
    // Recognised only in first place. "zelctl init --help" goes to parse, which refuses --help as
    // an option init does not know.
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help")) {
        QTextStream(stdout) << helpText();
        return kExitOk;
    }
    if (first == QLatin1String("--man")) {
        QTextStream(stdout) << manPage();
        return kExitOk;
    }
    // The name must match exactly, including case. The first match ends the search, and its exit
    // code becomes the program's.
    for (const CommandHelp& c : commands()) {
        if (c.name != first)
            continue;
        Parsed p;
        QString why;
        if (!parse(c, args.mid(1), &p, &why))
            return usage(why);
        return run(c, p);
    }
    return usage(QStringLiteral("Unknown command \"%1\".").arg(first));
}
