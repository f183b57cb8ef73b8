#pragma once

#include "controls/ColumnFilterDialog.h"
#include "controls/GeneralDlg.h"

#include <map>
#include <string>

class CChkGeneralListCtrl;
class QCheckBox;

// The choice of the values one grid column shows (template 821): one ticked row per value
// shown, "CheckAll" ticked, unticked or indeterminate as the rows are. OK writes the choice
// into the column's filter set (emptied when every value is ticked); Cancel changes nothing.
class CDlgFilterColumn : public CGeneralDlg, public IColumnFilterDialog
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 821;
    static constexpr int kListId = 2204;
    static constexpr int kCheckAllId = 1906;

    explicit CDlgFilterColumn(QWidget* parent = nullptr);

    bool Run(QWidget* parent, const CSmartSortNoRepeatStringArray& values,
             std::map<std::string, int>& filterSet) override;

    CChkGeneralListCtrl* List() const;
    QCheckBox* CheckAll() const;
    int GetShownCount() const { return m_shownCount; }
    // A row's toggle as the list reports it.
    void OnCheckChanged(int row, int checked);
    void OnCheckAllClicked();
    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    void Fill();
    void SetCheckAllState();

    const CSmartSortNoRepeatStringArray* m_values = nullptr;
    std::map<std::string, int>* m_filter = nullptr;
    int m_shownCount = 0;
    int m_checkAllState = 0; // Qt::CheckState before the last click
};

void RegisterFilterColumnForm();
