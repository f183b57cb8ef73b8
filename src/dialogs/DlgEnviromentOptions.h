#pragma once

#include "controls/GeneralPageContainerDlg.h"
#include "document/EnvironmentOptions.h"

class CDlgSMTPSendMail;
class CDlgTabCustomizeDialogs;
class CDlgTabOptions;
class CTomTomOptions;
class CTrevantorDoc;
class DocumentRunViews;

// The environment options: the general, navigation and fleet-service, column and mail pages on
// the page container. OK checks every page before any writes, then writes them all under the
// plan's step lock; a refusing page is shown with nothing written. Cancel writes nothing.
class CDlgEnviromentOptions : public CGeneralPageContainerDlg
{
    Q_OBJECT

  public:
    enum Page
    {
        kGeneralPage,
        kNavigationPage,
        kColumnsPage,
        kMailPage,
    };

    // `views` answers the general page's map-view buttons (null: none).
    CDlgEnviromentOptions(CTrevantorDoc& document, DocumentRunViews* views,
                          QWidget* parent = nullptr, FleetAccountTest test = TestFleetAccount);

    // The page shown at opening, -1 the first.
    void SetStartPage(int page) { m_startPage = page; }
    // The column page's dialog row selected at opening, -1 none.
    void SetPresetRow(int row) { m_presetRow = row; }
    int GetPresetRow() const { return m_presetRow; }

    void CreatePages() override;
    std::string GetCaption() override;
    int GetRecordCount() override { return -1; }
    void OnOK() override;
    void OnCancel() override;

    CDlgTabOptions* GeneralPage() const { return m_general; }
    CTomTomOptions* NavigationPage() const { return m_navigation; }
    CDlgTabCustomizeDialogs* ColumnsPage() const { return m_columns; }
    CDlgSMTPSendMail* MailPage() const { return m_mail; }

  protected:
    bool OnInitDialog() override;

  private:
    void HideRecordControls();

    CTrevantorDoc& m_document;
    DocumentRunViews* m_views;
    FleetAccountTest m_test;
    int m_startPage = -1;
    int m_presetRow = -1;
    CDlgTabOptions* m_general = nullptr;
    CTomTomOptions* m_navigation = nullptr;
    CDlgTabCustomizeDialogs* m_columns = nullptr;
    CDlgSMTPSendMail* m_mail = nullptr;
    // Pages hand their OK and Cancel back to the dialog: the first one decides.
    bool m_ending = false;
};

// The forms of the dialog and its pages.
void RegisterEnvironmentOptionsForms();
