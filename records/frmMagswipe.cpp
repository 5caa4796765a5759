/*
 * Runs a download over a serial port: a request goes out, the bytes that come back pass through
 * received() into m_decoder, and decoded records appear as rows. Timers decide when the line has
 * been quiet long enough to finish, when the reader has stalled and when a transfer has lasted too
 * long. endTransfer() then checks the outcome, has bStoreRecords() question the user and write to
 * the database, and sends "Done" after a successful store. List rows and decoder records share the
 * same index, which the marking of rows relies on.
 */
#include "frmMagswipe.h"

#include "ConfigRow.h"
#include "ConfigTime.h"
#include "Database.h"
#include "MagswipeStore.h"
#include "Placement.h"
#include "VMessage.h"

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
const QString kError = QStringLiteral("Error!");
// A row holds one of these marks at a time, so a later one replaces an earlier one.
const QColor kUnreadable(255, 170, 170);
const QColor kUnpaid(255, 200, 160);
const QColor kDuplicate(255, 235, 160);
} // namespace

// Without install the settings are loaded here; either way the dialog keeps its own copy. The last
// steps open the saved port, so the connections and the decoder's ID length have to be in place
// before them.
frmMagswipe::frmMagswipe(Database& db, QWidget* parent, int userDigits,
                         const InstallSettings* install)
    : QDialog(parent), m_db(db), m_install(install ? *install : InstallSettings::load())
{
    setWindowTitle(QStringLiteral("Download data from the Magswipe magnetic card reader"));
    auto* outer = new QVBoxLayout(this);
    lstRecords = new QTreeWidget(this);
    lstRecords->setObjectName(QStringLiteral("lstRecords"));
    // The last column says why a record is left out or kept unpaid.
    lstRecords->setHeaderLabels({QStringLiteral("ID Number"), QStringLiteral("Date In"),
                                 QStringLiteral("Time In"), QStringLiteral("Date Out"),
                                 QStringLiteral("Time Out"), QStringLiteral("Note")});
    lstRecords->setRootIsDecorated(false);
    lstRecords->setUniformRowHeights(true);
    lstRecords->setSelectionMode(QAbstractItemView::NoSelection);
    // The widths are scaled by integer division, so 1300 becomes 86 pixels. The sixth column, the
    // note, has no entry and takes the space left over.
    const int widths[] = {1300, 1500, 1400, 1500, 1400};
    for (int c = 0; c < 5; ++c)
        lstRecords->setColumnWidth(c, widths[c] / 15);
    lstRecords->setMinimumSize(7400 / 15, 3600 / 15);
    outer->addWidget(lstRecords);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    outer->addWidget(lblStatus);

    auto* row = new QHBoxLayout;
    cmdDownload = new QPushButton(QStringLiteral("&Begin Download"), this);
    cmdDownload->setObjectName(QStringLiteral("cmdDownload"));
    cmdDownload->setAutoDefault(false);
    row->addWidget(cmdDownload);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Comm Port:"), this));
    cboPort = new QComboBox(this);
    cboPort->setObjectName(QStringLiteral("cboPort"));
    cboPort->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    row->addWidget(cboPort);
    row->addStretch();
    cmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(false);
    row->addWidget(cmdExit);
    outer->addLayout(row);

    comMagswipe = new QSerialPort(this);
    comMagswipe->setObjectName(QStringLiteral("comMagswipe"));
    tmrDone = new QTimer(this);
    tmrDone->setObjectName(QStringLiteral("tmrDone"));
    tmrDone->setSingleShot(true);
    tmrStall = new QTimer(this);
    tmrStall->setObjectName(QStringLiteral("tmrStall"));
    tmrStall->setSingleShot(true);
    tmrTransferLimit = new QTimer(this);
    tmrTransferLimit->setObjectName(QStringLiteral("tmrTransferLimit"));
    tmrTransferLimit->setSingleShot(true);
    tmrAnswer = new QTimer(this);
    tmrAnswer->setObjectName(QStringLiteral("tmrAnswer"));
    tmrAnswer->setSingleShot(true);

    if (userDigits < 0) {
        // A missing row and a null column both come out as 5.
        const std::optional<ConfigRow> config = readConfig(m_db);
        userDigits = config ? config->userDigits.value_or(5) : 5;
    }
    // An ID length of 0 is no length at all (the administration program mends it to 1).
    if (userDigits < 1)
        userDigits = 5;
    m_userDigits = userDigits;
    m_decoder.setIdLength(m_userDigits);

    connect(comMagswipe, &QSerialPort::readyRead, this, [this] { received(); });
    connect(tmrDone, &QTimer::timeout, this, [this] { endTransfer(); });
    // A single byte is enough to count as an answer, since received() sets m_answered and stops
    // this timer.
    connect(tmrAnswer, &QTimer::timeout, this, [this] {
        if (!m_answered)
            lblStatus->setText(QStringLiteral("No answer from the reader on port %1.").arg(m_port));
    });
    // Fires when nStallMs pass without a byte in the middle of a transfer. The decoder is reset,
    // nothing is stored and no "Done" is sent. Rows already listed stay until the next download.
    connect(tmrStall, &QTimer::timeout, this, [this] {
        if (!m_decoder.receiving())
            return;
        m_decoder.reset();
        nShowMessage(QStringLiteral("Some records were lost during transfer!  Please try again."),
                     kError, kInform, this);
        cmdDownload->setEnabled(comMagswipe->isOpen());
        emit transferEnded();
    });
    // The stall handler leaves this timer running, so it can fire when no transfer is under way;
    // the check lets that pass. In a transfer it stops the other two timers as well, or tmrDone
    // could still act on an aborted transfer.
    connect(tmrTransferLimit, &QTimer::timeout, this, [this] {
        if (!m_decoder.receiving() && !m_decoder.ending())
            return;
        m_decoder.abort(QStringLiteral("the transfer took too long"));
        tmrStall->stop();
        tmrDone->stop();
        comMagswipe->readAll();
        nShowMessage(QStringLiteral("Error downloading records.  Try again!"), kError, kInform,
                     this);
        cmdDownload->setEnabled(comMagswipe->isOpen());
        emit transferEnded();
    });
    connect(cmdDownload, &QPushButton::clicked, this, [this] { BeginDownload(); });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);

    adjustSize();
    placeCentred(this, parent);

    bool ok = false;
    int port = Settings::read(QStringLiteral("Zelmadm"), QStringLiteral("Config"),
                              QStringLiteral("CommPort"), QStringLiteral("2"))
                   .toInt(&ok);
    // Text that is no number, and numbers without an entry in the box, fall back to port 2.
    if (!ok || port < 1 || port > 4)
        port = 2;
    // The box is set before its signal is connected, so the port is opened once, by the direct
    // call.
    cboPort->setCurrentIndex(port - 1);
    portChosen(port - 1);
    connect(cboPort, &QComboBox::currentIndexChanged, this, [this](int i) { portChosen(i); });
}

