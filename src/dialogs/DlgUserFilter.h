#pragma once

#include "controls/GeneralDlg.h"
#include "model/FilterTexts.h"
#include "model/ModelDialogs.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFilterRowsModel;
class QStringListModel;
class QTreeView;

// The user filter window: rows of union, field, condition and value built by the planner, kept
// under a name and chosen again; OK gives the condition an import reads by.
class DlgUserFilter : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 640;
    static constexpr int kFieldsId = 1862;
    static constexpr int kRowsId = 1853;
    static constexpr int kValueId = 1863;
    static constexpr int kConditionIds[7] = {1450, 1868, 1869, 1870, 1871, 1872, 1875};
    static constexpr int kOrId = 2047;
    static constexpr int kOpenId = 1945;
    static constexpr int kCloseId = 1946;
    static constexpr int kAddId = 1864;
    static constexpr int kEditId = 1865;
    static constexpr int kDeleteId = 1866;
    static constexpr int kApplyId = 1867;
    static constexpr int kSavedNamesId = 1819;
    static constexpr int kLoadId = 2039;
    static constexpr int kSaveNameId = 2037;
    static constexpr int kSaveId = 1883;

    explicit DlgUserFilter(int filterKind, unsigned templateId = kTemplateId,
                           QWidget* parent = nullptr);
    ~DlgUserFilter() override;

    // Reads the kind's field set; false when it has no fields (nothing to offer).
    bool LoadFilterFields();
    const std::string& GetResult() const { return m_result; }
    const std::vector<TFilterRow>& Rows() const { return m_rows; }
    const TFilterFieldSet& FieldSet() const { return m_fieldSet; }

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnApply();
    void OnSave();
    void OnSavedNameChanged();
    void OnOK() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
    virtual bool FillSavedNames();
    CKeptFilters Kept() const;
    void SetResult(std::string result) { m_result = std::move(result); }
    QTreeView* View(int id) const;

  private:
    void LoadKeptFilter(const std::string& name, bool clear);
    void ShowRowInControls(const TFilterRow& row);
    void ShowRows();
    int SelectedRow() const;
    std::string SelectedField() const;
    int ChosenCondition() const;
    bool Ticked(int id) const;
    void Tick(int id, bool on);

    int m_kind;
    TFilterFieldSet m_fieldSet;
    std::vector<TFilterRow> m_rows;
    std::string m_result;
    CFilterRowsModel* m_rowsModel = nullptr;
    QStringListModel* m_fieldsModel = nullptr;
};

// The simple filter window: one list of the saved filters, of which the planner picks one.
class CDlgSimpleFilter : public DlgUserFilter
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 663;
    static constexpr int kListId = 2015;

    explicit CDlgSimpleFilter(int filterKind, QWidget* parent = nullptr);

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    bool FillSavedNames() override;

  private:
    std::vector<std::string> m_names;
    QStringListModel* m_namesModel = nullptr;
};

// The filter windows the imports ask for, installed by the shell. While `unattended` answers
// true (a batch run) no window is shown and the imports read unfiltered: nobody is there to
// choose.
class CQtFilterDialogFactory : public CFilterDialogFactory
{
  public:
    explicit CQtFilterDialogFactory(QWidget* parent = nullptr,
                                    std::function<bool()> unattended = {})
        : m_parent(parent), m_unattended(std::move(unattended))
    {
    }
    std::unique_ptr<CFilterDialog> Create(int filterKind, bool simple) override;

  private:
    QWidget* m_parent;
    std::function<bool()> m_unattended;
};

void RegisterFilterForms();
