/*
 * Shows the running plan as two linked lists, where the row selected in the trucks list decides
 * what the orders list holds. A refill goes from FillData to FillResourcesData, which notes the
 * selection, reads the published snapshot into plain inputs, rewrites the trucks list, restores
 * the selection or applies a pending search, and then has FillOrdersOfSelection do the orders
 * list. The number stored with each trucks row ties the steps together: below the pair count it is
 * a pair, and above it one of three lists of orders outside the plan. Column layouts come from a
 * shared catalogue and go back to it on request.
 */
#include "views/DlgInfo.h"

#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "controls/SplitterControl.h"
#include "document/DocumentLocks.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"
#include "views/InfoLists.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <mutex>

namespace {

constexpr int kDefaultColumnWidth = 70;
constexpr unsigned kInfoColumnMask = 0x1 | 0x2 | 0x4;
constexpr int kImageSize = 16;

// The lorry drawn in black on white; the mixed one carries a second load box.
QImage LorryBitmap(bool mixed)
{
    // MapBlack walks the scan lines as QRgb values, which needs this format of 32 bits per pixel.
    QImage image(kImageSize, kImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(1, 4, 9, 7);  // the load box
    painter.drawRect(10, 6, 5, 5); // the cab
    painter.drawEllipse(2, 11, 4, 4);
    painter.drawEllipse(10, 11, 4, 4);
    if (mixed) {
        // The inner box is white, so it stays white when MapBlack colours the lorry and remains
        // visible for each pair colour that is not white itself.
        painter.setBrush(Qt::white);
        painter.drawRect(3, 6, 5, 3);
    }
    return image;
}

// Black becomes the colour; everything else stays.
QPixmap MapBlack(const QImage& bitmap, ColorRef colour)
{
    // The same base bitmap serves every pair, so the colouring works on a copy.
    QImage image = bitmap.copy();
    const QRgb target = ToQColor(colour & 0x00FFFFFF).rgb();
    for (int y = 0; y < image.height(); ++y) {
        // An RGB32 pixel carries 0xFF in its top byte, which makes black 0xFF000000; the mask
        // drops that byte before the comparison with 0.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0)
                line[x] = target;
    }
    return QPixmap::fromImage(image);
}

// [Enviroment options] "PathTempFiles" with a separator, or the process's temporary folder.
std::string ExportFolder()
{
    std::string folder =
        trv::GetProfileString("Enviroment options", "PathTempFiles", "", ConfigurationFile());
    if (folder.empty())
        return GetTempFolder(1);
    // ExportRoute appends the file name directly, so "/data/tmp" has to become "/data/tmp/". The
    // empty case has already returned, which makes back() valid here.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

CDlgInfo::CDlgInfo(CTrevantorDoc* document, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_document(document)
{
}

CDlgInfo::~CDlgInfo()
{
    // The lists' drag-and-drop filters call into this panel: they end with it, not with the lists'
    // viewports, which Qt deletes after this destructor and which still get events meanwhile.
    for (CGeneralListCtrl* list : {m_trucks, m_orders})
        if (list)
            qDeleteAll(list->viewport()->findChildren<QObject*>(
                QStringLiteral("InfoDragDropFilter"), Qt::FindDirectChildrenOnly));
}

int CDlgInfo::PairCount() const
{
    return Resources().pairs.GetSize();
}

TPlanSnapshotPtr CDlgInfo::PublishedPlan() const
{
    if (m_document == nullptr || m_document->Engine() == nullptr)
        return nullptr;
    return m_document->CurrentPlanSnapshot();
}

bool CDlgInfo::OnInitDialog()
{
    TRV_TRACE(2, "CDlgInfo::OnInitDialog", "Entro en la funcion OnInitDialog");
    CGeneralDlg::OnInitDialog();
    m_trucks = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kTrucksListId));
    m_orders = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kOrdersListId));
    // Without both lists the setup stops here; m_splitter stays null, and OnSize then does
    // nothing.
    if (m_trucks == nullptr || m_orders == nullptr)
        return true;
    ConnectSelectionCommands();
    TrevantorVariables().SetSchedulingDate(ModelContext().planningDate);
    RebuildColumns();
    m_trucks->EnableSorting(true);
    m_trucks->SetTypedSort(true);
    m_trucks->EnableGroupView(true);
    // The orders list shows its trips as groups too; without the group view they would vanish.
    m_orders->EnableGroupView(true);

