#pragma once

#include "controls/GeneralPageContainerDlg.h"
#include "dialogs/OrdersTab.h"

#include <string>

class COrder;
class COrdersTabDetails;
class COrdersTabTimes;

// The record editor of the plan's orders: record n is the order at index n - 1. Pages save into
// the live order; a new order joins the list when it is first saved.
class CDlgEditOrderTab : public CGeneralPageContainerDlg, public COrderPagesHost
{
    Q_OBJECT

  public:
    static constexpr int kFirstPageTimerId = 419;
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

    // The flat layout the planning parameter "FlatEditing" asks for.
    static constexpr unsigned kFlatTemplateId = 1924;

    explicit CDlgEditOrderTab(QWidget* parent = nullptr,
                              unsigned templateId = CGeneralPageContainerDlg::kTemplateId);

    // The page of the column headed so (its text as shown) opens first.
    void SelectTabForField(const std::string& caption);
    void SetOrderKindCaptions(bool delivery);
    // "CODE-PP (CUSTOMER)" of the shown order; empty for a new one.
    std::string GetWindowTitle();
    int GetPageIndex(TabCode code) const;

    std::string GetRecordTitle() override;
    std::string GetCaption() override;
    std::string GetDeletePrompt() override;
    std::string GetLoseNewPrompt() override;
    std::string GetLoseChangesPrompt() override;
    std::string GetSaveNewPrompt() override;
    std::string GetSavePrompt() override;
    int GetRecordCount() override;
    void* GetRecordForSave() override;
    void LoadRecord(int argument) override;
    void DeleteRecord(int index) override;
    void OnAfterSave(void* record) override;
    int GetRecordItemId(int index) override;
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

  protected:
    void timerEvent(QTimerEvent* event) override;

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
    int m_firstPageTimer = 0; // Qt's id of timer 419 while it runs
    COrdersTabDetails* m_details = nullptr;
    COrdersTabTimes* m_times = nullptr;
};