// The port is closed while the members its handlers use still exist; the port object is a child
// and is deleted later by Qt.
frmMagswipe::~frmMagswipe()
{
    if (comMagswipe->isOpen())
        comMagswipe->close();
}

// stat() follows links, so a link to a pseudo-terminal counts as one. A path that does not exist,
// or is no character device, gives false.
bool frmMagswipe::isPseudoTerminal(const QString& device)
{
    struct stat st
    {
    };
    if (::stat(device.toLocal8Bit().constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Unix98 pseudo-terminal slaves have majors 136 to 143.
    const unsigned m = major(st.st_rdev);
    // A serial port such as ttyS0 has major 4 and falls outside the range.
    return m >= 136 && m <= 143;
}

// index is the zero-based place in cboPort, so index 1 is port 2. The choice is saved before the
// port is tried and is kept even when opening fails.
void frmMagswipe::portChosen(int index)
{
    m_port = index + 1;
    Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("Config"), QStringLiteral("CommPort"),
                    QString::number(m_port));
    if (bOpenPort(m_port)) {
        cmdDownload->setEnabled(true);
    } else {
        cmdDownload->setEnabled(false);
        nShowMessage(QStringLiteral("Could not open the comm port."), kError, kInform, this);
    }
}

// Closes the port in use first, so after a failure no port is open, and isOpen() tells the other
// methods whether a download can run.
bool frmMagswipe::bOpenPort(int port)
{
    if (comMagswipe->isOpen())
        comMagswipe->close();
    const QString device = m_install.serialPort(port);
    if (device.isEmpty())
        return false;
    comMagswipe->setPortName(device);
    if (!comMagswipe->open(QIODevice::ReadWrite))
        return false;
    // The reader's line: "19200,e,8,1". A pseudo-terminal (the simulator) has no parity to set
    // and refuses it; every real port must take all four settings.
    const bool pty = isPseudoTerminal(device);
    // These calls follow open() because QSerialPort then passes the setting to the device and
    // returns its answer; before open() it would just store the value. The chain stops at the
    // first refusal.
    const bool ok = comMagswipe->setBaudRate(19200) &&
                    (comMagswipe->setParity(QSerialPort::EvenParity) || pty) &&
                    comMagswipe->setDataBits(QSerialPort::Data8) &&
                    comMagswipe->setStopBits(QSerialPort::OneStop) &&
                    comMagswipe->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        comMagswipe->close();
        return false;
    }
    comMagswipe->clearError();
    comMagswipe->clear();
    return true;
}

