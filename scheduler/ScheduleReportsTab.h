#pragma once

#include "SchedulePrint.h"
#include "SchedulerTab.h"

#include <QImage>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollArea;

// The scheduler's Reports tab: what to print and how, and a zoomable preview of one page. The
// window supplies the template or employee filter and the clock format from its own row.
class ScheduleReportsTab : public QWidget, public SchedulerTab
{
    Q_OBJECT
public:
    ScheduleReportsTab(SchedulePersistence& store, const SchedulerShared& shared,
                       QWidget* parent = nullptr);

    int rowControls() const override { return TimeFormat | Filter | Print; }
    // The date follows the day tab's; schedules saved elsewhere show up.
    void prepare(bool savedElsewhere) override;
    // Asks the window for the source (sourceWanted), then shows the tab.
    void refreshTab(bool loading) override;

    // The template chosen in the window (0: none), the employee filter (0: everyone) and the
    // clock format. A change redraws the preview.
    void setSource(int templateId, int filter, bool twentyFour);
    // First showing: day report, bars, landscape, and today when no date is typed.
    void firstShow();
    bool wasShown() const { return m_shown; }
    // The schedules may have been saved elsewhere: read them again and redraw.
    void reload();
    // PrintStuff on the preview.
    void redraw();

    // Prints every page on the printer; the printing error message when it cannot start.
    bool printOn(QPrinter& printer);
    // Writes every page to path; a message says why when it cannot.
    bool saveAsPdf(const QString& path);
    void cmdPrint_Click();
    void cmdSavePdf_Click();

    PrintSettings settings() const;
    const PrintData& data() const { return m_data; }
    int page() const { return m_page; }
    int pageCount() const;
    double zoom() const;
    const QImage& preview() const { return m_preview; }
    std::optional<DateTime> printDate() const;

    QGroupBox* fraType;
    QRadioButton* optType[3];
    QGroupBox* fraFormat;
    QRadioButton* optFormat[2];
    QGroupBox* fraSetup;
    QGroupBox* fraOrientation;
    QRadioButton* optOrientation[2];
    QGroupBox* fraZoom;
    QComboBox* cboPrev;
    QLabel* Label7;
    QLineEdit* txtPrintDate;
    QLabel* Label12;
    QPushButton* cmdPageUp;
    QPushButton* cmdPageDown;
    QScrollArea* picContainer;
    QLabel* picPreview;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

signals:
    // The window is to give the template and filter of its row (setSource).
    void sourceWanted();
    // The type was picked (the window adjusts its template list before the redraw).
    void typeChanged(int type);
    // The date box was left holding a valid date.
    void dateLeft(const DateTime& date);

private:
    void optType_Click(int type);
    void optFormat_Click(int format);
    void optOrientation_Click();
    void cboPrev_Click();
    void txtPrintDate_LostFocus();
    void stepPage(int by);
    bool ensureData();

    struct LoadKey
    {
        bool tmpl = false;
        int id = 0;
        qint64 day = -1;
        bool operator==(const LoadKey&) const = default;
    };

    SchedulePersistence& m_store;
    const SchedulerShared& m_shared;
    LoadKey m_loaded;
    PrintData m_data;
    bool m_dataValid = false;
    int m_templateId = 0;
    int m_filter = 0;
    bool m_twentyFour = true;
    int m_page = 0;
    bool m_shown = false;
    QImage m_preview;
};
