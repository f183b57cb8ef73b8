/*
 * Shows the model's orders in the shared grid and carries out what the user does with them:
 * colouring, activating, prefixing, deleting, editing and loading. Order data is not held here; an
 * item index is a position in ModelContext().orders, looked up through Order(), while grid rows
 * are mapped to items with RowItem and to order lines with RowLine. Changes go straight into the
 * model, after which the document's engine data or the related tables are brought up to date. Load
 * and export commands pass through OnCommand, which runs the plain import itself and posts the
 * others.
 */
#include "dialogs/DlgOrdersGrid.h"

#include "KLV/Translate.h"
#include "controls/DropDownBtn.h"
#include "document/DocumentCommands.h"
#include "document/EntityEditors.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "optimiser/WorkingTables.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <QMenu>

#include <algorithm>

namespace {

// The document's order commands of the load menu and the export.
constexpr unsigned kImportOrdersNoDate = 33043;
constexpr unsigned kSelectOrdersNoDate = 33042;
constexpr unsigned kAppendOrders = 33028;
constexpr unsigned kAppendImportOrders = 33041;
constexpr unsigned kExportOrders = 32774;

// The constructor registers this builder under kLoadMenuId. OnCommand forwards these same ids and
// OnColumnsReady switches them on and off, so a new entry has to be considered in both.
void BuildOrdersLoadMenu(QMenu& menu)
{
    QMenu* load = menu.addMenu(QStringLiteral("ButtonLoad..."));
    AddMenuCommand(*load, kImportOrdersNoDate, "MenuImportOrders");
    AddMenuCommand(*load, kSelectOrdersNoDate, "MenuSelectOrders");
    QMenu* append = load->addMenu(QStringLiteral("MenuAppendOrders"));
    AddMenuCommand(*append, kAppendOrders, "MenuAppendOrders");
    AddMenuCommand(*append, kAppendImportOrders, "MenuAppendOrders");
}

// The defaults are static so that the returned reference stays valid after the call when there is
// no document.
const TStateColors& ColoursOf(CTrevantorDoc* document)
{
    static const TStateColors defaults;
    return document != nullptr ? document->UserColors() : defaults;
}

} // namespace

CDlgOrdersGrid::CDlgOrdersGrid(CTrevantorDoc* document, int dialogIndex, QWidget* parent)
    : CDlgGrid(document, dialogIndex, parent)
{
    RegisterMenu(kLoadMenuId, BuildOrdersLoadMenu);
}

// The one bounds check for order indexes: a negative or too large index gives null, so callers can
// pass RowItem's result directly and test the pointer.
COrder* CDlgOrdersGrid::Order(int index) const
{
    const COrders& orders = ModelContext().orders;
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}

int CDlgOrdersGrid::GetItemCount() const
{
    return ModelContext().orders.GetSize();
}

TEntityRef CDlgOrdersGrid::GetItem(int index) const
{
    COrder* order = Order(index);
    return order != nullptr ? TEntityRef(*order) : TEntityRef();
}

// The first match decides: own service colour, then deactivated, then already exported, then the
// window colour. An order that is both special and deactivated gets a shade of its own, so neither
// state hides the other; one that is deactivated and exported shows only as deactivated.
ColorRef CDlgOrdersGrid::GetItemColour(int index) const
{
    const COrder* order = Order(index);
    if (order == nullptr)
        return kWindowColour;
    // An order with its own service colour is marked apart.
    const bool special = order->plan.colour != -1;
    const bool deactivated = order->plan.deactivated != 0;
    if (special)
        return deactivated ? kSpecialDeactivatedColour : kSpecialColour;
    if (deactivated)
        return ColoursOf(Document()).ByKey("Deactivated");
    if (order->alreadyExported != 0)
        return kExportedColour;
    return kWindowColour;
}

std::string CDlgOrdersGrid::GetTitle() const
{
    return Translate("Services");
}

std::string CDlgOrdersGrid::GetFileName() const
{
    return Document() != nullptr ? Document()->GetOrdersFileName() : std::string();
}

std::string CDlgOrdersGrid::GetSingularName() const
{
    return Translate("Service");
}

// This and GetSelectOneMessage return message keys, not translated text as GetTitle does. The
// choice follows ShowsLines(), because a row then stands for a line and not for a whole order.
std::string CDlgOrdersGrid::GetDeleteQuestion() const
{
    return ShowsLines() ? "QuestionDeleteOrderLines" : "QuestionDeleteOrders";
}

std::string CDlgOrdersGrid::GetSelectOneMessage() const
{
    return ShowsLines() ? "ErrorSelectOneOrderLine" : "ErrorSelectOneOrder";
}

int CDlgOrdersGrid::GetLineCount(int index) const
{
    const COrder* order = Order(index);
    return order != nullptr ? order->lines.GetSize() : 0;
}

