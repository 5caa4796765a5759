#include "frmDeleteRename.h"

#include "FileInUse.h"

#include "Placement.h"
#include "Settings.h"
#include "VMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmDeleteRename::frmDeleteRename(const QString& currentPath, QWidget* parent,
                                 const QString& masterFolder)
    : QDialog(parent), m_current(currentPath),
      m_masterFolder(masterFolder.isEmpty() ? dataFolder() : masterFolder)
{
    setObjectName(QStringLiteral("frmDeleteRename"));
    setWindowTitle(QString());
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMinimumWidth(380);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdRenameCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdRenameCancel->setObjectName(QStringLiteral("cmdRenameCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdRenameCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Please enter the new name for the database file")));
    lay->addWidget(txtName);
    lay->addLayout(buttons);

    txtName->setText(currentPath);
    txtName->setCursorPosition(int(currentPath.size()));
    connect(cmdOk, &QPushButton::clicked, this, &frmDeleteRename::cmdOk_Click);
    connect(cmdRenameCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmDeleteRename::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
    txtName->setFocus();
    placeCursorAtEnd();
    // On a real screen the dialog is not active yet: becoming visible hands the box a focus
    // event that selects the whole path. Put the cursor back once that has happened.
    QTimer::singleShot(0, this, &frmDeleteRename::placeCursorAtEnd);
}

void frmDeleteRename::placeCursorAtEnd()
{
    txtName->deselect();
    txtName->setCursorPosition(int(txtName->text().size()));
}

bool frmDeleteRename::bCopyMaster(const QString& masterFolder, const QString& path)
{
    const QString master = QDir(masterFolder).filePath(QStringLiteral("Master.zm_"));
    if (!QFileInfo::exists(master))
        return false;
    // Written beside the target first, so a failed copy never leaves a half file in its place.
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    if (!QFile::copy(master, temp))
        return false;
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::WriteGroup);
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(temp);
        return false;
    }
    // The journal files the replaced database left (kept when its last program closed, or left
    // by a crash) belong to it: the engine would read them as the new file's.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

void frmDeleteRename::cmdOk_Click()
{
    const QString path = txtName->text().trimmed();
    const QString failed =
        QStringLiteral("Could not create a new database file.  Possible errors are:  "
                       "duplicate file name, disk locked, source file doesn't exist.");
    if (path.isEmpty()) {
        nShowMessage(failed, QStringLiteral("Error!"), kInform, this);
        return;
    }
    const QFileInfo info(path);
    if (info.exists()) {
        if (nShowMessage(QStringLiteral("File ") + info.fileName() +
                             QStringLiteral(" already exists!  Replace it?"),
                         QStringLiteral("Warning!"), kYesNo, this) != kAnswerFirst)
            return;
    }
    // A file another program has open (a station, say) keeps its data and its journal: its
    // connections would go on writing into a deleted file.
    if (info.exists() && databaseFileInUse(info.absoluteFilePath())) {
        nShowMessage(QStringLiteral("The file ") + info.fileName() +
                         QStringLiteral(" is in use by another program.  Nothing was changed."),
                     QStringLiteral("Error!"), kInform, this);
        return;
    }
    // The open database is never replaced by an empty one under the running program.
    const bool isOpenFile = info.exists() && QFileInfo(m_current).exists() &&
                            info.canonicalFilePath() == QFileInfo(m_current).canonicalFilePath();
    if (isOpenFile || !bCopyMaster(m_masterFolder, info.absoluteFilePath())) {
        nShowMessage(failed, QStringLiteral("Error!"), kInform, this);
        return;
    }
    sPath = info.absoluteFilePath();
    bResult = true;
    accept();
}
