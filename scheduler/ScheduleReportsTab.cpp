/*
 * Lets the user pick a schedule report, preview one page of it, and print it or save it as PDF.
 * The option buttons, date box and zoom list are themselves the state: settings(), printDate() and
 * zoom() read them afresh. The control handlers end in redraw(), which gets its data through
 * ensureData() and shows the page drawn by previewImage(). Template, filter and clock format
 * arrive through setSource(), and nothing is drawn until firstShow() has set m_shown. Printing and
 * PDF output use the same settings and m_data as the preview.
 */
#include "ScheduleReportsTab.h"

#include "Clock.h"
#include "FileLists.h"
#include "Named.h"
#include "PrintOutput.h"
#include "VMessage.h"
#include "frmSchedule.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

namespace {

// zoom() works from the index, not the text, so a new or moved entry needs a change there too.
const QStringList kZooms = {QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%"),
                            QStringLiteral("25%")};

} // namespace

// No report option is checked here; firstShow() does that. Until then settings() yields a
// graphical day report in landscape, because it tests for the other buttons.
ScheduleReportsTab::ScheduleReportsTab(SchedulePersistence& store, const SchedulerShared& shared,
                                       QWidget* parent)
    : QWidget(parent), m_store(store), m_shared(shared)
{
    setObjectName(QStringLiteral("tabReports"));

    fraType = named(new QGroupBox(QStringLiteral("Report Type"), this), QStringLiteral("fraType"));
    const QString types[] = {QStringLiteral(" ScheduleTemplate"), QStringLiteral(" Day Schedule"),
                             QStringLiteral(" Week Schedule")};
    auto* typeLay = new QVBoxLayout(fraType);
    for (int i = 0; i < 3; ++i) {
        optType[i] =
            named(new QRadioButton(types[i], fraType), QStringLiteral("optType_%1").arg(i));
        typeLay->addWidget(optType[i]);
        // setChecked() does not send clicked, so these handlers can check buttons of another group
        // without starting its handler.
        connect(optType[i], &QRadioButton::clicked, this, [this, i] { optType_Click(i); });
    }

    fraFormat =
        named(new QGroupBox(QStringLiteral("Report Format"), this), QStringLiteral("fraFormat"));
    const QString formats[] = {QStringLiteral("Graphical"), QStringLiteral("Text")};
    auto* formatLay = new QVBoxLayout(fraFormat);
    for (int i = 0; i < 2; ++i) {
        optFormat[i] =
            named(new QRadioButton(formats[i], fraFormat), QStringLiteral("optFormat_%1").arg(i));
        formatLay->addWidget(optFormat[i]);
        connect(optFormat[i], &QRadioButton::clicked, this, [this, i] { optFormat_Click(i); });
    }

    fraSetup = named(new QGroupBox(QStringLiteral("Setup"), this), QStringLiteral("fraSetup"));
    fraOrientation = named(new QGroupBox(QStringLiteral("Orientation"), fraSetup),
                           QStringLiteral("fraOrientation"));
    const QString orientations[] = {QStringLiteral("Landscape"), QStringLiteral("Portrait")};
    auto* orientLay = new QVBoxLayout(fraOrientation);
    for (int i = 0; i < 2; ++i) {
        optOrientation[i] = named(new QRadioButton(orientations[i], fraOrientation),
                                  QStringLiteral("optOrientation_%1").arg(i));
        orientLay->addWidget(optOrientation[i]);
        connect(optOrientation[i], &QRadioButton::clicked, this,
                &ScheduleReportsTab::optOrientation_Click);
    }
    fraZoom =
        named(new QGroupBox(QStringLiteral("Preview Zoom"), fraSetup), QStringLiteral("fraZoom"));
    cboPrev = named(new QComboBox(fraZoom), QStringLiteral("cboPrev"));
    cboPrev->addItems(kZooms);
    cboPrev->setCurrentIndex(3);
    (new QVBoxLayout(fraZoom))->addWidget(cboPrev);
    auto* setupLay = new QVBoxLayout(fraSetup);
    setupLay->addWidget(fraOrientation);
    setupLay->addWidget(fraZoom);

    Label7 = named(new QLabel(QStringLiteral("Date"), this), QStringLiteral("Label7"));
    txtPrintDate = named(new QLineEdit(this), QStringLiteral("txtPrintDate"));
    Label12 = named(new QLabel(QStringLiteral("Page"), this), QStringLiteral("Label12"));
    cmdPageUp = named(new QPushButton(QStringLiteral("+"), this), QStringLiteral("cmdPageUp"));
    cmdPageDown = named(new QPushButton(QStringLiteral("-"), this), QStringLiteral("cmdPageDown"));
    for (QPushButton* b : {cmdPageUp, cmdPageDown}) {
        b->setAutoDefault(false);
        b->setMaximumWidth(32);
    }

    picContainer = named(new QScrollArea(this), QStringLiteral("picContainer"));
    picContainer->setBackgroundRole(QPalette::Dark);
    QPalette pal = picContainer->palette();
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    picContainer->setPalette(pal);
    picContainer->setAlignment(Qt::AlignCenter);
    picContainer->horizontalScrollBar()->setObjectName(QStringLiteral("hscLeft"));
    picContainer->verticalScrollBar()->setObjectName(QStringLiteral("vscTop"));
    // 500 and 3000 twips at 15 twips to the pixel.
    for (QScrollBar* bar : {picContainer->horizontalScrollBar(), picContainer->verticalScrollBar()})
        bar->setSingleStep(33);
    // Made without a parent: setWidget() below hands the label to the scroll area, which then owns
    // it.
    picPreview = named(new QLabel, QStringLiteral("picPreview"));
    picPreview->setMargin(7);
    picContainer->setWidget(picPreview);

    auto* left = new QGridLayout;
    left->addWidget(fraType, 0, 0, 1, 3);
    left->addWidget(fraFormat, 1, 0, 1, 3);
    left->addWidget(fraSetup, 2, 0, 1, 3);
    // The date gets the column's whole width: a long date must show whole.
    left->addWidget(Label7, 3, 0, 1, 3);
    left->addWidget(txtPrintDate, 4, 0, 1, 3);
    left->addWidget(Label12, 5, 0);
    left->addWidget(cmdPageUp, 5, 1);
    left->addWidget(cmdPageDown, 5, 2);
    left->setRowStretch(6, 1);
    auto* lay = new QHBoxLayout(this);
    lay->addLayout(left);
    lay->addWidget(picContainer, 1);

    connect(cboPrev, &QComboBox::activated, this, &ScheduleReportsTab::cboPrev_Click);
    connect(cmdPageUp, &QPushButton::clicked, this, [this] { stepPage(1); });
    connect(cmdPageDown, &QPushButton::clicked, this, [this] { stepPage(-1); });
    connect(txtPrintDate, &QLineEdit::editingFinished, this,
            &ScheduleReportsTab::txtPrintDate_LostFocus);
    txtPrintDate->installEventFilter(this);
}

