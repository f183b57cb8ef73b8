#pragma once

#include "controls/GeneralDlg.h"
#include "dialogs/BlockingZoneEditor.h"
#include "document/MapZoneTools.h"

#include <functional>
#include <memory>

class CGeneralListCtrl;
class CTrevantorDoc;

// The text colour of a rule in the list and on the map, by its type and state.
ColorRef NonCombinableRuleColour(int rejectionType, bool active);

// The tool window of the non-combinable rules: lists them, switches them on and off, modifies
// one in the owned rule editor and deletes one, and draws the selected rule on the map. Rules
// are found by the identifier their row carries.
class CDlgNoCombinable : public CGeneralDlg, public RuleShapeDialog
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 5104;
    static constexpr int kListId = 2105;
    static constexpr int kSwitchId = 2144;
    static constexpr int kModifyId = 2019;
    static constexpr int kDeleteId = 2020;

    // `document` may be null: then nothing is refreshed and the map is not told.
    explicit CDlgNoCombinable(CTrevantorDoc* document, QWidget* parent = nullptr);
    ~CDlgNoCombinable() override;

    void FillList();
    CGeneralListCtrl* List() const;
    // The open rule editor, null when none.
    CBlockingZoneEditor* Editor() const { return m_editor.get(); }

    void OnModify();
    void OnSwitch();
    void OnDelete();
    // The editor's end (message 1025): 0 applies its values, 1 applies nothing.
    void OnEditorMessage(int parameter);

    // ---- RuleShapeDialog -----------------------------------------------------------------
    bool IsShown() const override { return isVisible(); }
    void DrawSelectedRule(MapShapeCanvas& canvas) override;
    bool RuleEditorShown() const override;
    void RuleEditorClick(const CDoublePoint& point) override;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSize(int width, int height) override;

  private:
    int SelectedRow() const;
    TNoCombinableRule* SelectedRule() const;
    void RecomputeMatrix(const char* caller);
    void RedrawMap();
    void Refresh();
    // Ends the editor's window (it is made again for the next modification).
    void DropEditor();

    CTrevantorDoc* m_document;
    std::unique_ptr<CBlockingZoneEditor> m_editor;
    int m_editedRuleId = -1;
    int m_editedRow = -1;
};

void RegisterNonCombinableForms();
