/*
 * Drives the tabbed editor for lorry-driver pairs. The current record number selects the pair:
 * record n is row n - 1 of the fleet, and a number outside the list becomes the new-record
 * position, shown on a scratch pair. A load hands the chosen pair to the pages in turn. On a save,
 * GetRecordForSave supplies the pair the pages write to, adding it to the fleet when the record is
 * new, and OnAfterSave then tidies its texts and brings genes, rejections, grid and engine into
 * line. Deleting takes the pair out of the fleet first and out of the rejection tables second.
 */
#include "dialogs/DlgEditTruckTab.h"

#include "KLV/Translate.h"
#include "dialogs/TrucksTabCosts.h"
#include "dialogs/TrucksTabDayOff.h"
#include "dialogs/TrucksTabDetails.h"
#include "dialogs/TrucksTabTanks.h"
#include "dialogs/TrucksTabTimes.h"
#include "dialogs/TrucksTabTransportCard.h"
#include "dialogs/TrucksTabValues.h"
#include "model/EditorDefinitions.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"


#include <algorithm>

struct CDlgEditTruckTab::ScratchPair
{
    // The lorry takes the addresses of the truck and trailer, the pair those of the lorry and
    // driver. Members are built in declaration order and destroyed in reverse, so the pair goes
    // before the objects it was given; keep the declarations below in this order.
    ScratchPair() : lorry(&truck, &trailer), pair(&lorry, &driver)
    {
        // The same sizing GetRecordForSave gives a newly added pair, so blank and saved records
        // have a requirement slot for each definition.
        pair.requirements.Init(ModelContext().requirementDefinitions.GetSize());
    }

    CTruck truck;
    CTrailer trailer;
    CLorry lorry;
    CDriver driver;
    CLorryDriver pair;
};

const CGeneralPageContainerDlg::RecordTexts kTruckRecordTexts = {
    "ResourceDetails", "QuestionDeleteResource", "Truck", "QuestionSaveNewResource",
    "QuestionSaveResource"};

CDlgEditTruckTab::CDlgEditTruckTab(QWidget* parent) : CGeneralPageContainerDlg(parent)
{
    SetRecordTexts(kTruckRecordTexts);
    // -1 marks a page kind the editor lacks; CreatePages overwrites the entries of the pages it
    // makes.
    std::fill(std::begin(m_pageIndices), std::end(m_pageIndices), -1);
}

// Defined here because unique_ptr needs the complete ScratchPair to delete it, and the header
// merely declares that type.
CDlgEditTruckTab::~CDlgEditTruckTab() = default;

// ---- Pages ---------------------------------------------------------------------------------

void CDlgEditTruckTab::AddTruckPage(PageKind kind, const char* captionKey, CTrucksTab* page,
                                    int image)
{
    page->SetHost(this);
    // The count before the add is the position the new page takes. Positions and kinds differ once
    // an optional page is skipped: without requirement definitions the tanks page gets position 3,
    // although kTanksPage is 4.
    m_pageIndices[kind] = GetPageCount();
    AddPage(captionKey, page, image);
}

