#pragma once

#include "containers/BoolTable.h"
#include "controls/GeneralDlg.h"
#include "dialogs/GridCtrlRejections.h"
#include "document/DlgGridRejections.h"

#include <memory>
#include <string>
#include <vector>

class CTrevantorDoc;

// The orders-by-pairs window of rejections: why a pair may not serve an order, and the user
// rejections the planner sets and clears. The user rejections are edited in a working copy
// that reaches the model only when saved (Apply, OK), under the step lock.
class CRejectionsGridWindow : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 163;
    static constexpr int kApplyId = 11;
    static constexpr int kGridId = 1105;
    static constexpr int kSetId = 1110;
    static constexpr int kClearId = 1231;

    // `document` may be null: no engine is updated and nothing is docked.
    explicit CRejectionsGridWindow(CTrevantorDoc* document, QWidget* parent = nullptr);

    // Sizes the grid to the orders and shown pairs, writes the headers and their red marks,
    // and reloads the working copy from the model.
    void UpdateGrid();
    // Writes the working copy into the model when it differs; true when something was written.
    bool Save();
    // Drops the changes: the working copy is the model's again.
    void DiscardChanges();
    bool UserRejectionsChanged() const;
    // Moves the focus to the pair and order the info panel has selected, while a search runs.
    void FocusPanelSelection();

    // Sets (or clears) the user rejection of every selected data cell.
    void ChangeSelection(bool set);
    // A double click: the selection's first cell decides; a selection that disagrees with it
    // changes nothing.
    void ToggleSelection();

    CGridCtrlRejections& Grid() { return m_grid; }
    const CBoolTable& WorkingCopy() const { return m_working; }
    // The pair row a data column shows, -1 for none.
    int PairOfColumn(int col) const;
    // The mask a data cell shows: the model's reasons with the working copy's user bit.
    std::uint32_t ShownMask(int order, int pair) const;

    void OnOK() override;
    void OnCancel() override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    bool OnCommand(int id) override;
    void OnSize(int width, int height) override;

  private:
    bool EngineRuns() const;
    void WriteHeaders();
    void MarkRejectedHeaders();
    std::string Tooltip(int row, int col) const;
    bool IsUserRejectedInCopy(int order, int pair) const;
    void SetInCopy(int order, int pair, bool set);
    // Hides the window and takes it out of the document's docked windows.
    void CloseWindow();

    CTrevantorDoc* m_document;
    CGridCtrlRejections m_grid;
    CBoolTable m_working;
    std::vector<int> m_columnPairs;
};

// The document's rejections grid over the window, made on the first Create.
class CRejectionsGridDialog : public CDlgGridRejections
{
  public:
    CRejectionsGridDialog(QWidget* parent, CTrevantorDoc* document)
        : m_parent(parent), m_document(document)
    {
    }
    ~CRejectionsGridDialog() override;

    bool Exists() const override { return m_window != nullptr; }
    void Create() override;
    bool IsVisible() const override;
    void Show() override;
    void UpdateGrid() override;
    bool UserRejectionsChanged() const override;
    void Close(bool save) override;
    void Hide();

    CRejectionsGridWindow* Window() const { return m_window.get(); }

  private:
    QWidget* m_parent;
    CTrevantorDoc* m_document;
    std::unique_ptr<CRejectionsGridWindow> m_window;
};

void RegisterRejectionsGridForm();
