#include "FileLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>

namespace {

// Icons and type names from the file's name and kind; the file itself is never opened.
class NameOnlyIconProvider final : public QFileIconProvider
{
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return icon(info.isRoot() ? Drive : Folder);
        const QMimeType mime = byName(info);
        QIcon fallback = icon(File);
        if (mime.isDefault())
            return fallback;
        return QIcon::fromTheme(mime.iconName(),
                                QIcon::fromTheme(mime.genericIconName(), fallback));
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Drive");
        if (info.isDir())
            return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        if (suffix.compare(QLatin1String("zmr"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Zelmora Database");
        const QMimeType mime = byName(info);
        if (!mime.isDefault() && !mime.comment().isEmpty())
            return mime.comment();
        return suffix.isEmpty() ? QStringLiteral("File")
                                : QStringLiteral("%1 File").arg(suffix.toUpper());
    }

private:
    static QMimeType byName(const QFileInfo& info)
    {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

// One for the whole run: the lists that use it may outlive any one window's members, and the
// listing thread of a model still asks it while the model is being destroyed.
QAbstractFileIconProvider* provider()
{
    static auto* const shared = new NameOnlyIconProvider;
    return shared;
}

} // namespace

void registerFileTypes(const QString& folder)
{
    const QString share = QDir::cleanPath(
        folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../share")
                         : folder);
    if (!QFileInfo::exists(share + QStringLiteral("/mime/packages/zelmora.xml")))
        return;
    QStringList dirs =
        qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dirs.contains(share))
        return;
    dirs.prepend(share);
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dirs.join(QLatin1Char(':'))));
}

void listByNameOnly(QFileSystemModel& model)
{
    model.setIconProvider(provider());
}

void listByNameOnly(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(provider());
    listByNameOnlyWithin(dialog);
}

void listByNameOnlyWithin(QWidget& window)
{
    for (QFileSystemModel* model : window.findChildren<QFileSystemModel*>())
        listByNameOnly(*model);
}

QString askFileName(QWidget* parent, const FileDialogRequest& request)
{
    // The dialog lists its first folder while it is being made, before any provider could be
    // set: it starts at the root, which holds no database, and moves once it lists by name.
    QFileDialog dialog(parent, request.title, QDir::rootPath());
    listByNameOnly(dialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, request.readOnly);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    dialog.setDirectory(request.folder.isEmpty() ? QDir::currentPath() : request.folder);
    if (!request.selectFile.isEmpty())
        dialog.selectFile(request.selectFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
