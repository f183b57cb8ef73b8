#pragma once

#include "controls/GeneralDlg.h"
#include "document/MapZoneTools.h"
#include "model/Condicionantes.h"

class CCondicionantesListCtrl;
class CGeneralListCtrl;
class CTrevantorDoc;
struct TZonaCondicionante;

// The tool window of the conditioning zones: lists them, creates zones from a shape drawn on
// the map (one zone per requirement value entered), deletes and switches them. Three steps:
// initial ("Crear"), drawing on the map, setting the values ("Establecer").
class CDlgZonaCondicionante : public CGeneralDlg, public ZoneShapeDialog
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 5109;
    static constexpr int kZonesId = 2189;
    static constexpr int kDeleteId = 2020;
    static constexpr int kSwitchId = 2144;
    static constexpr int kCreateId = 2188;
    static constexpr int kSetId = 2021;
    static constexpr int kRequirementsId = 1234;
    static constexpr int kStepId = 2191;

    // `document` may be null: then the map is not told and nothing is refreshed.
    explicit CDlgZonaCondicionante(CTrevantorDoc* document, QWidget* parent = nullptr);

    void FillZonesList();
    CGeneralListCtrl* ZonesList() const;
    CCondicionantesListCtrl* RequirementsList() const;

    void OnCreate();
    void OnSet();
    void OnDelete();
    void OnSwitch();
    // A zone chosen in the list: the map shows it.
    void OnZoneSelected();

    // ---- ZoneShapeDialog -----------------------------------------------------------------
    bool IsShown() const override { return isVisible(); }
    TZoneShapeEditing& Editing() override { return m_editing; }
    void DrawSelectedZone(MapShapeCanvas& canvas) override;
    void ShowSetZoneStep() override;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSize(int width, int height) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int SelectedPosition() const;
    void SetStepText(const char* key);
    void ShowInitialStep();
    void ResetEnteredValues();
    // The zone the drawn shape makes, before its requirement; false without a complete shape.
    bool PrepareZone(TZonaCondicionante& zone) const;
    // Appends and writes one zone per entered value; on a failed write every zone of this
    // set is taken back and false returned.
    bool AddZonesForValues(const TZonaCondicionante& prepared);
    void ApplyZonesAndRebuild(const char* caller);
    void RedrawMap();

    CTrevantorDoc* m_document;
    TRequirementValues m_values;
    TZoneShapeEditing m_editing;
};

void RegisterConditioningZoneForms();
