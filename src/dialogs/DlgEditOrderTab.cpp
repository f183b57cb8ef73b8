/*
 * Edits the plan's orders in a container of pages chosen by the user's settings, and serves those
 * pages as their host. LoadRecord hands one order, or a scratch one for a new record, to each
 * page; on saving, GetRecordForSave supplies the live order and OnAfterSave brings the rejection
 * matrices and the engine up to date. Column captions and variable keys are turned into a tab
 * code, which CreatePages resolves to a page, so a starting page must be chosen before the pages
 * are made.
 */
#include "dialogs/DlgEditOrderTab.h"

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "dialogs/CustomersTabDayOff.h"
#include "dialogs/OrdersTabDetails.h"
#include "dialogs/OrdersTabDetailsLines.h"
#include "dialogs/OrdersTabProducts.h"
#include "dialogs/OrdersTabTimes.h"
#include "dialogs/OrdersTabValues.h"
#include "dialogs/WarehouseTabDetails.h"
#include "model/EditorDefinitions.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <QPixmap>

#include <utility>

namespace {

// The key sets an order's columns come from, in the order their variable keys count.
constexpr int kOrderKeySets[] = {KEYS_ORDER, KEYS_ORDER_LINE};

// Page-list images of the pages whose picture the planner may choose.
constexpr int kOrderDetailsIcon = 0;
constexpr int kOrderFactoryIcon = 3;
constexpr int kOrderProductsIcon = 4;
constexpr int kOrderDetailsLinesIcon = 1;

// Column captions (dictionary keys) by the page that shows their field.
constexpr const char* kTimesCaptions[] = {"LocationTime", "OpeningTimesCustomer", "From", "To",
                                          "Date"};
constexpr const char* kFactoryCaptions[] = {"WarehouseToExplanation",
                                            "WarehouseFromExplanation",
                                            "WarehouseTo",
                                            "WarehouseFrom",
                                            "WareHouse Coordinates",
                                            "FactoryName",
                                            "FactoryCode",
                                            "FactoryAddress1",
                                            "FactoryAddress2",
                                            "OpeningTimesFactory",
                                            "TimeInFactory",
                                            "TimeInFactoryMin",
                                            "FactoryPostcode"};
constexpr const char* kProductsCaptions[] = {"ProductName", "ProductCode",    "Quantity1",
                                             "Volume",      "TotalQuantity1", "TotalVolume"};
constexpr const char* kAllVariablesCaptions[] = {"ServiceComments1", "ServiceComments2"};

// Both sides are compared as translated text, so the caption must be in the language now in use. N
// is deduced from the array, which lets lists of different lengths share the function.
template <size_t N> bool CaptionIn(const std::string& caption, const char* const (&keys)[N])
{
    for (const char* key : keys)
        if (caption == Translate(key))
            return true;
    return false;
}

// Requirement names are compared as stored, without the translation that the fixed captions go
// through.
bool RequirementNamed(const std::string& caption)
{
    const CListaCondicionantes& requirements = ModelContext().requirementDefinitions;
    for (int k = 0; k < requirements.GetSize(); ++k)
        if (requirements[k]->name == caption)
            return true;
    return false;
}

// Asked both when the pages are made and when a tab code is resolved, so the two places agree on
// the rule.
bool FactoryPageExists()
{
    const int loading = UserParameters().LoadingProblem;
    return loading == 2 || loading == 4 || loading == 5;
}

// Customers kept in the order lines rule this page out altogether; otherwise either a company file
// or a NotSalesman of 0 is enough.
bool ProductsPageExists()
{
    return UserParameters().CustomerInOrderLines == 0 &&
           (trv::HasCompanyFile() || UserParameters().NotSalesman == 0);
}

} // namespace

// The save question's key follows the order's protection (GetSavePromptKey).
const CGeneralPageContainerDlg::RecordTexts kOrderRecordTexts = {
    "ServiceDetails", "QuestionDeleteOrder", "Service", "QuestionSaveNewOrder", nullptr};

CDlgEditOrderTab::CDlgEditOrderTab(QWidget* parent)
    : CGeneralPageContainerDlg(parent, UserParameters().FlatEditing ? kFlatTemplateId : kTemplateId)
{
    SetRecordTexts(kOrderRecordTexts);
    SetBitmapIds(kBitmapIds[0], kBitmapIds[1], kBitmapIds[2], kBitmapIds[3]);
}