void frmMagswipe::BeginDownload()
{
    // Whatever an earlier, abandoned transfer left on the line is not part of this one.
    if (comMagswipe->isOpen()) {
        comMagswipe->clear(QSerialPort::Input);
        comMagswipe->readAll();
    }
    // write() returns the number of bytes taken, 4 for the whole of "Send". Another count is
    // treated as a failed request, and the list keeps its rows.
    if (!comMagswipe->isOpen() || comMagswipe->write("Send") != 4) {
        nShowMessage(QStringLiteral("Could not request download of records!"), kError, kInform,
                     this);
        return;
    }
    comMagswipe->flush();
    // A timer left from the last transfer must not act on this one, and decoder and list are
    // emptied together so that row i goes on matching record i. The reply arrives through the
    // event loop, so it cannot overtake these lines.
    tmrDone->stop();
    tmrStall->stop();
    m_decoder.reset();
    lstRecords->clear();
    lblStatus->clear();
    m_answered = false;
    tmrAnswer->start(nAnswerMs);
}

// Has to be called once per record in decoder order, as the new row's index is later used as the
// record's index.
void frmMagswipe::addRow(const CardRecord& r)
{
    lstRecords->addTopLevelItem(new QTreeWidgetItem(MagswipeDecoder::columns(r)));
    if (!r.readable())
        markRow(lstRecords->topLevelItemCount() - 1, kUnreadable,
                QStringLiteral("Unreadable: ") + r.unreadable);
}

// An index without a row is ignored. The note goes into the last column and into the tooltips of
// the whole row.
void frmMagswipe::markRow(int index, const QColor& colour, const QString& note)
{
    QTreeWidgetItem* item = lstRecords->topLevelItem(index);
    if (!item)
        return;
    item->setText(5, note);
    for (int c = 0; c < lstRecords->columnCount(); ++c) {
        item->setBackground(c, colour);
        item->setToolTip(c, note);
    }
}

QStringList frmMagswipe::listed(const QVector<int>& indexes) const
{
    // A few of them in the question itself; the list shows them all.
    QStringList lines;
    for (int i : indexes) {
        // Seven indexes give five lines and "...", five give just the five lines.
        if (lines.size() == 5) {
            lines << QStringLiteral("...");
            break;
        }
        // Non-breaking spaces: the message may wrap between records, never inside a date.
        QString line =
            MagswipeDecoder::columns(m_decoder.records().at(i)).join(QStringLiteral("  "));
        lines << line.replace(QLatin1Char(' '), QChar::Nbsp);
    }
    return lines;
}

