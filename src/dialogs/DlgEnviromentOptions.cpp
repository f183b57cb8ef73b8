/*
 * Hosts the environment option pages in a record container used without records: the record
 * controls are hidden and the pages read and write the options themselves. CreatePages builds the
 * pages and keeps pointers to those that survive being added. OK goes through three stages,
 * checking the pages, testing the account and then writing under the plan's lock, while Cancel
 * lets each page undo what it has to.
 */
#include "dialogs/DlgEnviromentOptions.h"

#include "KLV/Translate.h"
#include "dialogs/DlgSMTPSendMail.h"
#include "dialogs/DlgTabCustomizeDialogs.h"
#include "dialogs/DlgTabOptions.h"
#include "dialogs/TomTomOptions.h"

#include <QPointer>

void RegisterEnvironmentOptionsForms()
{
    RegisterTabOptionsForm();
    RegisterTomTomOptionsForm();
    RegisterCustomizeDialogsForm();
    RegisterSMTPSendMailForm();
}

CDlgEnviromentOptions::CDlgEnviromentOptions(CTrevantorDoc& document, DocumentRunViews* views,
                                             QWidget* parent, FleetAccountTest test)
    : CGeneralPageContainerDlg(parent), m_document(document), m_views(views),
      m_test(std::move(test))
{
    // The plan wraps the document; OnOK reaches the step lock through it.
    SetPlan(std::make_unique<CRecordEditorPlan>(&document));
    SetBitmapIds(786, 747, 748, 747);
}

std::string CDlgEnviromentOptions::GetCaption()
{
    return Translate("EnviromentOptionsDialog");
}

void CDlgEnviromentOptions::CreatePages()
{
    // Pages whose template the installation hides are left out: keep only those made.
    const QPointer<CDlgTabOptions> general = new CDlgTabOptions(m_views);
    AddPage("General", general, kGeneralPage);
    // A QPointer turns null when its object is deleted, so a page dropped by AddPage leaves the
    // member null. Callers of the page getters must allow for that.
    m_general = general;
    const QPointer<CTomTomOptions> navigation = new CTomTomOptions(m_document, m_test);
    AddPage("TomTom", navigation, kNavigationPage);
    m_navigation = navigation;
    auto* columnsPage = new CDlgTabCustomizeDialogs(&m_document);
    // Set before the page is added, because the raw pointer may no longer be usable afterwards.
    columnsPage->SetPresetRow(m_presetRow);
    const QPointer<CDlgTabCustomizeDialogs> columns = columnsPage;
    AddPage("ShowingColumns", columnsPage, kColumnsPage);
    m_columns = columns;
    const QPointer<CDlgSMTPSendMail> mail = new CDlgSMTPSendMail;
    AddPage("Mail", mail, kMailPage);
    m_mail = mail;
    ShowPage(m_startPage < 0 ? kGeneralPage : m_startPage);
}

bool CDlgEnviromentOptions::OnInitDialog()
{
    CGeneralPageContainerDlg::OnInitDialog();
    HideRecordControls();
    return true;
}

void CDlgEnviromentOptions::HideRecordControls()
{
    // The list names controls a form may lack, hence the null test.
    for (int id : {kFirstId, kPreviousId, kNextId, kLastId, kNumberId, kSpinId, kCountLabelId,
                   kNewId, kDeleteId, kSaveId, kDiscardId})
        if (QWidget* control = GetDlgItem(id))
            control->hide();
}

void CDlgEnviromentOptions::OnOK()
{
    if (m_ending)
        return;
    // A refusal shows its page with nothing written.
    for (int index = 0; index < GetPageCount(); ++index) {
        if (!GetPage(index)->Check()) {
            ShowPage(index);
            return;
        }
    }
    // The account test may wait for the service: not under the step lock.
    if (m_navigation != nullptr)
        m_navigation->TestAccountForSave();
    // Set after the checks have passed, so a refused OK leaves the dialog open for another try.
    m_ending = true;
    {
        // The inner block releases the lock before the dialog closes.
        const PlanLock lock(Plan(), Plan().HasEngine(), "CDlgEnviromentOptions::OnOK");
        for (int index = 0; index < GetPageCount(); ++index)
            GetPage(index)->SaveOptions();
    }
    // Calls CGeneralDlg directly and passes over the container's own OnOK; the pages have been
    // written by now.
    CGeneralDlg::OnOK();
}

void CDlgEnviromentOptions::OnCancel()
{
    if (m_ending)
        return;
    // Must come before the loop: a page that hands its cancel back would enter this method again,
    // and the test above then stops it.
    m_ending = true;
    // The column page gives back the layouts, the navigation page the status poll.
    for (int index = 0; index < GetPageCount(); ++index)
        GetPage(index)->OnCancel();
    CGeneralPageContainerDlg::OnCancel();
}
