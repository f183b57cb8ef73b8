#pragma once

#include "controls/GeneralListCtrl.h"
#include "controls/Popup.h"
#include "model/Condicionantes.h"
#include "model/CondicionantesListTexts.h"
#include "params/VariableAccess.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class CVariablesKeys;

// The list through which the entity editors show and edit one entity's requirement values,
// additional information or catalogue variables, one row per definition, and through which the
// requirements wizard edits the definitions themselves. Cells are edited in place with popup
// editors; rows hold texts only, converted to and from the entity by the show and save calls.
class CCondicionantesListCtrl : public CGeneralListCtrl
{
    Q_OBJECT

  public:
    static constexpr int kStrictListId = 668;
    // Told to the owning page after every end of edit in the wizard.
    static constexpr unsigned kDefinitionEditedCommand = 32819;
    enum TEditMode : int
    {
        kValueMode = 0,
        kDefinitionMode = 1, // the wizard
        kReadOnlyMode = 2,
    };

    explicit CCondicionantesListCtrl(QWidget* parent = nullptr);
    ~CCondicionantesListCtrl() override;

    int EndInPlaceEdit() override;
    // The cell's text for a column above 0; empty for column 0.
    virtual std::string GetCellText(int row, int column) const;

    // ---- Settings of the owning page --------------------------------------------------------
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // An emptied cell stays empty instead of reading "Undefined".
    void SetKeepEmpty(bool on) { m_keepEmpty = on; }
    // List values are dictionary keys, shown translated.
    void SetTranslateListValues(bool on) { m_translateListValues = on; }
    // The wizard's last appended definition: its index, or -1; reading clears it.
    int TakeAddedDefinition();

    // ---- Set-up and filling -----------------------------------------------------------------
    void InitColumns(CListaCondicionantes* definitions, const std::string& caption);
    void InitWizardColumns();
    // The wizard's rows: `definitions`, which become the control's list and what its edits and
    // additions change, and in the wizard a last "AddNew" row. The list must outlive the rows.
    void FillDefinitions(CListaCondicionantes& definitions, bool setUpColumns);
    void ShowRequirementValues(const TRequirementValues& values);
    void ShowInformativeValues(const CListaCondicionantes& definitions,
                               const CSmartStringArray& texts, const TRequirementValues& values);
    void SaveRequirementValues(TRequirementValues& values) const;
    void SaveInformativeValues(const CListaCondicionantes& definitions, CSmartStringArray& texts,
                               TRequirementValues& values) const;
    void ShowAllVariables(const CVariablesKeys& keys, const TEntityRef& entity, int entityKind);
    // `editedRows`: bit i of word i / 32 marks row i as edited; null saves nothing.
    void SaveAllVariables(const CVariablesKeys& keys, const TEntityRef& entity, int entityKind,
                          const std::vector<uint32_t>* editedRows) const;

    // ---- The popup editors --------------------------------------------------------------------
    CPopUpEdit* GetEdit() const { return m_edit; }
    CPopUpListBox* GetValueList() const { return m_valueList; }
    CPopUpListBox* GetStrictList() const { return m_strictList; }
    // The popups of the edit in progress, or null.
    CPopup* GetEditorPopup() const { return m_popup.data(); }
    CPopup* GetStrictPopup() const { return m_strictPopup.data(); }

  Q_SIGNALS:
    // A command for the owning page (kDefinitionEditedCommand).
    void Command(unsigned id);

  protected:
    void OnDblClick(int row, int column) override;
    // A single click redraws every row.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    CListaCondicionantes& Definitions() const;
    int DefinitionCount() const;
    // The definition a row of values shows; null past the list.
    const CCondicionante* DefinitionOfRow(int row) const;
    void CreateEditors(int editAlignment);
    void DestroyEditors();
    CPopup* OpenPopup(QWidget* editor, int row, int column, const std::string& text);
    int BeginDefinitionEdit(int row, int column);
    void AddDefinitionFromNewRow(int row, int& column, const std::string& text);
    void StoreDefinitionRow();
    void FillTypeList();
    void FillStrictList();
    void FillListValues(const CCondicionante& definition);
    void SizeListBox(CPopUpListBox& list, bool narrower) const;
    void ShowRows(const std::vector<TRequirementListRow>& rows);
    std::vector<std::string> ValueCells(int count) const;
    // After a show: a scroll bar that appeared narrows the value column and its editors.
    void AdjustWidths(const QSize& clientBefore);

    std::string m_caption;
    CListaCondicionantes* m_definitions = nullptr;
    CPopUpListBox* m_valueList = nullptr;
    CPopUpListBox* m_strictList = nullptr;
    CPopUpEdit* m_edit = nullptr;
    QPointer<CPopup> m_popup;
    QPointer<CPopup> m_strictPopup;
    int m_editedRow = -1;
    int m_editedColumn = -1;
    int m_valueColumnWidth = 0;
    bool m_valueListOpen = false;
    bool m_strictListOpen = false;
    int m_mode = kValueMode;
    int m_definitionRow = -1;
    // The rows the type list and the strict list were last opened over.
    int m_typeListRow = -1;
    int m_strictListRow = -1;
    bool m_keepEmpty = false;
    bool m_translateListValues = false;
    // The rows show catalogue variables: a definition's type is then a variable kind.
    bool m_catalogueRows = false;
    bool m_definitionAdded = false;
    int m_addedIndex = -1;
};
