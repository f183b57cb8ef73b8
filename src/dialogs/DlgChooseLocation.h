#pragma once

#include "controls/GeneralDlg.h"
#include "model/ModelDialogs.h"

#include <string>
#include <vector>

class CGeneralListCtrl;
class QDialog;

// The choice among several locations-table rows found for one code or name: their kind, code
// and name in a list; OK gives the position of the chosen row.
class CDlgChooseLocation : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 518;
    static constexpr int kListId = 1553;
    static constexpr int kTextId = 1115;

    explicit CDlgChooseLocation(QWidget* parent = nullptr);

    void AddCandidate(const std::string& code, const std::string& name, int kind);
    // The chosen row after OK; -1 before.
    int GetChosen() const { return m_chosen; }

    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    CGeneralListCtrl* List() const;

    std::vector<TLocInfo> m_candidates;
    int m_chosen = -1;
};

// The planner's choice through the window, for the locations reader: installed by the shell.
class CQtLocationChooser : public CLocationChooser
{
  public:
    bool Choose(const std::vector<TLocInfo>& rows, int& chosen) override;
};

void BuildChooseLocationForm(QDialog& dialog);
