#pragma once

#include "HourGridTab.h"

class QLabel;
class QListWidget;
class QPushButton;

// The scheduler's Shift Templates tab: the list of templates, and the week of the template
// being created or edited on an hour grid of seven weekday rows.
class TemplateTab : public HourGridTab
{
    Q_OBJECT
public:
    TemplateTab(SchedulePersistence& store, const SchedulerShared& shared,
                QWidget* parent = nullptr);

    const TemplateEditor& editor() const { return m_tmpl; }

    int rowControls() const override { return SaveCancel | TimeFormat | TemplateZoom; }
    EditState editState() const override { return m_tmpl.state; }
    void commitEdit() override;
    bool settle(bool closing) override;
    void prepare(bool savedElsewhere) override;
    bool save() override;
    void cancel() override;
    void refreshTab(bool loading) override;

signals:
    // A template was added, renamed or deleted: the window's template list is read again.
    void templatesChanged();

protected:
    int fieldRow() const override;
    QuarterMatrix& fieldMatrix() override { return m_tmpl.matrix; }
    void fieldsApplied(int row) override;
    void fillFields() override;
    bool acceptsPress(int row) const override;
    void rowPressed(int row) override;
    void rowReleased(int row, int shifts) override;

private:
    // Offers a changed template for saving. False when the store failed.
    bool askSave();
    void FillTemplateList();
    void lstSchedules_Click();
    void lstDays_Click();
    void ClearTemplate();
    void cmdNew_Click();
    void cmdDelete_Click();
    void txtTempName_LostFocus();

    QLabel* lblSched;
    QListWidget* lstSchedules;
    QPushButton* cmdNew;
    QPushButton* cmdDelete;
    QLabel* lblETemp;
    QLineEdit* txtTempName;
    QListWidget* lstDays;

    TemplateEditor m_tmpl;
    QVector<TemplateEntry> m_listTemplates; // lstSchedules, by name
    // The list rows chosen when a template row went into error, chosen again when it leaves.
    int m_lockedDay = -1;
    int m_lockedTemplate = -1;
    bool m_locked = false;
};
