/*
 * Lets the user pick a folder, a file name and an export type, then runs the report to that file.
 * The folder lives in m_folder and changes through setExportFolder, which also brings the file
 * list, folder tree and drive list into step with it. The type lives in m_type, which follows the
 * radio buttons through their ids. The browse panel is built at once but hidden, and opening it
 * only changes the window's width. OK joins folder and name into a path and leaves the window open
 * when the input is refused or the report cannot be prepared.
 */
#include "frmExport.h"

#include "FileLists.h"
#include "Named.h"
#include "ReportEngine.h"
#include "ReportRunner.h"
#include "Settings.h"
#include "VMessage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Widths in twips at 15 twips a pixel.
constexpr int kNarrow = 3330 / 15;
// The window is 515 pixels wide with the browse panel open, against 3330 / 15 = 222 with it
// closed.
constexpr int kWide = 7725 / 15;
} // namespace

// A caption's position becomes its radio button's id and then the index given to fileTypeCode, so
// this order must match the codes there.
QStringList frmExport::fileTypeCaptions()
{
    return {QStringLiteral("Record (columns of values)"),
            QStringLiteral("Tab separated values"),
            QStringLiteral("Text separated by spaces"),
            QStringLiteral("DIF (data interchange format)"),
            QStringLiteral("Comma separated values"),
            QStringLiteral("Tab separated text"),
            QStringLiteral("PDF document")};
}

int frmExport::fileTypeCode(int option)
{
    static const int codes[] = {kExportRecord, kExportTabValues, kExportSpaces, kExportDif,
                                kExportCsv,    kExportTabText,   kExportPdf};
    // Option 2 gives kExportSpaces, while -1 or 7 lies outside the table and gives -1. A further
    // type needs a caption, a code and a higher bound here.
    return option >= 0 && option < 7 ? codes[option] : -1;
}

frmExport::frmExport(Database& db, int reportId, const QString& reportName,
                     ReportVariables& variables, QWidget* parent)
    : QDialog(parent), m_db(db), m_reportId(reportId), m_variables(variables), m_type(kExportSpaces)
{
    setWindowTitle(QStringLiteral("Export"));
    auto* narrow = new QWidget(this);
    narrow->setFixedWidth(kNarrow - 12);
    lblName = named(new QLabel(reportName, narrow), "lblName");
    lblName->setFrameShape(QFrame::Box);
    lblName->setAlignment(Qt::AlignCenter);
    txtFileName = named(new QLineEdit(narrow), "txtFileName");
    cmdBrowse = named(new QPushButton(QStringLiteral("&Browse"), narrow), "cmdBrowse");
    auto* group = new QButtonGroup(this);
    const QStringList captions = fileTypeCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* o = new QRadioButton(captions.at(i), narrow);
        o->setObjectName(QStringLiteral("optPrintFileType%1").arg(i));
        group->addButton(o, i);
        optPrintFileType.append(o);
    }
    // Option 2 maps to kExportSpaces, the value m_type starts with. Checking a button from code
    // does not raise idClicked, so the checked button and the starting value must be changed
    // together.
    optPrintFileType[2]->setChecked(true);
    cmdOK = named(new QPushButton(QStringLiteral("&OK"), narrow), "cmdOK");
    cmdOK->setDefault(true);
    // The name starts empty, so OK starts disabled; the textChanged handler below enables it once
    // there is text.
    cmdOK->setEnabled(false);
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), narrow), "cmdCancel");

    auto* left = new QVBoxLayout(narrow);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(lblName);
    left->addWidget(new QLabel(QStringLiteral("File Name"), narrow));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(txtFileName, 1);
    nameRow->addWidget(cmdBrowse);
    left->addLayout(nameRow);
    for (QRadioButton* o : optPrintFileType)
        left->addWidget(o);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    left->addLayout(buttons);
    left->addStretch();

    // The browse panel: the roots and mounted volumes, their folders, and the folder's files.
    fraBrowse = named(new QWidget(this), "fraBrowse");
    drvDrive = named(new QComboBox(fraBrowse), "drvDrive");
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            drvDrive->addItem(v.rootPath());
    m_dirs = new QFileSystemModel(this);
    listByNameOnly(*m_dirs);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // An empty root path keeps the tree from being confined to one folder, so every drive can be
    // reached in it.
    m_dirs->setRootPath(QString());
    dirPath = named(new QTreeView(fraBrowse), "dirPath");
    dirPath->setModel(m_dirs);
    // Column 0 is the name; the rest, such as size and date, are hidden.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        dirPath->hideColumn(c);
    dirPath->header()->hide();
    // A second model is needed because filter and root path belong to the model: this one lists
    // the files of one folder, while m_dirs lists folders throughout.
    m_files = new QFileSystemModel(this);
    listByNameOnly(*m_files);
    m_files->setFilter(QDir::Files);
    filFiles = named(new QListView(fraBrowse), "filFiles");
    filFiles->setModel(m_files);
    auto* right = new QVBoxLayout(fraBrowse);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("File Name"), fraBrowse));
    right->addWidget(filFiles, 1);
    right->addWidget(new QLabel(QStringLiteral("Path"), fraBrowse));
    right->addWidget(dirPath, 1);
    right->addWidget(new QLabel(QStringLiteral("Drive"), fraBrowse));
    right->addWidget(drvDrive);
    fraBrowse->hide();

    auto* lay = new QHBoxLayout(this);
    lay->addWidget(narrow, 0, Qt::AlignTop);
    lay->addWidget(fraBrowse, 1);
    setFixedWidth(kNarrow);

    connect(txtFileName, &QLineEdit::textChanged, this,
            [this](const QString& t) { cmdOK->setEnabled(!t.isEmpty()); });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_type = fileTypeCode(id); });
    connect(cmdBrowse, &QPushButton::clicked, this, &frmExport::cmdBrowse_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmExport::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only when the user picks an entry, so setExportFolder can set the drive list
    // without coming back here. The pick moves the tree's current folder and scrolls to it.
    connect(drvDrive, &QComboBox::activated, this, [this](int i) {
        const QModelIndex idx = m_dirs->index(drvDrive->itemText(i));
        dirPath->setCurrentIndex(idx);
        dirPath->scrollTo(idx);
    });
    connect(dirPath, &QTreeView::clicked, this,
            [this](const QModelIndex& idx) { setExportFolder(m_dirs->filePath(idx)); });
    // Setting the text raises textChanged, which enables OK just as typing does.
    connect(filFiles, &QListView::clicked, this,
            [this](const QModelIndex& idx) { txtFileName->setText(m_files->fileName(idx)); });

    // Must come after both models, their views and the drive list are made, since it updates them
    // all.
    setExportFolder(startFolder());
    if (parent) {
        // Centred as the wide window would be, so browsing does not move it; over the opener's
        // window, whose geometry is on the screen (a tab's is inside its window).
        const QRect p = parent->window()->geometry();
        // With an opener at left 100 and 1000 wide, x is 100 + (1000 - 515) / 2 = 342, whether or
        // not the panel is open.
        move(p.left() + (p.width() - kWide) / 2, p.top() + (p.height() - sizeHint().height()) / 2);
    }
}