void CDlgEditTruckTab::CreatePages()
{
    const CUserParameters& parameters = UserParameters();
    m_details = new CTrucksTabDetails;
    AddTruckPage(kDetailsPage, "Details", m_details, 0);
    AddTruckPage(kTimesPage, "Times", new CTrucksTabTimes, 1);
    AddTruckPage(kCostsPage, "Costs", new CTrucksTabCosts, 2);
    const CEditorDefinitions& editorLists = EditorDefinitions();
    if (ModelContext().requirementDefinitions.GetSize() > 0)
        AddTruckPage(kRequirementsPage, "Requirements", new CTrucksTabRequirements, 3);
    // Both parameters must be set. Otherwise m_tanks stays null and TanksInBulk answers false.
    if (parameters.QuantitiesControl != 0 && parameters.Tanks != 0) {
        m_tanks = new CTrucksTabTanks;
        AddTruckPage(kTanksPage, "Tanks", m_tanks, 4);
    }
    if (DaysOffPagesShown()) {
        // The page works on each pair the editor loads, never on the general list.
        m_pageIndices[kDayOffPage] = GetPageCount();
        // Added without AddTruckPage, so no host is set on this page here and its position has to
        // be recorded by hand.
        AddPage("DayOff", new CTrucksTabDayOff(nullptr, false), 8);
    }
    if (editorLists.resourceInfoDefinitions.GetSize() > 0)
        AddTruckPage(kAdditionalInformationPage, "AdditionalInformation",
                     new CTrucksTabAditionalInfo, 6);
    if (parameters.TransportCard != 0)
        AddTruckPage(kTransportCardPage, "TransportCardRejection", new CTrucksTabTransportCard, 7);
    if (editorLists.resourceAllVariables.GetSize() > 0)
        AddTruckPage(kAllVariablesPage, "AllVariables", new CTrucksTabAllVariables, 9);
    ShowPage(0);
}

bool CDlgEditTruckTab::TanksInBulk() const
{
    return m_tanks != nullptr && m_tanks->IsInBulk();
}

// ---- Records -------------------------------------------------------------------------------

CLorryDriver* CDlgEditTruckTab::ShownPair() const
{
    // A new record has no row yet, so the scratch pair is returned, or null before the first load
    // has made one. A record number outside the list gives null as well.
    if (CGeneralPageContainerDlg::IsNewRecord())
        return m_scratch ? &m_scratch->pair : nullptr;
    const int row = GetCurrentRecord() - 1;
    const CLorriesDrivers& pairs = Resources().pairs;
    return row >= 0 && row < pairs.GetSize() ? pairs[row] : nullptr;
}

int CDlgEditTruckTab::GetRecordCount()
{
    return Resources().pairs.GetSize();
}

void CDlgEditTruckTab::InitCaptionAndRange()
{
    SetSpinRange(GetRecordCount());
}

void CDlgEditTruckTab::LoadRecord(int argument)
{
    // The pages keep the record they show: the scratch pair shown before goes only once they
    // have the new one.
    auto scratch = std::make_unique<ScratchPair>();
    CLorryDriver* record = nullptr;
    const int row = GetCurrentRecord() - 1;
    // With 5 pairs, record 6 gives row 5, which is past the end; the number is then set to 6, one
    // after the last pair. An empty fleet lands on record 1 in the same way.
    if (row < 0 || row >= GetRecordCount()) {
        SetCurrentRecord(GetRecordCount() + 1);
        if (argument != 0)
            ShowFirstPageSoon();
        record = &scratch->pair;
    } else {
        record = Resources().pairs[row];
    }
    for (int k = 0; k < GetPageCount(); ++k)
        GetPage(k)->Load(record);
    // GetWindowTitle can't serve a new record here: m_scratch still holds the previous scratch
    // pair, or null on the first load, until the next statement.
    SetTitleText(record == &scratch->pair ? "---" : GetWindowTitle());
    // Ownership moves but the object doesn't, so the pointer the pages were just given stays good.
    m_scratch = std::move(scratch);
}

void* CDlgEditTruckTab::GetRecordForSave()
{
    if (!CGeneralPageContainerDlg::IsNewRecord())
        return ShownPair();
    // A refusal by the details page ends the save before anything has been added to the fleet.
    if (m_details == nullptr || !m_details->Check())
        return nullptr;
    CResources& fleet = Resources();
    int existed = 0;
    CLorryDriver* pair =
        AddLorryDriverByPlates(fleet, m_details->TypedTruckPlate(), m_details->TypedTrailerPlate(),
                               m_details->TypedDriverName(), existed);
    if (existed != 0) {
        // Saving over the listed pair would lose what it holds: the planner edits it instead.
        trv::GetUserPrompt().ShowMessage("ResourceAlreadyExists",
                                         TranslateFormat("ResourceAlreadyExists", pair->row + 1),
                                         trv::MessageKind::Warning);
        // The details page is where the plates and the driver's name can be changed to make a
        // different pair.
        ShowPage(0);
        return nullptr;
    }
    // The slots must exist before the pages write their requirements into the new pair.
    pair->requirements.Init(ModelContext().requirementDefinitions.GetSize());
    SetCurrentRecord(pair->row + 1);
    return pair;
}

