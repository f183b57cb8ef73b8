#pragma once

#include "controls/Tab.h"
#include "params/ColumnLayoutEditor.h"

#include <string>
#include <vector>

class CChkGeneralListCtrl;
class CTrevantorDoc;
class CTrevantorVariables;
class QListWidget;

// The "ShowingColumns" page of the environment options: which columns each customizable grid and
// list shows and in which order, back to the saved or built-in layout, and the column the
// scheduled-resources list groups its rows by. It edits the catalogue's live options; Cancel
// gives back every dialog as the page found it, OK stores them in the columns file.
class CDlgTabCustomizeDialogs : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 457;
    static constexpr int kDialogListId = 1830;
    static constexpr int kColumnListId = 1725;
    static constexpr int kTopId = 1837;
    static constexpr int kUpId = 1475;
    static constexpr int kDownId = 1839;
    static constexpr int kBottomId = 1840;
    static constexpr int kSearchId = 1881;
    static constexpr int kFindFirstId = 1328;
    static constexpr int kFindNextId = 12;
    static constexpr int kDescriptionId = 1463;
    static constexpr int kUndoAllId = 1469;
    static constexpr int kUndoId = 1478;
    static constexpr int kDefaultsAllId = 1479;
    static constexpr int kDefaultsId = 1421;
    static constexpr int kGroupById = 1906;
    static constexpr int kGroupByCaptionId = 2194;

    // `document` is refreshed after a store; null in a window of its own.
    explicit CDlgTabCustomizeDialogs(CTrevantorDoc* document = nullptr);

    // The dialog row the opener asks for, -1 none; taken at the next showing.
    void SetPresetRow(int row) { m_presetRow = row; }
    int GetDialogRow() const { return m_dialogRow; }
    // The customizable dialog of each dialog row.
    const std::vector<int>& DialogRows() const { return m_dialogRows; }

    void SelectDialogRow(int row);
    void OnColumnSelected();
    void OnCheckChanged(int row, int checked);
    void Move(TColumnMove move);
    void OnFindFirst();
    void OnFindNext();
    // Reloads the selected dialog, or every one, from the saved (undo) or built-in layout.
    void Reload(bool everyDialog, bool builtIn);
    void OnGroupByClicked();

    bool Check() override;
    bool SaveOptions() override;
    void OnCancel() override;

    CChkGeneralListCtrl* ColumnList() const;

  protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillDialogList();
    void FillColumnList();
    void ApplyChecks();
    void ShowGroupBy();
    void SetDefaultButton(int id);
    void SetDescription(const std::string& text);
    TVarsShowed* CurrentOptions() const;

    CTrevantorDoc* m_document;
    CColumnLayoutSnapshot m_snapshot;
    std::vector<int> m_dialogRows;
    std::vector<std::string> m_dialogCaptions;
    std::vector<std::string> m_explanations;
    // The column of each row of the column list.
    std::vector<int> m_columnRows;
    int m_dialogRow = -1;
    int m_presetRow = -1;
    bool m_stored = false;
};

void RegisterCustomizeDialogsForm();