bool CDlgOrdersGrid::IsKeyColumn(KeyColumn which, const std::string& key) const
{
    // Indexed directly by KeyColumn, so the names must stay in the order of that enumeration and
    // number kKeyColumnCount.
    static const char* const kKeyVariables[kKeyColumnCount] = {
        "ORDER_CODE", "PARTITION_NUMBER", "PRODUCT_CODE", "CUSTOMER_CODE", "PRODUCT_PARTITION"};
    return key == kKeyVariables[which];
}

// ---- Rows ---------------------------------------------------------------------------------

void CDlgOrdersGrid::FillItemRows(int index, int& rowCounter, int viewMode)
{
    const COrder* order = Order(index);
    const bool deactivated = order->plan.deactivated != 0;
    // View mode 1 leaves out deactivated orders and mode 2 leaves out active ones; any other value
    // shows both.
    if ((viewMode == 1 && deactivated) || (viewMode == 2 && !deactivated))
        return;
    const ColorRef colour = GetItemColour(index);
    // An order without lines still gets one row, with line -1, in the line view. Looping over its
    // lines alone would make it vanish from the grid.
    if (!ShowsLines() || order->lines.GetSize() == 0) {
        FillRow(index, -1, rowCounter, colour);
        return;
    }
    for (int line = 0; line < order->lines.GetSize(); ++line)
        FillRow(index, line, rowCounter, colour);
}

// ---- Activation -----------------------------------------------------------------------------

void CDlgOrdersGrid::SetItemsDeactivated(bool value, bool others)
{
    // In the line view an order can come up once per row. Setting the same value again does no
    // harm, and each of its rows has to be recoloured. The engine data is updated once, after the
    // loop.
    for (int row : ActivationRows(others)) {
        COrder* order = Order(RowItem(row));
        // Orders that carry a prefixed resource keep their state, whichever way the command goes.
        if (order == nullptr || !order->Text(PREFIXED_RESOURCE).empty())
            continue;
        // When the command applies to the other rows, orders already assigned to a pair are left
        // alone.
        if (others && order->plan.assignedPairRow >= 0)
            continue;
        order->plan.deactivated = value ? 1 : 0;
        order->plan.changedByUser = 1;
        Grid().SetRowBkColour(row, GetItemColour(RowItem(row)));
    }
    if (Document() != nullptr)
        Document()->UpdateEngineData(true, 0, 1);
    Grid().viewport()->update();
}

// CanActivate and CanDeactivate ask this for opposite states, so a mixed selection enables both
// commands.
bool CDlgOrdersGrid::AnySelectedWithState(bool deactivated) const
{
    return AnySelectedItem([this, deactivated](int index) {
        const COrder* order = Order(index);
        return order != nullptr && (order->plan.deactivated != 0) == deactivated;
    });
}

bool CDlgOrdersGrid::CanActivate() const
{
    return AnySelectedWithState(true);
}

bool CDlgOrdersGrid::CanDeactivate() const
{
    return AnySelectedWithState(false);
}

bool CDlgOrdersGrid::CanPrefix() const
{
    return AnySelectedItem([this](int index) { return Order(index) != nullptr; });
}

void CDlgOrdersGrid::OnPrefix()
{
    std::vector<int> orders;
    int firstRow = -1;
    // Row 0 holds the column headers, so the search starts at 1. Several selected lines of one
    // order add its index only once: rows of orders 4, 4 and 7 give the list 4, 7.
    for (int row = 1; row < Grid().GetRowCount(); ++row)
        if (IsRowSelected(row) && Order(RowItem(row)) != nullptr) {
            if (firstRow < 0)
                firstRow = row;
            if (std::find(orders.begin(), orders.end(), RowItem(row)) == orders.end())
                orders.push_back(RowItem(row));
        }
    if (Document() == nullptr || orders.empty())
        return;
    // Without pairs there is nothing to assign to, but the engine data and the grid are still
    // refreshed.
    if (Resources().pairs.GetSize() > 0)
        Document()->AssignOrderOrTrip(false, &orders);
    Document()->UpdateEngineData(true, 0, 1);
    FillGrid(GetViewMode());
    // FillGrid may leave fewer rows than before, so the first selected row is selected again only
    // if it still exists.
    if (firstRow >= 1 && firstRow < Grid().GetRowCount()) {
        Grid().SetSelectedRange(firstRow, 0, firstRow, Grid().GetColumnCount() - 1);
        Grid().EnsureVisible(firstRow, 0);
    }
}

// ---- Delete ---------------------------------------------------------------------------------

bool CDlgOrdersGrid::DeleteSelectedLines(int index, const std::vector<int>& rows, bool& changed,
                                         bool& itemRemoved)
{
    itemRemoved = false;
    COrder* order = Order(index);
    if (order == nullptr)
        return true;
    const int lines = order->lines.GetSize();
    // The whole order goes when the grid shows orders, when it has at most one line, or when at
    // least as many rows are selected as it has lines. With 3 lines, 3 selected rows remove the
    // order and 2 remove only lines.
    if (!ShowsLines() || lines <= 1 || static_cast<int>(rows.size()) >= lines) {
        itemRemoved = DeleteItem(index, changed);
        return itemRemoved;
    }
    // Each row knows the line it shows: the columns need not tell the lines apart.
    std::vector<int> chosen;
    for (int row : rows)
        if (const int line = RowLine(row); line >= 0 && line < lines)
            chosen.push_back(line);
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (auto line = chosen.rbegin(); line != chosen.rend(); ++line)
        order->lines.RemoveLine(*line);
    changed = changed || !chosen.empty();
    return !chosen.empty();
}

