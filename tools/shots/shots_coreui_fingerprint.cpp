// Screenshots of the enrollment dialog (half way through an enrollment) and of the simulated
// reader's panel, on the demo database, written as PNG files into the folder given as argument.
#include "Database.h"
#include "DemoData.h"
#include "FingerMatcher.h"
#include "FingerprintReader.h"
#include "ReaderPanel.h"
#include "ShotSupport.h"
#include "SimulatedReader.h"
#include "VMessage.h"
#include "frmEnrollUser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using Shots::save;

// Grabs the enrollment dialog as it asks for the third scan: the prompt in green and the
// picture of the scan before.
class ShotReader : public SimulatedReader
{
public:
    QWidget* dialog = nullptr;
    int placements = 0;
    qint16 IBE_WIN_EnrollPlcFngr() override
    {
        if (++placements == 3 && dialog)
            save(*dialog, QStringLiteral("frmEnrollUser"));
        return SimulatedReader::IBE_WIN_EnrollPlcFngr();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Shots::begin(argc, argv);
    QTemporaryDir tmp;
    std::unique_ptr<Database> db = Shots::openDemo(tmp);
    if (!db)
        return 1;
    QuietMessages quiet; // "Enrollment successful!" would otherwise wait for a key

    ShotReader reader;
    FingerprintReader::setInstance(&reader);
    const QString id = QStringLiteral("102"); // enrolled: Right Index (primary), Right Thumb
    {
        frmEnrollUser dlg;
        dlg.MainDatabase = db.get();
        dlg.Userid = id;
        dlg.show();
        dlg.cboFinger->setCurrentIndex(dlg.cboFinger->findText(QStringLiteral("Left Index")));
        reader.dialog = &dlg;
        reader.placeFinger(VirtualFinger::key(id, 7), 4);
        dlg.EnrollUser();
        reader.dialog = nullptr;
    }

    ReaderPanel::setDatabase(db.get());
    ReaderPanel::suggest(id, 2);
    {
        ReaderPanel panel(reader);
        panel.setAttribute(Qt::WA_DeleteOnClose, false);
        panel.show();
        // A scan of the primary finger on the glass, and the reader waiting for the next one.
        reader.placeFinger(panel.selectedKey());
        reader.IBE_WIN_VerifyPlcFngr();
        reader.msPerTimeoutUnit = 1;
        reader.IBE_WIN_SetSysParam({300, 90, 0, 0, 5, 3, 0});
        bool grabbed = false;
        QObject::connect(&reader, &SimulatedReader::waitingChanged, &panel, [&](bool waiting) {
            if (waiting && !grabbed) {
                grabbed = true;
                save(panel, QStringLiteral("ReaderPanel"));
            }
        });
        reader.IBE_WIN_VerifyPlcFngr();
    }
    FingerprintReader::setInstance(nullptr);
    return Shots::failures() ? 1 : 0;
}
