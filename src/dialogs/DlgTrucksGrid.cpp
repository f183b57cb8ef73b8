/*
 * Shows the lorry-driver pairs held in Resources() as grid rows and routes the commands that load,
 * export, edit, delete and deactivate them. A row leads to an item index through RowItem, and Pair
 * turns that index into a pair or null. The pair's flags then decide its colour, whether a view
 * mode shows it and which activation commands are offered. OnFirstInit attaches the load menu
 * before OnColumnsReady sets the state of its items. Menu commands are passed on to the document,
 * while the load button runs the import directly and refills the grid.
 */
#include "dialogs/DlgTrucksGrid.h"

#include "KLV/Translate.h"
#include "controls/DropDownBtn.h"
#include "document/DocumentCommands.h"
#include "document/EntityEditors.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <QMenu>

#include <algorithm>

namespace {

// The document's resource commands of the load menu and the export.
constexpr unsigned kImportResources = 32776;
constexpr unsigned kExportResources = 32777;
constexpr unsigned kSelectResources = 33035;
constexpr unsigned kAppendResources = 33130;
constexpr unsigned kAppendImportResources = 33131;
// A pair with at least one of these bits counts as flagged. The row colour, the view modes and the
// activate and deactivate checks all test this same mask through AnyFlag, so a bit added here
// changes all of them.
constexpr int kAnyPairFlag = PAIR_DEACTIVATED | PAIR_FROZEN | PAIR_WAREHOUSE_REJECTED | 8;

void BuildResourcesLoadMenu(QMenu& menu)
{
    QMenu* load = menu.addMenu(QStringLiteral("ButtonLoad..."));
    AddMenuCommand(*load, kImportResources, "MenuImportResources");
    AddMenuCommand(*load, kSelectResources, "MenuSelectResources");
    QMenu* append = load->addMenu(QStringLiteral("MenuAppendResources"));
    AddMenuCommand(*append, kAppendResources, "MenuAppendResources");
    AddMenuCommand(*append, kAppendImportResources, "MenuAppendResources");
}

bool AnyFlag(const CLorryDriver& pair)
{
    return (pair.flags & kAnyPairFlag) != 0;
}

} // namespace

CDlgTrucksGrid::CDlgTrucksGrid(CTrevantorDoc* document, int dialogIndex, QWidget* parent)
    : CDlgGrid(document, dialogIndex, parent)
{
    RegisterMenu(kLoadMenuId, BuildResourcesLoadMenu);
}

// An index outside the list gives null, so callers can pass on a row that has no item.
CLorryDriver* CDlgTrucksGrid::Pair(int index) const
{
    const CLorriesDrivers& pairs = Resources().pairs;
    return index >= 0 && index < pairs.GetSize() ? pairs[index] : nullptr;
}

int CDlgTrucksGrid::GetItemCount() const
{
    return Resources().pairs.GetSize();
}

TEntityRef CDlgTrucksGrid::GetItem(int index) const
{
    CLorryDriver* pair = Pair(index);
    return pair != nullptr ? TEntityRef(*pair) : TEntityRef();
}

// Unflagged pairs keep the window colour. A warehouse rejection wins over the other flags: a pair
// both deactivated and rejected takes the rejected colour, and a pair that is only frozen takes
// the deactivated one. Without a document the default colours apply.
ColorRef CDlgTrucksGrid::GetItemColour(int index) const
{
    const CLorryDriver* pair = Pair(index);
    if (pair == nullptr || !AnyFlag(*pair))
        return kWindowColour;
    static const TStateColors defaults;
    const TStateColors& colours = Document() != nullptr ? Document()->UserColors() : defaults;
    return colours.ByKey((pair->flags & PAIR_WAREHOUSE_REJECTED) != 0 ? "WareHouseRejected"
                                                                      : "Deactivated");
}

std::string CDlgTrucksGrid::GetTitle() const
{
    return Translate("Resources");
}

std::string CDlgTrucksGrid::GetFileName() const
{
    return Document() != nullptr ? Document()->GetResourcesFileName() : std::string();
}

std::string CDlgTrucksGrid::GetSingularName() const
{
    return Translate("Resource");
}

bool CDlgTrucksGrid::IsKeyColumn(KeyColumn which, const std::string& key) const
{
    static const char* const kKeyVariables[kKeyColumnCount] = {"TRAILER_CODE", "", "DRIVER_CODE",
                                                               "DRIVER_NAME", ""};
    // The table is indexed by the KeyColumn value, so its order must follow that enumeration. An
    // empty key is refused first, so it cannot match a column that has no variable.
    return !key.empty() && key == kKeyVariables[which];
}

// Mode 1 leaves out the flagged pairs and mode 2 the unflagged ones; other modes show both. A pair
// left out adds no row, so row numbers and item indexes can differ.
void CDlgTrucksGrid::FillItemRows(int index, int& rowCounter, int viewMode)
{
    const bool flagged = AnyFlag(*Pair(index));
    if ((viewMode == 1 && flagged) || (viewMode == 2 && !flagged))
        return;
    FillRow(index, -1, rowCounter, GetItemColour(index));
}