    if (QWidget* placeholder = GetDlgItem(kSplitterId)) {
        // The placeholder's rectangle must be read before it is deleted; the splitter then takes
        // over both its place and its id.
        const QRect area = GetNormalRect(placeholder);
        delete placeholder;
        m_splitter = new CSplitterControl(this);
        m_splitter->Create(area, this, kSplitterId);
        m_splitter->SetRange(kSplitterMinimum, kSplitterMaximum);
        connect(m_splitter, &CSplitterControl::Notify, this, &CDlgInfo::OnSplitterNotify);
    }
    ResetImageList();
    InstallDragDrop();

    // While the document's timer count is not zero the panel opens without data, and the lists
    // wait for a later FillData.
    if (m_document != nullptr && m_document->GetTimerBusyCount() != 0)
        TRV_TRACE(1, "CDlgInfo::OnInitDialog",
                  "Ha llegado un OnInitDialog con un iNoQuieroQueRefresque o un "
                  "iHayUnTimerCorriendo y hubiera cascado");
    else
        FillData("CDlgInfo::OnInitDialog");
    return true;
}

void CDlgInfo::ResetImageList()
{
    m_images.clear();
    const QImage lorry = LorryBitmap(false);
    const QImage mixed = LorryBitmap(true);
    const CLorriesDrivers& pairs = Resources().pairs;
    // Index 0 is the uncoloured lorry, 1 to n are the plain lorries and n+1 to 2n the mixed ones.
    // With 3 pairs there are 7 images, and pair 1 owns images 2 and 5. FillResourcesData compares
    // the size with 2n+1 to notice added pairs; a changed colour leaves the size alone, so it
    // needs a call of its own.
    m_images.reserve(static_cast<size_t>(2 * pairs.GetSize() + 1));
    m_images.push_back(QPixmap::fromImage(lorry));
    for (const CLorryDriver* pair : pairs)
        m_images.push_back(MapBlack(lorry, pair->GetColor()));
    for (const CLorryDriver* pair : pairs)
        m_images.push_back(MapBlack(mixed, pair->GetColor()));
    if (m_trucks != nullptr)
        m_trucks->SetImageList(m_images);
    if (m_orders != nullptr)
        m_orders->SetImageList(m_images);
}

// ---- Columns ----------------------------------------------------------------------------------

void CDlgInfo::RebuildColumns()
{
    UpdateData(false);
    if (m_trucks == nullptr || m_orders == nullptr)
        return;
    BuildListColumns(info_plan::kTrucksDialog, *m_trucks, m_trucksKeys, m_trucksSavedWidths);
    BuildListColumns(info_plan::kOrdersDialog, *m_orders, m_ordersKeys, m_ordersSavedWidths);
}

void CDlgInfo::BuildListColumns(int dialog, CGeneralListCtrl& list, std::vector<std::string>& keys,
                                std::vector<std::string>& savedWidths)
{
    list.DeleteAllColumns();
    int count = 0;
    TrevantorVariables().LoadDialogColumns(dialog, count, false);
    std::vector<info_plan::TInfoColumn> columns = info_plan::ReadColumns(dialog);
    keys.clear();
    for (const info_plan::TInfoColumn& column : columns) {
        list.AddColumn(false, kDefaultColumnWidth, kInfoColumnMask,
                       column.numeric ? kColumnAlignRight : kColumnAlignLeft, column.caption);
        keys.push_back(column.key);
    }
    // A negative stored width means that the column keeps the width it was added with. Stored
    // widths of {120, -1} give 120 for the first column and leave the second at 70.
    const std::vector<int> widths =
        info_plan::StoredWidths(dialog, static_cast<int>(columns.size()));
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        if (widths[column] >= 0)
            list.setColumnWidth(column, widths[column]);
    // The widths are read back from the list instead of taken from the stored ones, so
    // StoreListColumns compares like with like and an untouched layout comes out equal.
    savedWidths.clear();
    for (int column = 0; column < list.GetColumnCount(); ++column)
        savedWidths.push_back(std::to_string(list.columnWidth(column)));
    list.SetImageList(m_images);
    (dialog == info_plan::kTrucksDialog ? m_trucksColumns : m_ordersColumns) = std::move(columns);
}