// Takes the waiting bytes piece by piece, feeds the decoder and compares its state before and
// after, since some steps belong to a change of state and not to the state itself.
void frmMagswipe::received()
{
    if (comMagswipe->bytesAvailable() > 0) {
        m_answered = true;
        tmrAnswer->stop();
    }
    while (comMagswipe->bytesAvailable() > 0) {
        const MagswipeDecoder::State before = m_decoder.state();
        // In a transfer the bytes are taken 16 at a time, so rows, timers and state are brought up
        // to date between pieces; otherwise everything waiting is read at once.
        const QByteArray text =
            m_decoder.receiving() ? comMagswipe->read(16) : comMagswipe->readAll();
        // A piece may complete no record or several; the rows added are those from the old count
        // up to the new one.
        const int first = m_decoder.recordsReceived();
        m_decoder.feed(text);
        for (int i = first; i < m_decoder.recordsReceived(); ++i)
            addRow(m_decoder.records().at(i));
        if (m_decoder.receiving()) {
            cmdDownload->setEnabled(false);
            // Restarted by each piece, this timer measures silence. tmrTransferLimit starts on
            // entering the Receiving state alone and so measures the whole transfer.
            tmrStall->start(nStallMs);
            if (before != MagswipeDecoder::State::Receiving)
                tmrTransferLimit->start(nTransferLimitMs);
        } else {
            tmrStall->stop();
        }
        if (m_decoder.state() == MagswipeDecoder::State::Failed) {
            // The failure is reported once, when the state changes. Later bytes that find the
            // decoder already failed are dropped without another message.
            if (before != MagswipeDecoder::State::Failed) {
                tmrDone->stop();
                tmrTransferLimit->stop();
                nShowMessage(QStringLiteral("Error downloading records.  Try again!"), kError,
                             kInform, this);
                cmdDownload->setEnabled(comMagswipe->isOpen());
                emit transferEnded();
            }
            comMagswipe->readAll();
            return;
        }
        // Restarted as long as bytes of the ending arrive: with a quiet time of 250, bytes at 0
        // and 200 ms end the transfer at 450 ms.
        if (m_decoder.ending())
            tmrDone->start(nDoneQuietMs);
    }
}

// Tells lost records, an empty reader and a store apart. "Done" goes out after a successful store
// alone, so a refused or failed store leaves the reader unacknowledged and the download can be
// repeated.
void frmMagswipe::endTransfer()
{
    // The line may hold more of the count that the timer went off before: take it in first,
    // and wait on if any came.
    if (comMagswipe->isOpen()) {
        if (comMagswipe->bytesAvailable() > 0)
            received();
        // Polls the port without waiting; new bytes arrive through readyRead, and received()
        // starts tmrDone again if the decoder is still ending.
        comMagswipe->waitForReadyRead(0);
        comMagswipe->clearError(); // an empty line reports a time-out, which is no fault here
        // The timer is single-shot and has expired, so being active means that bytes came in
        // above.
        if (tmrDone->isActive())
            return;
    }
    tmrTransferLimit->stop();
    const MagswipeDecoder::Outcome outcome = m_decoder.finish();
    if (outcome == MagswipeDecoder::Outcome::Pending || outcome == MagswipeDecoder::Outcome::Failed)
        return;
    if (outcome == MagswipeDecoder::Outcome::CountMismatch) {
        nShowMessage(QStringLiteral("Some records were lost during transfer!  Please try again."),
                     kError, kInform, this);
    } else if (m_decoder.recordsReceived() == 0) {
        lblStatus->setText(QStringLiteral("No records on the reader."));
    } else if (bStoreRecords()) {
        // Only now may the reader forget its records.
        comMagswipe->write("Done");
        comMagswipe->flush();
        QString text = QStringLiteral("Download Successful!");
        if (m_storedUnpaid > 0)
            text += QLatin1Char('\r') +
                    QStringLiteral("%1 records cannot be right and were stored unpaid for a "
                                   "supervisor to correct. They are marked in the list.")
                        .arg(m_storedUnpaid);
        nShowMessage(text, QString(), kInform, this);
    }
    cmdDownload->setEnabled(comMagswipe->isOpen());
    emit transferEnded();
}