// The planner's own pictures, named in the profile and kept in the program's "Res" folder,
// replace the Details, Factory and Products images; a missing file leaves the strip's image.
void CDlgEditOrderTab::AfterImageLists()
{
    const CUserParameters& parameters = UserParameters();
    // Without a picture of its own the Products page borrows the order's; if that name is empty
    // too, the loop skips the entry.
    const std::string& products =
        parameters.ProductsIcon.empty() ? parameters.OrderIcon : parameters.ProductsIcon;
    const std::pair<int, std::string> pictures[] = {{kOrderDetailsIcon, parameters.OrderIcon},
                                                    {kOrderFactoryIcon, parameters.WarehouseIcon},
                                                    {kOrderProductsIcon, products}};
    for (const auto& [entry, name] : pictures) {
        if (name.empty())
            continue;
        const std::string path =
            trv::FindPathNoCase(trv::JoinPath(trv::GetProgramFolder(), "Res/" + name));
        const QPixmap picture(QString::fromStdString(path));
        // Covers both a name with no matching file and a file that Qt can't load as an image. The
        // trace is written and the remaining pictures are still tried.
        if (path.empty() || picture.isNull()) {
            TRV_TRACE(1, "CDlgEditOrderTab::AfterImageLists", "No hay imagen %s", name.c_str());
            continue;
        }
        ReplaceListImages(entry, picture);
    }
}

// ---- Pages ---------------------------------------------------------------------------------

void CDlgEditOrderTab::CreatePages()
{
    // Each page's index is read from GetPageCount just before its AddPage, so the order of the
    // blocks below fixes the numbering and a page that isn't added keeps -1. Starting from an
    // empty container, an order with its own customer gets Details 0 and DeliveryTimes 1; the
    // Factory page is then 2 if it exists, otherwise Products takes that number.
    const bool customerInLines = UserParameters().CustomerInOrderLines != 0;
    if (customerInLines) {
        m_detailsLines = new COrdersTabDetailsLines;
        m_detailsLines->SetHost(this);
        m_detailsPage = GetPageCount();
        AddPage("Details", m_detailsLines, kOrderDetailsLinesIcon);
    } else {
        m_details = new COrdersTabDetails;
        m_details->SetHost(this);
        m_detailsPage = GetPageCount();
        AddPage("Details", m_details, kOrderDetailsIcon);
        m_times = new COrdersTabTimes;
        m_times->SetHost(this);
        m_timesPage = GetPageCount();
        AddPage("DeliveryTimes", m_times, 2);
    }
    if (FactoryPageExists()) {
        auto* factory = new CWarehouseTabDetails;
        factory->SetOrderMode(this);
        m_factoryPage = GetPageCount();
        AddPage("Factory", factory, kOrderFactoryIcon);
    }
    if (ProductsPageExists()) {
        auto* products = new COrdersTabProducts;
        products->SetHost(this);
        m_productsPage = GetPageCount();
        AddPage("Products", products, kOrderProductsIcon);
    }
    const CModelContext& model = ModelContext();
    if (model.requirementDefinitions.GetSize() > 0) {
        // Kept as a member, unlike the factory and products pages, because the host functions at
        // the end pass requirement values through it.
        m_requirements = new COrdersTabRequirements;
        m_requirementsPage = GetPageCount();
        AddPage("Requirements", m_requirements, 5);
    }
    if (DaysOffPagesShown()) {
        m_dayOffPage = GetPageCount();
        AddPage("DayOffCustomer", new CCustomersTabDayOff, 9);
    }
    const CEditorDefinitions& editorLists = EditorDefinitions();
    if (editorLists.orderInfoDefinitions.GetSize() > 0) {
        m_informationPage = GetPageCount();
        AddPage("AdditionalInformation", new COrdersTabAditionalInfo, 7);
    }
    if (editorLists.orderAllVariables.GetSize() > 0) {
        m_allVariablesPage = GetPageCount();
        AddPage("AllVariables", new COrdersTabAllVariables, 8);
    }
    // The tab code could not be turned into a page earlier, since the indices are known only once
    // the blocks above have run.
    if (m_tabCode != kNoTab) {
        SetCurrentPage(PageOfTabCode(m_tabCode), true);
        ShowPage(GetCurrentPage());
    } else {
        ShowPage(0);
    }
}