void CDlgInfo::SaveColumnSettings()
{
    if (m_trucks == nullptr || m_orders == nullptr)
        return;
    StoreListColumns(info_plan::kTrucksDialog, *m_trucks, m_trucksSavedWidths);
    StoreListColumns(info_plan::kOrdersDialog, *m_orders, m_ordersSavedWidths);
}

void CDlgInfo::StoreListColumns(int dialog, CGeneralListCtrl& list,
                                const std::vector<std::string>& savedWidths)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    std::vector<std::string> widths;
    CSmartIntArray gridWidths;
    // The widths are gathered twice: as text to compare with those noted by BuildListColumns, and
    // as integers for the catalogue.
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        widths.push_back(std::to_string(list.columnWidth(column)));
        gridWidths.Add(list.columnWidth(column));
    }
    // Widths the planner changed are his own from now on.
    if (widths != savedWidths)
        if (TTrevantorVariablesShowed* columns = catalogue.GetDialogColumns(dialog))
            columns->m_bDefaultsUsed = 0;
    // The layout is written on every call; a difference, such as "95" against a noted "70",
    // decides only whether m_bDefaultsUsed is cleared first.
    catalogue.WriteDialogLayout(dialog, &gridWidths, gridWidths.GetSize());
}

// ---- Filling ----------------------------------------------------------------------------------

void CDlgInfo::ClearLists()
{
    if (m_trucks != nullptr)
        m_trucks->DeleteAllRows();
    if (m_orders != nullptr)
        m_orders->DeleteAllRows();
    // These rows run parallel to the orders list, so they must go with it; otherwise a row number
    // could still lead to an order that is no longer shown.
    m_ordersRows = {};
    m_currentLorry = -1;
    m_showsData = false;
}

int CDlgInfo::FillData(const char* caller)
{
    TRV_TRACE(2, "CDlgInfo::FillData", "Me ha llamado la funcion: %s", caller);
    // Each of these cases returns before a list is touched, so the last plan shown stays on
    // screen.
    if (m_document == nullptr || m_document->Engine() == nullptr || !m_document->IsRunning() ||
        m_trucks == nullptr)
        return 0;
    return FillResourcesData();
}

int CDlgInfo::FillResourcesData()
{
    // The scope guard lowers the flag on every way out, including the early returns below, so
    // IsFilling cannot stay true after a failed refill.
    m_filling = true;
    const CScopeExit filled([this] { m_filling = false; });
    // Pairs added since the list was made (an append of resources) get their lorry images too.
    if (m_images.size() != static_cast<std::size_t>(2 * Resources().pairs.GetSize() + 1))
        ResetImageList();
    TRV_TRACE(2, "CDlgInfo::FillResourcesData", "GetSelectedResource");
    std::vector<int> selected;
    // The selection must be read before ApplyInfoRows rewrites the trucks list. An
    // outside-the-plan row is not in `selected`, so it survives the refill as `focused`.
    const int focused = GetSelectedResources(selected);
    TRV_TRACE(2, "CDlgInfo::FillResourcesData", "ultimo_camion=%d, cuantos seleccionados=%d",
              focused, static_cast<int>(selected.size()));

    // The document holds the colours of [Colors]; the legend's Apply changes both.
    const TStateColors& colors = m_document->UserColors();
    info_rows::TTrucksInput& input = m_trucksInput;
    info_plan::TrucksSettings(m_trucksColumns, input);
    // The published plan, whose fictitious pairs' trips already come by their start.
    const TPlanSnapshotPtr snapshot = m_document->CurrentPlanSnapshot();
    if (snapshot == nullptr)
        return 0;
    {
        // The timers are paused just for the read. The guard resumes them when the block ends,
        // also when ReadPairs fails, and the list is rewritten after that.
        m_document->PauseAllTimers(true);
        const CScopeExit resumed([this] { m_document->PauseAllTimers(false); });
        if (!info_plan::ReadPairs(*snapshot, colors, input))
            return 0;
    }
    ApplyInfoRows(*m_trucks, info_rows::BuildTrucksRows(input));
    m_showsData = true;

    // An order search goes before a stop search, and either one replaces the planner's own
    // selection. Both flags are left as they are here, because the steps below still depend on
    // them.
    if (m_searchOrder) {
        SearchOrderAndTruck();
    } else if (m_searchStop) {
        m_trucks->SelectOnlyRow(-1);
        SelectResources(m_lorryToFind, {});
        // The stop number counts within its trip, so the trip's first stop row is added: stop 2 of
        // a trip whose stops begin at row 9 is row 11.
        m_selectedOrdersRow = m_stopToFind + FirstStopRow(*snapshot, m_lorryToFind, m_tripToFind);
    } else {
        // The list keeps the planner's scroll position: a refill does not move it.
        SelectResources(focused, m_keepSingleSelection ? std::vector<int>{} : selected, false);
    }
    // The orders list must be filled before SelectOrdersRow, which checks the wanted row against
    // the number of rows now in the list.
    FillOrdersOfSelection();
    if (m_searchOrder || m_searchStop)
        SelectOrdersRow(m_selectedOrdersRow);
    // The request holds for one completed refill; an early return above leaves it set for the
    // next.
    m_keepSingleSelection = false;

    // The trip the planner is on goes to the trip information window.
    const int orderRow = m_orders->GetFirstSelectedRow();
    if (m_tripInformation != nullptr && m_currentLorry >= 0 && orderRow >= 0 &&
        orderRow < static_cast<int>(m_ordersRows.tripPositions.size()))
        m_tripInformation->ShowTrip(m_currentLorry, m_ordersRows.tripPositions[orderRow]);
    TRV_TRACE(2, "CDlgInfo::FillResourcesData", "FIN Fill resources data");
    return 1;
}