// Works in four steps: ask about unreadable records, mark wrong hours, ask about duplicates,
// write. Both questions come before the write, so refusing the first leaves the database as it
// was.
bool frmMagswipe::bStoreRecords()
{
    const QVector<CardRecord>& records = m_decoder.records();
    m_storedUnpaid = 0;

    // Bytes that are no punch pair cannot be stored; the administrator sees them and decides
    // whether the others go in without them (the reader then forgets them).
    QVector<int> unreadable;
    for (int i = 0; i < records.size(); ++i)
        if (!records.at(i).readable())
            unreadable << i;
    if (!unreadable.isEmpty()) {
        const QString text =
            QStringLiteral("%1 of the %2 downloaded records hold no date and time that can be "
                           "read and cannot be stored. They are marked in the list:")
                .arg(unreadable.size())
                .arg(records.size()) +
            QLatin1Char('\r') + listed(unreadable).join(QLatin1Char('\r')) + QLatin1Char('\r') +
            QStringLiteral("Store the other records without them?  (No stores nothing, and the "
                           "reader keeps every record.)");
        if (nShowMessage(text, QStringLiteral("Unreadable Records"), kYesNo, this) != kAnswerFirst)
            return false;
    }

    // Hours that cannot be right are stored unpaid; the list says which and why.
    const int roundTo = configRoundTimesTo(m_db);
    for (int i = 0; i < records.size(); ++i) {
        // Unreadable rows are passed over and keep their own mark.
        if (!records.at(i).readable())
            continue;
        const HoursFault f = MagswipeStore::hoursFault(records.at(i), roundTo);
        if (f != HoursFault::None) {
            markRow(i, kUnpaid, QStringLiteral("Stored unpaid: ") + hoursFaultText(f));
            ++m_storedUnpaid;
        }
    }

    QVector<int> dup;
    QString error;
    if (!MagswipeStore::findDuplicates(m_db, records, &dup, &error)) {
        nShowMessage(QStringLiteral("Error opening tables in the database."), kError, kInform,
                     this);
        return false;
    }
    // An empty set skips nothing, which is also the outcome of answering No.
    QSet<int> skip;
    if (!dup.isEmpty()) {
        // Mark them in the list and let the administrator decide; nothing goes unmentioned.
        for (int i : dup)
            markRow(i, kDuplicate, QStringLiteral("Already stored"));
        const QString text =
            QStringLiteral("%1 of the %2 downloaded records are already stored (same employee, "
                           "same time in and time out). They are marked in the list:")
                .arg(dup.size())
                .arg(records.size()) +
            QLatin1Char('\r') + listed(dup).join(QLatin1Char('\r')) + QLatin1Char('\r') +
            QStringLiteral("Skip these records?  (No stores them again.)");
        if (nShowMessage(text, QStringLiteral("Duplicate Records"), kYesNo, this) == kAnswerFirst) {
            skip = QSet<int>(dup.cbegin(), dup.cend());
            // A skipped record is not stored, so it no longer counts as stored unpaid: with three
            // such records, one of them a duplicate, the closing message says 2.
            for (int i : dup)
                if (MagswipeStore::hoursFault(records.at(i), roundTo) != HoursFault::None)
                    --m_storedUnpaid;
        }
    }
    switch (MagswipeStore::store(m_db, records, skip, nullptr, &error)) {
    case MagswipeStore::Result::Stored:
        return true;
    case MagswipeStore::Result::OpenFailed:
        nShowMessage(QStringLiteral("Error opening tables in the database."), kError, kInform,
                     this);
        return false;
    case MagswipeStore::Result::WriteFailed:
        nShowMessage(QStringLiteral("Error writing to database!"), kError, kInform, this);
        return false;
    case MagswipeStore::Result::ClosedPeriod:
        // For a closed period the text set by store() is shown in place of a fixed one.
        nShowMessage(error, kError, kInform, this);
        return false;
    }
    // A result without a case counts as not stored, so no "Done" is sent.
    return false;
}