int CDlgEditOrderTab::PageOfTabCode(int code) const
{
    // Starts at -1 so that an unknown code and a page that was not added share the same way out at
    // the end.
    int page = -1;
    switch (code) {
    case kTimesTab:
        page = m_timesPage;
        break;
    case kFactoryTab:
        page = FactoryPageExists() ? m_factoryPage : 0;
        break;
    case kProductsTab:
        page = ProductsPageExists() ? m_productsPage : 0;
        break;
    case kRequirementsTab:
        page = m_requirementsPage;
        break;
    case kInformationTab:
        page = m_informationPage;
        break;
    case kAllVariablesTab:
        page = m_allVariablesPage;
        break;
    default:
        break;
    }
    // Falling back to the first page means that a column whose page is absent under the present
    // settings still opens the editor.
    return page < 0 ? 0 : page;
}

int CDlgEditOrderTab::GetPageIndex(TabCode code) const
{
    // Before CreatePages has run, kNoTab gives -1 here, while the other codes already give 0.
    return code == kNoTab ? m_detailsPage : PageOfTabCode(code);
}

void CDlgEditOrderTab::SelectTabForField(const std::string& caption)
{
    SetCurrentPage(0, false);
    // The first match wins, so a requirement that bears the same name as a fixed caption from the
    // first three lists leads to that list's page. Additional information has no caption list and
    // is not chosen here.
    m_tabCode = CaptionIn(caption, kTimesCaptions)          ? kTimesTab
                : CaptionIn(caption, kFactoryCaptions)      ? kFactoryTab
                : CaptionIn(caption, kProductsCaptions)     ? kProductsTab
                : RequirementNamed(caption)                 ? kRequirementsTab
                : CaptionIn(caption, kAllVariablesCaptions) ? kAllVariablesTab
                                                            : kNoTab;
}

void CDlgEditOrderTab::OpenOnKey(int variableKey)
{
    const TVarKeyStruct* variable = OrderVariableOfKey(variableKey);
    // A key without a variable is passed on as an empty caption rather than returning early, so a
    // tab code left by an earlier call is replaced as well.
    SelectTabForField(variable != nullptr ? variable->GetCaption() : std::string());
}

const TVarKeyStruct* CDlgEditOrderTab::OrderVariableOfKey(int variableKey)
{
    if (variableKey < 0)
        return nullptr;
    // The two sets form one run of keys, and each set passed over takes its size off the key. If
    // the order set held 40 variables, key 42 would become 2, the third variable of the order-line
    // set. A key past both sets ends in null.
    for (int slot : kOrderKeySets) {
        const CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(slot);
        if (variableKey < keys.GetSize())
            return keys.GetVariable(variableKey);
        variableKey -= keys.GetSize();
    }
    return nullptr;
}

int CDlgEditOrderTab::OrderVariableKeyOfHeader(const std::string& header)
{
    if (header.empty())
        return -1;
    // The reverse of OrderVariableOfKey: `first` is the number of keys in the sets already
    // searched, so both functions must walk kOrderKeySets in the same order. Slots without a
    // variable are skipped but still counted. When two variables share a caption the lower key is
    // returned, which puts the order's own variables before those of the lines.
    int first = 0;
    for (int slot : kOrderKeySets) {
        const CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(slot);
        for (int index = 0; index < keys.GetSize(); ++index)
            if (const TVarKeyStruct* variable = keys.GetVariable(index))
                if (variable->GetCaption() == header)
                    return first + index;
        first += keys.GetSize();
    }
    return -1;
}

void CDlgEditOrderTab::SetOrderKindCaptions(bool delivery)
{
    // The two places swap roles: a delivery ends at the customer and is collected at the factory,
    // while a collection runs the other way.
    SetPageText(m_detailsPage, Translate(delivery ? "DeliveryPoint" : "CollectionPoint"));
    SetPageText(m_factoryPage, Translate(delivery ? "CollectionPoint" : "DeliveryPoint"));
    SetPageText(m_timesPage, Translate(delivery ? "DeliveryTimes" : "CollectionTimes"));
    if (GetCurrentPage() >= 0)
        ShowPage(GetCurrentPage());
    for (int k = 0; k < GetPageCount(); ++k)
        GetPage(k)->SetOrderKindCaptions(delivery);
    m_delivery = delivery ? 1 : 0;
}

// ---- Records -------------------------------------------------------------------------------

