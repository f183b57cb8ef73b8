#pragma once

#include "controls/GeneralPageContainerDlg.h"
#include "dialogs/TrucksTab.h"

#include <memory>
#include <string>

class CLorryDriver;
class CTrucksTabDetails;
class CTrucksTabTanks;

// The record editor of the fleet's lorry-driver pairs: record n is the pair in row n - 1. Pages
// save into the live pair, its truck, trailer and driver; a new record is shown on a scratch
// pair and becomes a pair of the fleet when it is first saved.
class CDlgEditTruckTab : public CGeneralPageContainerDlg, public CTruckPagesHost
{
    Q_OBJECT

  public:
    // The page kinds in their order; four come with the list pages.
    enum PageKind
    {
        kDetailsPage,
        kTimesPage,
        kCostsPage,
        kRequirementsPage,
        kTanksPage,
        kDayOffPage,
        kAdditionalInformationPage,
        kTransportCardPage,
        kAllVariablesPage,
        kPageKinds,
    };

    explicit CDlgEditTruckTab(QWidget* parent = nullptr);
    ~CDlgEditTruckTab() override;

    // "TRAILER-TRUCK (DRIVER)" plates and name of the shown pair; empty parts stay empty.
    std::string GetWindowTitle();
    // The page's position in the list, -1 when the editor has no such page.
    int GetPageIndex(PageKind kind) const { return m_pageIndices[kind]; }

    std::string GetRecordTitle() override;
    int GetRecordCount() override;
    void* GetRecordForSave() override;
    void LoadRecord(int argument) override;
    void DeleteRecord(int index) override;
    void OnAfterSave(void* record) override;
    int GetRecordItemId(int index) override { return index; }
    void CreatePages() override;
    void InitCaptionAndRange() override;
    void UpdateControls() override;

    // CTruckPagesHost
    bool IsNewRecord() const override { return CGeneralPageContainerDlg::IsNewRecord(); }
    CRecordEditorPlan& Plan() const override { return CGeneralPageContainerDlg::Plan(); }
    void MarkStateToggled() override { SetLockOnOK(true); }
    bool TanksInBulk() const override;

  protected:
  private:
    // A blank pair with its own truck, trailer, lorry and driver.
    struct ScratchPair;
    void AddTruckPage(PageKind kind, const char* captionKey, CTrucksTab* page, int image);
    CLorryDriver* ShownPair() const;
    void UpdateRejections(const CLorryDriver& pair);

    int m_pageIndices[kPageKinds];
    std::unique_ptr<ScratchPair> m_scratch;
    CTrucksTabDetails* m_details = nullptr;
    CTrucksTabTanks* m_tanks = nullptr;
};
