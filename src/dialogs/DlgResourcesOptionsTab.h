#pragma once

#include "controls/GeneralPageContainerDlg.h"

class CDlgResourcesOptionsDriving;
class CDlgTruckOptions;
class CTrevantorDoc;

// The fleet-wide defaults in one window: the default values of drivers and vehicles, the
// driving and rest rules and, in multi-day planning, the general days off, on the page container
// without its record navigation. OK checks the first two pages before either writes; the days
// off are written by their page as they change.
class CDlgResourcesOptionsTab : public CGeneralPageContainerDlg
{
    Q_OBJECT

  public:
    explicit CDlgResourcesOptionsTab(CTrevantorDoc& document, QWidget* parent = nullptr);

    std::string GetCaption() override;
    void CreatePages() override;
    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    void HideRecordControls();
    // The pages OK checks and writes; a hosted page of another editor is neither.
    bool IsStoredPage(const CTab* page) const;

    CTrevantorDoc& m_document;
    CDlgTruckOptions* m_defaults = nullptr; // null when its template is hidden
    CDlgResourcesOptionsDriving* m_driving = nullptr;
};

void RegisterResourcesOptionsForms();