COrder* CDlgEditOrderTab::ShownOrder() const
{
    // Records count from 1 and the list from 0, so record 3 is orders[2]. The range test also
    // covers a record number that no longer fits the list.
    const int index = GetCurrentRecord() - 1;
    const COrders& orders = ModelContext().orders;
    return IsNewRecord() || index < 0 || index >= orders.GetSize() ? nullptr : orders[index];
}

int CDlgEditOrderTab::GetRecordCount()
{
    return ModelContext().orders.GetSize();
}

void CDlgEditOrderTab::InitCaptionAndRange()
{
    // The caption comes with each record; the range covers the list from the start.
    SetSpinRange(GetRecordCount());
}

void CDlgEditOrderTab::LoadRecord(int argument)
{
    // Stands in for the order of a new record and dies when this function returns, so a page must
    // not keep the pointer it gets in Load.
    COrder scratch;
    COrder* record = nullptr;
    const int index = GetCurrentRecord() - 1;
    if (index < 0 || index >= GetRecordCount()) {
        // A new order starts with the user's usual times: unloading at the customer, loading at
        // the warehouse.
        scratch.customer.location.serviceMinutes = UserParameters().UnloadTime;
        scratch.wareHouse.Edit().location.serviceMinutes = UserParameters().LoadTime;
        scratch.requirements.Init(ModelContext().requirementDefinitions.GetSize());
        if (argument != 0)
            ShowFirstPageSoon();
        // The new record is numbered one past the list: with 5 orders it is 6, whatever
        // out-of-range number was asked for.
        SetCurrentRecord(GetRecordCount() + 1);
        SetTitleText("---");
        record = &scratch;
    } else {
        record = ModelContext().orders[index];
        // A nonzero realTimeServed also makes GetSavePromptKey word the question for a protected
        // order.
        SetAlwaysAskBeforeSaving(record->plan.realTimeServed != 0);
    }
    SetOrderKindCaptions(record->IsDelivery());
    for (int k = 0; k < GetPageCount(); ++k)
        GetPage(k)->Load(record);
    // GetWindowTitle finds no order for a new record and would replace the dashes with an empty
    // title.
    if (record != &scratch)
        SetTitleText(GetWindowTitle());
}

void* CDlgEditOrderTab::GetRecordForSave()
{
    COrders& orders = ModelContext().orders;
    // An existing order is returned as the live object, so what the pages write takes effect in
    // the plan at once. For a new record the call itself adds an order to the list, so it belongs
    // only to a save that is really going ahead.
    if (!IsNewRecord()) {
        const int index = GetCurrentRecord() - 1;
        return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
    }
    // A new order starts with an empty opening table: its page writes the planner's windows.
    COrder* order = orders.AddOrder();
    // The order was appended last: if the list grew from 5 to 6, its index is 5 and its record
    // number 6. OnAfterSave relies on this index to find the order's place in the matrices.
    order->plan.index = orders.GetSize() - 1;
    order->requirements.Init(ModelContext().requirementDefinitions.GetSize());
    SetCurrentRecord(order->plan.index + 1);
    return order;
}

void CDlgEditOrderTab::OnAfterSave(void* record)
{
    auto* order = static_cast<COrder*>(record);
    if (order == nullptr)
        return;
    const bool engine = Plan().HasEngine();
    // Lives until the function returns, so it spans the recalculation, the matrices and the engine
    // update.
    const PlanLock lock(Plan(), engine, "CDlgEditOrderTab::OnAfterSave");
    CModelContext& model = ModelContext();
    order->CalculateFields(model.planningDate, false, false, true, nullptr);
    order->MakeUpper();
    // Comes after MakeUpper, so the list is told of the change when the order's text has its final
    // form.
    model.orders.CodesChanged();
    CRejections& rejections = model.rejectionModel;
    const int index = order->plan.index;
    if (rejections.MatricesExist()) {
        // A new order needs its place in the matrices before the rejections at that index can be
        // set; for an existing one the place is already there.
        if (IsNewRecord())
            rejections.InsertOrder(index);
        rejections.SetRejections(false, index, -1, true);
    } else {
        // With no matrices yet there is nothing to insert into, so they are set up whole from the
        // present counts, which already include a new order.
        rejections.InitRejections(model.orders.GetSize(), Resources().pairs.GetSize(),
                                  model.wareHouses.GetSize(), false, false, true);
    }
    if (engine) {
        // The same order of steps as for the matrices: the engine gets its new item first, then
        // its data is refreshed.
        if (IsNewRecord())
            Plan().InsertEngineItem();
        Plan().UpdateEngineData();
    }
    Plan().UpdateRejectionsGrid();
}