void frmExport::setExportFolder(const QString& folder)
{
    m_folder = QDir(folder).absolutePath();
    // setRootPath returns the folder's index in the model, and the view needs it to show that
    // folder rather than the top level.
    filFiles->setRootIndex(m_files->setRootPath(m_folder));
    const QModelIndex idx = m_dirs->index(m_folder);
    dirPath->setCurrentIndex(idx);
    dirPath->scrollTo(idx);
    // The drive list follows: the longest mount point the folder lies under.
    int best = -1;
    qsizetype bestLen = -1;
    for (int i = 0; i < drvDrive->count(); ++i) {
        const QString root = drvDrive->itemText(i);
        // The slash is added so that only whole folder names match. For "/home/ann" both "/" and
        // "/home" match and the longer "/home" wins, while "/homework" matches only "/".
        if ((m_folder == root ||
             m_folder.startsWith(root.endsWith(QLatin1Char('/')) ? root
                                                                 : root + QLatin1Char('/'))) &&
            root.size() > bestLen) {
            best = i;
            bestLen = root.size();
        }
    }
    // If no listed volume holds the folder, the drive list keeps its present entry.
    if (best >= 0)
        drvDrive->setCurrentIndex(best);
}

void frmExport::cmdBrowse_Click()
{
    m_wide = !m_wide;
    fraBrowse->setVisible(m_wide);
    // The width is fixed in both states, so it has to be set anew on each switch.
    setFixedWidth(m_wide ? kWide : kNarrow);
}

void frmExport::cmdOK_Click()
{
    const QString name = txtFileName->text();
    if (name.isEmpty())
        return;
    // A name with a separator, or one that is itself a folder reference, is refused with a
    // message, and the window stays open for another try.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..") || name == QLatin1String(".")) {
        nShowMessage(QStringLiteral("The file name may not name a folder; choose the folder "
                                    "with \"Browse\"."),
                     QStringLiteral("Error!"), kInform, this);
        return;
    }
    const QString path = QDir(m_folder).filePath(name);
    const RunResult r = RunReport(m_db, m_reportId, m_variables, kToFile, this, m_type, path);
    // Only this result keeps the window open for another try; any other closes it as accepted.
    if (r == RunResult::PrepareFailed) {
        nShowMessage(QStringLiteral("Error exporting to file!"), QStringLiteral("Error!"), kInform,
                     this);
        return;
    }
    accept();
}