void CDlgTrucksGrid::SetItemsDeactivated(bool value, bool others)
{
    for (int row : ActivationRows(others)) {
        CLorryDriver* pair = Pair(RowItem(row));
        if (pair == nullptr)
            continue;
        // Only the deactivation bit is changed here and the others stay. A frozen pair that is
        // activated therefore still counts as flagged and keeps its colour.
        pair->flags = value ? (pair->flags | PAIR_DEACTIVATED) : (pair->flags & ~PAIR_DEACTIVATED);
        // Activating clears a warehouse rejection too; deactivating leaves it.
        if (!value)
            pair->flags &= ~PAIR_WAREHOUSE_REJECTED;
        pair->UpdateFlags(0);
        Grid().SetRowBkColour(row, GetItemColour(RowItem(row)));
    }
    // The engine is told once, after the whole loop, when all the flags have their new values.
    if (Document() != nullptr)
        Document()->UpdateEngineData(true, 0, 1);
    Grid().viewport()->update();
}

bool CDlgTrucksGrid::CanDeactivate() const
{
    return AnySelectedItem([this](int index) { return Pair(index) && !AnyFlag(*Pair(index)); });
}

// One flagged pair that is not warehouse-rejected is enough to offer activation. A selection
// holding only rejected pairs does not offer it.
bool CDlgTrucksGrid::CanActivate() const
{
    return AnySelectedItem([this](int index) {
        const CLorryDriver* pair = Pair(index);
        return pair != nullptr && AnyFlag(*pair) && (pair->flags & PAIR_WAREHOUSE_REJECTED) == 0;
    });
}

// Pairs can be deleted only while the document has no engine and PermitirTurnos is 0.
bool CDlgTrucksGrid::CanDelete() const
{
    const bool engine = Document() != nullptr && Document()->Engine() != nullptr;
    return !engine && UserParameters().PermitirTurnos == 0;
}

bool CDlgTrucksGrid::DeleteItem(int index, bool& changed)
{
    CLorryDriver* pair = Pair(index);
    if (pair == nullptr)
        return true;
    Resources().RemoveLorryDriver(*pair);
    // The rejection matrices are addressed by the pair's index, so they must drop the same index
    // as the list. The pair itself is not used again after its removal.
    CRejections& rejections = ModelContext().rejectionModel;
    if (rejections.MatricesExist())
        rejections.RemoveLorry(index);
    changed = true;
    return true;
}

int CDlgTrucksGrid::EditItem(int column)
{
    Q_UNUSED(column);
    int row = -1;
    // GetFocusedItem also fills row. A negative item becomes 0, so the first pair is edited when
    // there is one.
    const int item = std::max(GetFocusedItem(row), 0);
    if (Editors() != nullptr && Pair(item) != nullptr)
        Editors()->EditTruck(item);
    return row;
}

void CDlgTrucksGrid::OnFirstInit()
{
    if (NoCompanyFile())
        return;
    if (auto* load = qobject_cast<CDropDownBtn*>(GetDlgItem(kLoadId)))
        load->SetMenu(kLoadMenuId);
    OnColumnsReady();
}

void CDlgTrucksGrid::OnColumnsReady()
{
    auto* load = qobject_cast<CDropDownBtn*>(GetDlgItem(kLoadId));
    if (load == nullptr)
        return;
    const bool pairs = GetItemCount() > 0;
    load->EnableMenuItem(kImportResources, UserParameters().HasCustomerResources() != 0);
    load->EnableMenuItem(kSelectResources, pairs);
    load->EnableMenuItem(kAppendResources, pairs);
    load->EnableMenuItem(kAppendImportResources, pairs);
    load->show();
    // This comes after the general rules because it overrides them: with an engine present,
    // importing and selecting are switched off even when pairs exist, while the append items keep
    // their state.
    if (Document() != nullptr && Document()->Engine() != nullptr) {
        load->EnableMenuItem(kSelectResources, false);
        load->EnableMenuItem(kImportResources, false);
    }
    if (QWidget* saveAs = GetDlgItem(kSaveAsId))
        saveAs->setEnabled(pairs);
}

bool CDlgTrucksGrid::OnCommand(int id)
{
    switch (id) {
    case kLoadId:
        // The import is run directly, not posted, so that the refill below follows the call. The
        // menu items and the export are posted instead.
        if (Document() != nullptr)
            Document()->OnCmdMsg(kImportResources);
        FillGrid(GetViewMode());
        UpdateHost();
        return true;
    case kSaveAsId:
        PostCommand(kExportResources);
        return true;
    case kImportResources:
    case kSelectResources:
    case kAppendResources:
    case kAppendImportResources:
        PostCommand(static_cast<unsigned>(id));
        return true;
    default:
        return CDlgGrid::OnCommand(id);
    }
}

void CDlgTrucksGrid::OnShowPage()
{
    // The first load starts by itself when there is no company file or when AutomaticLoad is set.
    // m_done is set only when a load is really queued, so a page shown earlier without meeting the
    // condition can still load later.
    if (m_done || (!NoCompanyFile() && UserParameters().AutomaticLoad == 0))
        return;
    m_done = true;
    // The queued call runs once control is back in the event loop, after the page has been shown,
    // and Qt drops it if the grid is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(kLoadId); }, Qt::QueuedConnection);
}

void CDlgTrucksGrid::OnClose()
{
    if (Document() == nullptr)
        CDlgGrid::OnClose();
    else
        Document()->OnGridTrucks();
}
