#include "dialogs/DlgResourcesOptionsTab.h"

#include "KLV/Translate.h"
#include "dialogs/DlgResourcesOptionsDriving.h"
#include "dialogs/DlgTruckOptions.h"
#include "dialogs/EditorForms.h"
#include "dialogs/TrucksTabDayOff.h"

namespace {

// The pages' images in the record editor's four image lists.
constexpr unsigned short kResourcesOptionsBitmaps[4] = {790, 745, 746, 745};

// The page when the container kept it, null when its template is hidden.
template <class Page>
Page* AddedResourcesOptionsPage(CGeneralPageContainerDlg& container, const char* captionKey,
                                Page* page, int imageIndex)
{
    const int before = container.GetPageCount();
    container.AddPage(captionKey, page, imageIndex);
    return container.GetPageCount() > before ? page : nullptr;
}

} // namespace

void RegisterResourcesOptionsForms()
{
    RegisterTruckOptionsForm();
    RegisterResourcesOptionsDrivingForm();
    // The days-off page and its date editor.
    RegisterEditorForms();
}

CDlgResourcesOptionsTab::CDlgResourcesOptionsTab(CTrevantorDoc& document, QWidget* parent)
    : CGeneralPageContainerDlg(parent), m_document(document)
{
    SetPlan(std::make_unique<CRecordEditorPlan>(&document));
    const unsigned short* bitmaps = kResourcesOptionsBitmaps;
    SetBitmapIds(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3]);
}

std::string CDlgResourcesOptionsTab::GetCaption()
{
    return Translate("TruckOptions");
}

void CDlgResourcesOptionsTab::CreatePages()
{
    m_defaults =
        AddedResourcesOptionsPage(*this, "DefaultValues", new CDlgTruckOptions(m_document), 0);
    m_driving = AddedResourcesOptionsPage(*this, "RestingOptions",
                                          new CDlgResourcesOptionsDriving(m_document), 1);
    // The general days off, changed at once by the page itself.
    if (DaysOffPagesShown())
        AddPage("DayOff", new CTrucksTabDayOff(nullptr, true), 2);
    ShowPage(0);
}

bool CDlgResourcesOptionsTab::OnInitDialog()
{
    CGeneralPageContainerDlg::OnInitDialog();
    setWindowTitle(QString::fromStdString(GetCaption()));
    HideRecordControls();
    return true;
}

void CDlgResourcesOptionsTab::HideRecordControls()
{
    // There is no record: undo included, which would have nothing to restore.
    for (int id : {kFirstId, kPreviousId, kNextId, kLastId, kCountLabelId, kNumberId, kSpinId,
                   kNewId, kDeleteId, kSaveId, kDiscardId})
        if (QWidget* control = GetDlgItem(id))
            control->hide();
}

bool CDlgResourcesOptionsTab::IsStoredPage(const CTab* page) const
{
    return page != nullptr && (page == m_defaults || page == m_driving);
}

void CDlgResourcesOptionsTab::OnOK()
{
    // Every page is checked before the first one writes: a refusal shows its page and keeps
    // everything as it was.
    for (int index = 0; index < GetPageCount(); ++index)
        if (IsStoredPage(GetPage(index)) && !GetPage(index)->Check()) {
            ShowPage(index);
            return;
        }
    {
        const PlanLock lock(Plan(), Plan().HasEngine(), "CDlgResourcesOptionsTab::OnOK");
        for (int index = 0; index < GetPageCount(); ++index)
            if (IsStoredPage(GetPage(index)))
                GetPage(index)->SaveOptions();
    }
    CGeneralDlg::OnOK();
}
