#pragma once

#include "controls/GeneralDlg.h"
#include "routing/RoadEditor.h"

// The road editor: the two directions of the segment selected on the map, stored as closures
// for the routing or released again. The main frame passes its poll timer's ticks to
// PollSelection.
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

    // The database is the routing provider's; the selection and the directions come from the
    // map view. None is owned.
    CDlgRoadEditor(CRoadEditorDb* db, SelectedRoadSource* selection, SegmentDirections& ways,
                   QWidget* parent = nullptr);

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
    bool Checked(int id) const;

    CRoadEditorDb* m_pRoadEditorDb;
    SelectedRoadSource* m_pSelection;
    CRoadEditor m_editor;
};