void CDlgEditOrderTab::DeleteRecord(int index)
{
    CModelContext& model = ModelContext();
    if (index < 0 || index >= model.orders.GetSize())
        return;
    // Both removals use the position the order had before it left the list, so the index must not
    // be recomputed between them.
    model.orders.RemoveOrderLines(index);
    if (model.rejectionModel.MatricesExist())
        model.rejectionModel.RemoveOrder(index);
    Plan().UpdateRejectionsGrid();
}

int CDlgEditOrderTab::GetRecordItemId(int index)
{
    // Item numbers count the resource pairs first and the orders after them: with 4 pairs, the
    // order at index 0 is item 4. The value therefore shifts when the number of pairs changes.
    return index + Resources().pairs.GetSize();
}

void CDlgEditOrderTab::UpdateControls()
{
    // The base goes first so that the rule for the Delete button below has the last word.
    CGeneralPageContainerDlg::UpdateControls();
    // Orders leave the genes only while the search stands still.
    if (QWidget* button = GetDlgItem(kDeleteId))
        button->setEnabled(!IsNewRecord() && (!Plan().HasEngine() || Plan().IsEnginePaused()));
}

// ---- Texts ---------------------------------------------------------------------------------

std::string CDlgEditOrderTab::GetWindowTitle()
{
    const COrder* order = ShownOrder();
    if (order == nullptr)
        return {};
    // The partition is padded to two digits: code A12, partition 3 and customer SHOP give "A12-03
    // (SHOP)".
    return trv::FormatC("%s-%02d (%s)", order->Text(ORDER_CODE).c_str(),
                        order->plan.partitionNumber, order->customer.location.name.c_str());
}

std::string CDlgEditOrderTab::GetRecordTitle()
{
    // The code comes from whichever details page was created, not from the list, so a new record
    // that has no order there can still be named.
    if (m_detailsLines != nullptr)
        return m_detailsLines->GetCode();
    return m_details != nullptr ? m_details->GetCode() : std::string();
}

std::string CDlgEditOrderTab::GetSavePromptKey()
{
    const COrder* order = ShownOrder();
    // A new record has no order in the list and so counts as unprotected.
    const bool isProtected = order != nullptr && order->plan.realTimeServed != 0;
    return isProtected ? "QuestionSaveProtectedOrder" : "QuestionSaveOrder";
}

// ---- The pages' host -----------------------------------------------------------------------

int CDlgEditOrderTab::OwnOrderIndex() const
{
    // A new order has no place in the list yet, hence -1.
    return IsNewRecord() ? -1 : GetCurrentRecord() - 1;
}

bool CDlgEditOrderTab::PlanHasEngine() const
{
    return Plan().HasEngine();
}

void CDlgEditOrderTab::MarkDeactivationChanged()
{
    SetLockOnOK(true);
}

void CDlgEditOrderTab::CopyCustomerTimeTable(CTimeTable& table) const
{
    // With customers in the lines there is no times page; the caller's table then keeps its
    // contents, so it should hold something sensible beforehand.
    if (m_times != nullptr)
        table = m_times->GetTimeTable();
}

void CDlgEditOrderTab::PutCustomerTimeTable(const CTimeTable& table)
{
    if (m_times != nullptr)
        m_times->SetTimeTable(table);
}

void CDlgEditOrderTab::CopyRequirementValues(TRequirementValues& values) const
{
    // Without requirement definitions the page doesn't exist and `values` stays as the caller
    // passed it.
    if (m_requirements != nullptr)
        m_requirements->StoreValues(values);
}

void CDlgEditOrderTab::PutRequirementValues(const TRequirementValues& values)
{
    if (m_requirements != nullptr)
        m_requirements->ShowValues(values);
}

IRunContext& CDlgEditOrderTab::RunContext()
{
    // The plan's own context is preferred on each call, so one that appears later takes over from
    // the fallback.
    if (IRunContext* context = Plan().RunContext())
        return *context;
    // Made on first need and then reused until the dialog goes, so it keeps the planning date of
    // that moment.
    if (!m_headlessContext)
        m_headlessContext = std::make_unique<HeadlessRunContext>(ModelContext().planningDate);
    return *m_headlessContext;
}