void CDlgInfo::FillOrdersOfSelection()
{
    if (m_orders == nullptr || m_trucks == nullptr)
        return;
    // Lowered while the list and its parallel rows are being replaced, so that OrdersListReady
    // tells callers when the two agree again.
    m_ordersReady = false;
    std::vector<int> rows;
    for (int row = 0; row < m_trucks->GetItemCount(); ++row)
        if (m_trucks->IsRowSelected(row))
            rows.push_back(row);
    // Only a single selected row fills the orders list; with none or several, `filled` stays empty
    // and the list is emptied.
    const int pairs = PairCount();
    info_rows::TOrdersRows filled;
    if (rows.size() == 1 && m_document != nullptr && m_document->Engine() != nullptr) {
        m_document->PauseAllTimers(true);
        const CScopeExit resumed([this] { m_document->PauseAllTimers(false); });
        // With 5 pairs, 0 to 4 are pairs, 6 is the deactivated orders, 7 the not scheduled and 8
        // the not located ones. The value 5 matches no branch and gives an empty list.
        // SearchOrderAndTruck relies on the same numbering.
        const int data = m_trucks->GetRowData(rows.front());
        if (data >= 0 && data < pairs)
            filled = FillCorrectTruck(data);
        else if (data == pairs + 1)
            filled = FillOrdersList(info_plan::TOutsideList::deactivated, "ViewDeactive");
        else if (data == pairs + 2)
            filled = FillOrdersList(info_plan::TOutsideList::notScheduled, "NotScheduled");
        else if (data == pairs + 3)
            filled = FillOrdersList(info_plan::TOutsideList::notLocated, "NotLocated");
    }
    // The rows shown until now become the storage the next refill writes over.
    std::swap(m_ordersRows, filled);
    m_spareOrdersRows = std::move(filled);
    ApplyInfoRows(*m_orders, m_ordersRows.snapshot);
    // Unless a search chose one, the list ends with no selection.
    if (!m_searchOrder && !m_searchStop)
        m_orders->clearSelection();
    // This follows the first selected row, even when several are selected and the orders list is
    // therefore empty.
    const int first = m_trucks->GetFirstSelectedRow();
    const int data = first >= 0 ? m_trucks->GetRowData(first) : -1;
    m_currentLorry = data >= 0 && data < pairs ? data : -1;
    // Raised before the signal, so its receivers find the rows, the current pair and the flag
    // already up to date.
    m_ordersReady = true;
    Q_EMIT OrdersListFilled();
}