// The key is swallowed here, so the report is updated by the loss of focus: it makes the box send
// editingFinished, which runs txtPrintDate_LostFocus().
bool ScheduleReportsTab::eventFilter(QObject* watched, QEvent* e)
{
    // Enter or Tab in the date box hands the focus to the tab strip, which leaves the box.
    if (watched == txtPrintDate && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            // A page's direct parent is the tab widget's inner stack, so the search climbs until
            // it meets the tab widget itself or runs out of parents.
            QWidget* p = parentWidget();
            while (p && !qobject_cast<QTabWidget*>(p))
                p = p->parentWidget();
            if (auto* tabs = qobject_cast<QTabWidget*>(p))
                tabs->tabBar()->setFocus(Qt::TabFocusReason);
            else
                txtPrintDate->clearFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

PrintSettings ScheduleReportsTab::settings() const
{
    PrintSettings s;
    s.type = optType[0]->isChecked()   ? ReportType::Template
             : optType[2]->isChecked() ? ReportType::Week
                                       : ReportType::Day;
    s.format = optFormat[1]->isChecked() ? ReportFormat::Text : ReportFormat::Graphical;
    s.landscape = !optOrientation[1]->isChecked();
    s.twentyFour = m_twentyFour;
    return s;
}

// Index 0 gives 4 / 4 = 1.0 and index 2 gives 2 / 4 = 0.5. The bound turns -1, no entry chosen,
// into 100%.
double ScheduleReportsTab::zoom() const
{
    return (4 - qBound(0, cboPrev->currentIndex(), 3)) / 4.0;
}

std::optional<DateTime> ScheduleReportsTab::printDate() const
{
    return typedDate(txtPrintDate->text());
}

int ScheduleReportsTab::pageCount() const
{
    return nPrintPages(settings(), m_data);
}

void ScheduleReportsTab::setSource(int templateId, int filter, bool twentyFour)
{
    if (templateId == m_templateId && filter == m_filter && twentyFour == m_twentyFour)
        return;
    // The clock format only changes how times are drawn, so a change of it alone redraws without
    // reading the store.
    if (templateId != m_templateId || filter != m_filter)
        m_dataValid = false;
    m_templateId = templateId;
    m_filter = filter;
    m_twentyFour = twentyFour;
    redraw();
}

void ScheduleReportsTab::firstShow()
{
    optFormat[0]->setChecked(true);
    optType[1]->setChecked(true);
    optOrientation[0]->setChecked(true);
    optFormat[0]->setEnabled(true);
    optOrientation[1]->setEnabled(false);
    // Must come before the calls below, since redraw() only clears the label while this is false.
    m_shown = true;
    m_page = 0;
    // A valid date already in the box is kept. Otherwise today is filled in and treated as typed,
    // so dateLeft is sent; that handler also redraws, hence the return.
    if (!printDate()) {
        txtPrintDate->setText(DateFormat::shortDate(currentTime()));
        txtPrintDate_LostFocus();
        return;
    }
    redraw();
}

void ScheduleReportsTab::prepare(bool savedElsewhere)
{
    Q_UNUSED(savedElsewhere);
    // setText() does not send editingFinished, so taking over the shared day sends no dateLeft
    // back.
    if (!m_shared.day.isNoTime())
        txtPrintDate->setText(DateFormat::shortDate(m_shared.day));
    // Schedules saved on the other tabs since the last visit show up.
    reload();
}

void ScheduleReportsTab::refreshTab(bool loading)
{
    Q_UNUSED(loading);
    // A slot that answers with setSource() at once has the template and filter in place before
    // firstShow() loads anything.
    emit sourceWanted();
    if (!m_shown)
        firstShow();
}

void ScheduleReportsTab::reload()
{
    m_dataValid = false;
    redraw();
}

bool ScheduleReportsTab::ensureData()
{
    // Which data the report reads, so that a redraw for a zoom or a page reads nothing again.
    const PrintSettings s = settings();
    const std::optional<DateTime> date = printDate();
    const bool tmpl = s.type == ReportType::Template;
    // Day and Week share a key because both use the same loaded week, so switching between them
    // reads nothing. The tmpl flag keeps template 3 apart from filter 3, and -1 stands for no
    // valid date.
    const LoadKey key{tmpl, tmpl ? m_templateId : m_filter, date ? date->dayNumber() : -1};
    if (m_dataValid && key == m_loaded)
        return true;
    m_dataValid = loadPrintData(m_store, s.type, m_templateId, m_filter, date, m_data);
    // Recorded after a failed load too, but m_dataValid is then false, so the next call tries
    // again.
    m_loaded = key;
    return m_dataValid;
}

void ScheduleReportsTab::redraw()
{
    if (!m_shown) {
        picPreview->clear();
        return;
    }
    // Emptied after a failed load, so that schedules from an earlier choice do not stay in the
    // preview.
    if (!ensureData())
        m_data = PrintData{};
    // m_page is passed by reference and comes back clamped, for instance when a new filter leaves
    // fewer pages.
    m_preview = previewImage(settings(), m_data, zoom(), m_page);
    picPreview->setPixmap(QPixmap::fromImage(m_preview));
    // The scroll area does not resize its widget, so the label has to take the pixmap's size for
    // the scroll range to fit.
    picPreview->adjustSize();
}

// Week forces text and landscape and locks the alternatives. Leaving Week unlocks Graphical but
// keeps Text checked, so going on to Day gives a text report with Portrait available.
void ScheduleReportsTab::optType_Click(int type)
{
    if (type == int(ReportType::Week)) {
        optFormat[1]->setChecked(true);
        optFormat[0]->setEnabled(false);
        optOrientation[0]->setChecked(true);
        optOrientation[1]->setEnabled(false);
    } else {
        optFormat[0]->setEnabled(true);
        optOrientation[1]->setEnabled(optFormat[1]->isChecked());
    }
    Label7->setVisible(type != int(ReportType::Template));
    txtPrintDate->setVisible(type != int(ReportType::Template));
    // Sent before the final redraw so that a slot can change the source first. The page is reset
    // afterwards, because such a setSource() may already have redrawn with the old page.
    emit typeChanged(type);
    m_page = 0;
    redraw();
}

void ScheduleReportsTab::optFormat_Click(int format)
{
    // pageLandscape() turns graphical reports sideways in any case; checking Landscape keeps the
    // buttons in step with that.
    if (format == int(ReportFormat::Graphical)) {
        optOrientation[0]->setChecked(true);
        optOrientation[1]->setEnabled(false);
    } else {
        optOrientation[1]->setEnabled(true);
    }
    redraw();
}

void ScheduleReportsTab::optOrientation_Click()
{
    cboPrev_Click();
}

void ScheduleReportsTab::cboPrev_Click()
{
    picContainer->horizontalScrollBar()->setValue(0);
    picContainer->verticalScrollBar()->setValue(0);
    redraw();
}

void ScheduleReportsTab::stepPage(int by)
{
    // Only the lower end is held here. A step past the last page is undone by the clamp in
    // redraw().
    m_page = qMax(0, m_page + by);
    redraw();
}

void ScheduleReportsTab::txtPrintDate_LostFocus()
{
    // An unreadable date sends no signal, but the redraw still follows, with no date in the load
    // key.
    if (const std::optional<DateTime> d = printDate())
        emit dateLeft(*d);
    redraw();
}

bool ScheduleReportsTab::printOn(QPrinter& printer)
{
    // Brings m_data in line with the controls before printTitle() and printReport() read it.
    ensureData();
    printer.setDocName(printTitle(settings(), m_data));
    if (!printer.isValid() || !printReport(printer, settings(), m_data)) {
        nShowMessage(kPrintError, QStringLiteral("Error!"), kInform, this);
        return false;
    }
    return true;
}

bool ScheduleReportsTab::saveAsPdf(const QString& path)
{
    ensureData();
    QString error;
    if (!writeReportPdf(path, settings(), m_data, &error)) {
        nShowMessage(QStringLiteral("The PDF file %1 could not be written: %2").arg(path, error),
                     QStringLiteral("Error!"), kInform, this);
        return false;
    }
    return true;
}

void ScheduleReportsTab::cmdPrint_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // Taken from pageLandscape() rather than the orientation button, because bars and the week
    // report are landscape regardless.
    printer.setPageLayout(printLayout(settings().pageLandscape()));
    // printOn says what failed.
    printPages(printer, this, [this](QPrinter& p) { return printOn(p); });
}

void ScheduleReportsTab::cmdSavePdf_Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save as PDF");
    request.filter = QStringLiteral("PDF files (*.pdf)");
    request.save = true;
    QString path = askFileName(this, request);
    if (path.isEmpty())
        return;
    // The test ignores case: "week.PDF" stays as it is, while "week" becomes "week.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    saveAsPdf(path);
}