void CDlgEditTruckTab::OnAfterSave(void* record)
{
    auto* pair = static_cast<CLorryDriver*>(record);
    if (pair == nullptr)
        return;
    if (pair->driver != nullptr) {
        pair->driver->code = trv::ToUpper(pair->driver->code);
        pair->driver->name = trv::ToUpper(pair->driver->name);
    }
    pair->MakeCodesUpper();
    pair->CalculateFields(1);
    // Read after CalculateFields, so the comparison at the end reacts to flags changed later, by
    // the steps between, and not to the recalculation itself.
    const int32_t flags = pair->flags;
    const bool engine = Plan().HasEngine();
    // The new pair's item joins the genes before its rejection row exists.
    if (engine && CGeneralPageContainerDlg::IsNewRecord())
        Plan().InsertPairItem(pair->row);
    // The lock stays in scope to the end of the function, so the rejection update, the grid and
    // the engine data are handled as one step.
    const PlanLock lock(Plan(), engine, "CDlgEditTruckTab::OnAfterSave");
    UpdateRejections(*pair);
    Plan().UpdateRejectionsGrid();
    if (engine && pair->flags != flags)
        Plan().UpdateEngineData();
}

void CDlgEditTruckTab::UpdateRejections(const CLorryDriver& pair)
{
    CModelContext& model = ModelContext();
    CRejections& rejections = model.rejectionModel;
    // Tables built now already take in the new pair, because the fleet's size includes it.
    // Inserting a row for it afterwards would count it twice, hence the return.
    if (!rejections.MatricesExist()) {
        rejections.InitRejections(model.orders.GetSize(), Resources().pairs.GetSize(),
                                  model.wareHouses.GetSize(), false, false, true);
        return;
    }
    // A new pair needs its own row in the tables before SetRejections can fill that row.
    if (CGeneralPageContainerDlg::IsNewRecord())
        rejections.InsertLorry(pair.row);
    rejections.SetRejections(false, -1, pair.row, true);
}

void CDlgEditTruckTab::DeleteRecord(int index)
{
    CLorriesDrivers& pairs = Resources().pairs;
    if (index < 0 || index >= pairs.GetSize())
        return;
    // From here on the index is used and not the pair, which has left the fleet. The rejection row
    // to remove has the same index.
    Resources().RemoveLorryDriver(*pairs[index]);
    CRejections& rejections = ModelContext().rejectionModel;
    if (rejections.MatricesExist())
        rejections.RemoveLorry(index);
    Plan().UpdateRejectionsGrid();
}

void CDlgEditTruckTab::UpdateControls()
{
    // The base goes first so that the stricter rule for the delete button below has the last word.
    CGeneralPageContainerDlg::UpdateControls();
    // Pairs leave the fleet only while no search holds them, and never with shifts.
    if (QWidget* button = GetDlgItem(kDeleteId))
        button->setEnabled(!CGeneralPageContainerDlg::IsNewRecord() && !Plan().HasEngine() &&
                           UserParameters().PermitirTurnos == 0);
}

// ---- Texts ---------------------------------------------------------------------------------

std::string CDlgEditTruckTab::GetWindowTitle()
{
    const CLorryDriver* pair = ShownPair();
    if (pair == nullptr)
        return {};
    // The trailer comes first: trailer T1, truck K2 and driver ANA give "T1-K2 (ANA)". The
    // separators remain when the parts are empty.
    return trv::FormatC("%s-%s (%s)", pair->GetTrailerPlate().c_str(),
                        pair->GetTruckPlate().c_str(), pair->GetDriverName().c_str());
}

std::string CDlgEditTruckTab::GetRecordTitle()
{
    return GetWindowTitle();
}