info_rows::TOrdersRows CDlgInfo::FillCorrectTruck(int pair)
{
    const TStateColors& colors = m_document->UserColors();
    info_rows::TOrdersInput& input = m_ordersInput;
    const TPlanSnapshotPtr snapshot = m_document->CurrentPlanSnapshot();
    if (snapshot == nullptr)
        return {};
    TRV_TRACE(2, "CDlgInfo::FillCorrectTruck", "Entrando FillCorrectTruck");
    info_plan::ReadTrips(*snapshot, pair, m_ordersColumns, colors, input);
    if (input.trips.empty()) {
        TRV_TRACE(2, "CDlgInfo::FillCorrectTruck", "Saliendo Trips 0");
        return {};
    }
    // The spare holds the rows shown before the current ones, so it can be written over while the
    // list still stands for m_ordersRows.
    info_rows::TOrdersRows rows = std::move(m_spareOrdersRows);
    info_rows::BuildTripRows(input, rows);
    if (m_printing)
        ExportRoute(pair, rows);
    TRV_TRACE(2, "CDlgInfo::FillCorrectTruck", "Saliendo FillCorrectTruck");
    return rows;
}

info_rows::TOrdersRows CDlgInfo::FillOrdersList(info_plan::TOutsideList list, const char* titleKey)
{
    const TPlanSnapshotPtr snapshot = m_document->CurrentPlanSnapshot();
    if (snapshot == nullptr)
        return {};
    return info_rows::BuildOutsideRows(
        info_plan::ReadOutsideOrders(info_plan::OutsideOrders(*snapshot, list), m_ordersColumns),
        Translate(titleKey));
}

void CDlgInfo::ExportRoute(int pair, const info_rows::TOrdersRows& rows)
{
    // Runs on each fill of a pair with trips while m_printing is set. The pair indexes the
    // resources directly; FillOrdersOfSelection has already checked its range.
    const std::string path =
        ExportFolder() + info_rows::RouteExportFileName(Resources().pairs[pair]->GetTrailerPlate());
    if (!info_rows::WriteRouteExport(path, rows.snapshot.rows)) {
        trv::GetUserPrompt().ShowMessage("ErrorExportingExcel", Translate("ErrorExportingExcel"),
                                         trv::MessageKind::Error);
        // Printing is switched off after a failure, or each later refill would try again and show
        // the same message.
        m_printing = false;
        return;
    }
    OpenWithAssociatedProgram(path);
}

// ---- Selection --------------------------------------------------------------------------------

int CDlgInfo::GetSelectedResources(std::vector<int>& selected) const
{
    selected.clear();
    if (m_trucks == nullptr)
        return -1;
    const int pairs = PairCount();
    for (int row = 0; row < m_trucks->GetItemCount(); ++row)
        if (m_trucks->IsRowSelected(row)) {
            const int data = m_trucks->GetRowData(row);
            if (data >= 0 && data < pairs)
                selected.push_back(data);
        }
    // The result is the row's stored number, which need not be a pair. With 5 pairs and just the
    // not scheduled row selected, `selected` is empty and 7 is returned.
    const int first = m_trucks->GetFirstSelectedRow();
    return first >= 0 ? m_trucks->GetRowData(first) : -1;
}

void CDlgInfo::SelectResources(int focused, const std::vector<int>& selected, bool show)
{
    if (m_trucks == nullptr)
        return;
    m_trucks->clearSelection();
    int focusedRow = -1;
    for (int row = 0; row < m_trucks->GetItemCount(); ++row) {
        // Rows are matched by their stored number and not by position, because sorting moves them.
        // A number no longer in the list simply selects nothing.
        const int data = m_trucks->GetRowData(row);
        if (data == focused)
            focusedRow = row;
        else if (std::find(selected.begin(), selected.end(), data) != selected.end())
            m_trucks->SelectRow(row);
    }
    if (focusedRow >= 0 && show)
        m_trucks->SelectAndShowRow(focusedRow);
    else if (focusedRow >= 0)
        m_trucks->SelectRow(focusedRow);
}

void CDlgInfo::SelectOrdersRow(int row)
{
    // A row of -1, meaning that the search found none, or one past the end leaves the selection as
    // it is.
    if (row < 0 || row >= m_orders->GetItemCount())
        return;
    m_orders->clearSelection();
    m_orders->SelectAndShowRow(row);
}

