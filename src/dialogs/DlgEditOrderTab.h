#pragma once

#include "controls/GeneralPageContainerDlg.h"
#include "dialogs/OrdersTab.h"
#include "optimiser/RunContext.h"

#include <memory>
#include <string>

class COrder;
class COrdersTabDetails;
class COrdersTabDetailsLines;
class COrdersTabRequirements;
class COrdersTabTimes;
struct TVarKeyStruct;

// The record editor of the plan's orders: record n is the order at index n - 1. Pages save into
// the live order; a new order joins the list when it is first saved.
class CDlgEditOrderTab : public CGeneralPageContainerDlg, public COrderPagesHost
{
    Q_OBJECT

  public:
    // The image strips of the page list: 64, 32, second 64 and 128 pixels.
    static constexpr unsigned short kBitmapIds[4] = {785, 752, 754, 764};
    // Page kinds a column may ask for; 0 is the first page.
    enum TabCode
    {
        kNoTab = 0,
        kTimesTab = 2,
        kFactoryTab = 3,
        kProductsTab = 4,
        kRequirementsTab = 5,
        kInformationTab = 7,
        kAllVariablesTab = 8,
    };

    explicit CDlgEditOrderTab(QWidget* parent = nullptr);

    // The page of the column headed so (its text as shown) opens first.
    void SelectTabForField(const std::string& caption);
    // The page of the order's variable `variableKey` opens first; a key of no variable leaves
    // the first page. Keys count the catalogue's order variables, then its order-line ones.
    void OpenOnKey(int variableKey) override;
    static const TVarKeyStruct* OrderVariableOfKey(int variableKey);
    // The key of the order variable whose caption reads `header`; -1 for none.
    static int OrderVariableKeyOfHeader(const std::string& header);
    void SetOrderKindCaptions(bool delivery);
    // "CODE-PP (CUSTOMER)" of the shown order; empty for a new one.
    std::string GetWindowTitle();
    int GetPageIndex(TabCode code) const;

    std::string GetRecordTitle() override;
    std::string GetSavePromptKey() override;
    int GetRecordCount() override;
    void* GetRecordForSave() override;
    void LoadRecord(int argument) override;
    void DeleteRecord(int index) override;
    void OnAfterSave(void* record) override;
    int GetRecordItemId(int index) override;
    void AfterImageLists() override;
    void CreatePages() override;
    void InitCaptionAndRange() override;
    void UpdateControls() override;

    // COrderPagesHost
    int OwnOrderIndex() const override;
    bool PlanHasEngine() const override;
    void MarkDeactivationChanged() override;
    void ApplyOrderKindCaptions(bool delivery) override { SetOrderKindCaptions(delivery); }
    void CopyCustomerTimeTable(CTimeTable& table) const override;
    void PutCustomerTimeTable(const CTimeTable& table) override;
    void CopyRequirementValues(TRequirementValues& values) const override;
    void PutRequirementValues(const TRequirementValues& values) override;
    IRunContext& RunContext() override;

  protected:
  private:
    int PageOfTabCode(int code) const;
    COrder* ShownOrder() const;

    int m_detailsPage = -1;
    int m_timesPage = -1;
    int m_factoryPage = -1;
    int m_productsPage = -1;
    int m_requirementsPage = -1;
    int m_dayOffPage = -1;
    int m_informationPage = -1;
    int m_allVariablesPage = -1;
    int m_delivery = 1;
    int m_tabCode = kNoTab;
    COrdersTabDetails* m_details = nullptr;
    COrdersTabDetailsLines* m_detailsLines = nullptr;
    COrdersTabTimes* m_times = nullptr;
    COrdersTabRequirements* m_requirements = nullptr;
    // The address check's context when the plan has no document.
    std::unique_ptr<HeadlessRunContext> m_headlessContext;
};
