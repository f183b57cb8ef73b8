#pragma once

#include "controls/GeneralDlg.h"
#include "routing/RoadEditor.h"

#include <functional>

// The road editor: the two directions of the segment selected on the map, stored as closures
// for the routing or released again. The main frame passes its poll timer's ticks (timer 135)
// to PollSelection; the dialog arms the timer while it is shown.
class CDlgRoadEditor : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 666;
    static constexpr int kStoreId = 1970;
    static constexpr int kReleaseId = 1972;
    static constexpr int kSecondOpenId = 1906;
    static constexpr int kFirstOpenId = 1907;
    static constexpr int kRecalculateId = 2018;
    static constexpr unsigned kPollTimer = 135;
    static constexpr int kPollPeriodMs = 1000;
    // The period after the road data described a segment.
    static constexpr int kDescribedPollPeriodMs = 10;

    // The database is the routing provider's; the selection and the directions come from the
    // map view. None is owned.
    CDlgRoadEditor(CRoadEditorDb* db, SelectedRoadSource* selection, SegmentDirections& ways,
                   QWidget* parent = nullptr);

    // Arms the poll timer with a period in milliseconds, or kills it (0): the shell passes it
    // to the main window's timers. Unset, the dialog is polled by hand.
    std::function<void(int periodMs)> setPollTimer;
    // The map's selection arrives with the map view; null polls nothing.
    void SetSelection(SelectedRoadSource* selection) { m_pSelection = selection; }

    void PollSelection();
    void CortarCarretera();
    void OnLiberaSegmento();
    const CRoadEditor& Editor() const { return m_editor; }

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void ShowState();
    void SetPollTimer(int periodMs);
    bool Checked(int id) const;

    CRoadEditorDb* m_pRoadEditorDb;
    SelectedRoadSource* m_pSelection;
    CRoadEditor m_editor;
};