void CDlgInfo::SearchOrderAndTruck()
{
    const int order = m_orderToFind;
    const TPlanSnapshotPtr snapshot = m_document->CurrentPlanSnapshot();
    if (snapshot == nullptr)
        return;
    // The result is used as a pair number, which SelectResources looks for among the numbers
    // stored with the rows.
    if (const int row = OrderPairRow(*snapshot, order); row >= 0) {
        SelectResources(row, {});
        // Reset first, so that an order missing from the listed rows does not leave the row of an
        // earlier search selected.
        m_selectedOrdersRow = -1;
        // The order's row is known once the pair's trips are listed.
        FillOrdersOfSelection();
        // This vector has one entry per row of the orders list, so the position found is the row
        // to select.
        const std::vector<int>& orders = m_ordersRows.orders;
        const auto found = std::find(orders.begin(), orders.end(), order);
        if (found != orders.end())
            m_selectedOrdersRow = static_cast<int>(found - orders.begin());
        return;
    }
    const int pairs = PairCount();
    // The sequence must follow the numbers of the trucks rows, as the index is added to the pair
    // count plus 1: with 5 pairs, notLocated at index 2 gives 5 + 1 + 2 = 8.
    const info_plan::TOutsideList lists[] = {info_plan::TOutsideList::deactivated,
                                             info_plan::TOutsideList::notScheduled,
                                             info_plan::TOutsideList::notLocated};
    for (int list = 0; list < 3; ++list) {
        const std::vector<int> orders = info_plan::OutsideOrders(*snapshot, lists[list]);
        const auto found = std::find(orders.begin(), orders.end(), order);
        if (found == orders.end())
            continue;
        for (int r = 0; r < m_trucks->GetItemCount(); ++r)
            if (m_trucks->GetRowData(r) == pairs + 1 + list) {
                m_trucks->SelectOnlyRow(r);
                m_trucks->SelectAndShowRow(r);
            }
        // FillOrdersList builds its rows from the same OutsideOrders call, so the order's position
        // here serves as its row there.
        m_selectedOrdersRow = static_cast<int>(found - orders.begin());
        return;
    }
}

// ---- Layout -----------------------------------------------------------------------------------

void CDlgInfo::OnSize(int width, int height)
{
    // A resize that comes before OnInitDialog has found the lists and made the splitter is
    // ignored.
    if (m_trucks == nullptr || m_orders == nullptr || m_splitter == nullptr)
        return;
    const CGeneralDlg& reference = Reference();
    // All three controls follow the height, but only the orders list takes up extra width; the
    // trucks list changes its width through the splitter.
    StretchToBottom(m_trucks, height, reference);
    StretchToBottom(m_orders, height, reference);
    StretchToBottom(m_splitter, height, reference);
    StretchToRight(m_orders, width, reference);
}

void CDlgInfo::OnSplitterNotify(int id, int code, int delta)
{
    if (id != kSplitterId || code != CSplitterControl::kMovedCode)
        return;
    // The opposite signs keep the total width constant: a delta of 20 widens the trucks list by 20
    // and narrows the orders list by 20.
    CSplitterControl::ChangeWidth(m_trucks, delta, 1);
    CSplitterControl::ChangeWidth(m_orders, -delta, 2);
    update();
}

void BuildInfoForm(QDialog& dialog)
{
    dialog.setWindowTitle("INFO");
    dialog.resize(590, 559);
    // The three widths, 290, 5 and 295, fill the dialog's 590 without a gap. The label in the
    // middle only marks the place where OnInitDialog puts the real splitter.
    Placed(dialog, CDlgInfo::kTrucksListId, QRect(0, 0, 290, 559), new CGeneralListCtrl);
    Placed(dialog, CDlgInfo::kSplitterId, QRect(290, 0, 5, 559), new QLabel);
    Placed(dialog, CDlgInfo::kOrdersListId, QRect(295, 0, 295, 559), new CGeneralListCtrl);
    auto* cancel = new QPushButton("ButtonCancel");
    cancel->hide();
    Placed(dialog, IDCANCEL, QRect(0, 0, 0, 0), cancel);
}