// An index outside the list counts as done and leaves the changed flag as it was.
bool CDlgOrdersGrid::DeleteItem(int index, bool& changed)
{
    if (index < 0 || index >= GetItemCount())
        return true;
    CModelContext& model = ModelContext();
    model.orders.RemoveOrderLines(index);
    // The same index is taken out of the rejection model, when its matrices exist, so that it
    // stays in step with the order list.
    if (model.rejectionModel.MatricesExist())
        model.rejectionModel.RemoveOrder(index);
    changed = true;
    return true;
}

int CDlgOrdersGrid::GetEngineItem(int index) const
{
    // Engine items count the pairs first and the orders after them: with 4 pairs, order 2 is item
    // 6.
    return Resources().pairs.GetSize() + index;
}

void CDlgOrdersGrid::OnAfterDelete()
{
    // The order fields are calculated from the planning date, which only a document can give; the
    // related data is set up again in either case.
    if (Document() != nullptr)
        ModelContext().orders.CalculateFields(Document()->PlanningDate(), false, false);
    InicializaRelacionadosEnElGen();
}

// ---- Editing --------------------------------------------------------------------------------

int CDlgOrdersGrid::EditItem(int column)
{
    int row = -1;
    const int item = std::max(GetFocusedItem(row), 0);
    if (Editors() == nullptr || Order(item) == nullptr)
        return row;
    // The header of the clicked column goes to the editor along with the order; a column outside
    // the grid gives an empty header.
    const std::string header =
        column >= 0 && column < Grid().GetColumnCount() ? Grid().GetItemText(0, column) : "";
    Editors()->EditOrder(item, header);
    return row;
}

// ---- Load menu and the wizard's page --------------------------------------------------------

void CDlgOrdersGrid::OnFirstInit()
{
    if (NoCompanyFile())
        return;
    if (auto* load = qobject_cast<CDropDownBtn*>(GetDlgItem(kLoadId)))
        load->SetMenu(kLoadMenuId);
    OnColumnsReady();
}

// Brings the load button, its menu and the save button in line with the current state. With an
// engine, selecting and importing are disabled, leaving only appending; without one, importing
// depends on HasCustomerOrders().
void CDlgOrdersGrid::OnColumnsReady()
{
    auto* load = qobject_cast<CDropDownBtn*>(GetDlgItem(kLoadId));
    if (load == nullptr)
        return;
    const bool engine = Document() != nullptr && Document()->Engine() != nullptr;
    const bool orders = GetItemCount() > 0;
    if (engine) {
        load->EnableMenuItem(kSelectOrdersNoDate, false);
        load->EnableMenuItem(kImportOrdersNoDate, false);
        if (NoCompanyFile())
            load->hide();
    } else {
        if (NoCompanyFile())
            load->show();
        load->EnableMenuItem(kImportOrdersNoDate, UserParameters().HasCustomerOrders() != 0);
    }
    // Appending and saving need orders to be present already, whether or not there is an engine.
    load->EnableMenuItem(kAppendOrders, orders);
    load->EnableMenuItem(kAppendImportOrders, orders);
    if (QWidget* saveAs = GetDlgItem(kSaveAsId))
        saveAs->setEnabled(orders);
}

bool CDlgOrdersGrid::OnCommand(int id)
{
    switch (id) {
    case kLoadId:
        // The import goes straight to the document instead of through PostCommand, because the
        // grid is refilled from the model on the next step.
        if (Document() != nullptr)
            Document()->OnCmdMsg(kImportOrdersNoDate);
        FillGrid(GetViewMode());
        UpdateHost();
        return true;
    case kSaveAsId:
        PostCommand(kExportOrders);
        return true;
    case kImportOrdersNoDate:
    case kSelectOrdersNoDate:
    case kAppendOrders:
    case kAppendImportOrders:
        PostCommand(static_cast<unsigned>(id));
        return true;
    default:
        return CDlgGrid::OnCommand(id);
    }
}

void CDlgOrdersGrid::OnShowPage()
{
    // A page that was shown while automatic loading was off does not set m_done, so a later
    // showing tests the setting again. Once the load is queued it is not repeated.
    if (m_done || (!NoCompanyFile() && UserParameters().AutomaticLoad == 0))
        return;
    m_done = true;
    // The import may ask or list errors: it runs once the page is on the screen.
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(kLoadId); }, Qt::QueuedConnection);
}

void CDlgOrdersGrid::OnClose()
{
    if (Document() == nullptr)
        CDlgGrid::OnClose();
    else
        Document()->OnGridOrders();
}
