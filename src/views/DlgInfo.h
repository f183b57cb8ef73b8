#pragma once

#include "controls/GeneralDlg.h"
#include "document/PlanMenus.h"
#include "document/PlanSelection.h"
#include "document/PlanSnapshot.h"
#include "views/InfoPlanRead.h"
#include "views/InfoRows.h"

#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGeneralListCtrl;
class CSplitterControl;
class EntityEditors;
class QItemSelection;
class CTrevantorDoc;
class QDialog;
class QDropEvent;
class QEvent;
class QMimeData;

// Where the panel shows the trip the planner is on; the trip information window implements it.
class TripInformationView
{
  public:
    virtual ~TripInformationView() = default;
    virtual void ShowTrip(int pair, int trip) = 0;
};

// The info panel: the plan of the running search as two lists beside a splitter bar. The
// trucks list holds one row per pair, grouped with totals, then the three lists of orders
// outside the plan; the orders list holds the trips and stops of the selected pair, or the
// orders of the selected outside-the-plan row. Every fill reads the incumbent under the engine's
// readers' lock into plain rows and writes them over the lists after releasing it, so the
// planner's sort, selection and scroll position survive the refresh every few seconds.
class CDlgInfo : public CGeneralDlg, public PlanMenus, public PlanSelection
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 157;
    static constexpr int kTrucksListId = 1088;
    static constexpr int kOrdersListId = 1089;
    static constexpr int kSplitterId = 1964;
    static constexpr int kSplitterMinimum = 50;
    static constexpr int kSplitterMaximum = 1200;
    // Images of the pairs: the plain lorry, and the lorry of trips mixing order kinds.
    static constexpr int kLorryBitmap = 671;
    static constexpr int kMixedLorryBitmap = 675;

    explicit CDlgInfo(CTrevantorDoc* document, QWidget* parent = nullptr);
    ~CDlgInfo() override;

    CGeneralListCtrl* TrucksList() const { return m_trucks; }
    CGeneralListCtrl* OrdersList() const { return m_orders; }
    const std::vector<QPixmap>& Images() const { return m_images; }
    // The images made again from the pairs' colours (at initialisation).
    void ResetImageList();

    // Refills both lists from the incumbent; 0 (lists unchanged) without an engine or while
    // the search is not running. `caller` is traced.
    int FillData(const char* caller);
    int FillResourcesData();
    // The orders list for the trucks list's selection.
    void FillOrdersOfSelection();
    // Both lists' columns again from the catalogue.
    void RebuildColumns();
    // Both lists' columns and widths back into the catalogue's layouts.
    void SaveColumnSettings();
    // Empties both lists.
    void ClearLists();
    // Whether a fill has shown a plan.
    bool ShowsData() const override { return m_showsData; }
    // While set, the orders list of a pair is written to the route export as it is filled.
    void SetPrinting(bool printing) { m_printing = printing; }
    void SetTripInformation(TripInformationView* view) { m_tripInformation = view; }

    // ---- Selection -------------------------------------------------------------------------
    // The focused pair (negative: none) and every selected pair.
    int GetSelectedResources(std::vector<int>& selected) const override;
    // Selects the pairs' rows; `focused` is scrolled into view when `show` is set.
    void SelectResources(int focused, const std::vector<int>& selected, bool show = true);
    // The pair the orders list shows, -1 for none or an outside-the-plan list.
    int CurrentLorry() const { return m_currentLorry; }
    bool OrdersListReady() const { return m_ordersReady; }
    bool IsFilling() const { return m_filling; }
    // Per orders-list row: the order, the trip's position and the row's kind.
    const info_rows::TOrdersRows& OrdersRows() const { return m_ordersRows; }

    // Searches set by the search dialog and the map view just before FillData.
    bool m_searchOrder = false;
    int m_orderToFind = -1;
    bool m_keepSingleSelection = false;
    bool m_searchStop = false;
    int m_lorryToFind = -1;
    int m_tripToFind = -1;
    int m_stopToFind = -1;

    void OnOK() override {}
    void OnCancel() override {}

    // ---- Commands of the selection (InfoPanelCommands.cpp) -----------------------------------
    // The panel changes no data: its menus post commands that the document runs later, reading
    // the selection back through the queries below.
    void SetEntityEditors(EntityEditors* editors) { m_editors = editors; }
    // The order an orders-list row carries (-1: the first selected row); -1 for none.
    int GetOrderOfRow(int row) const;
    // The pair of the one selected trucks row, -1 otherwise; `trip` the trip position of the
    // first selected orders row (-1: none). True on a warehouse row of a trip.
    bool GetFocusedOrderRow(int& trip, int& pair) const override;
    // The order of the one selected orders row, -1 otherwise; `selected` the order of every
    // selected row that carries one.
    int GetSelectedOrders(std::vector<int>& selected) const override;
    // The order of the nearest row above the selected one in its trip that carries one.
    int GetPreviousToSelectedOrder() const override;
    // None of the selected orders is served or loaded in reality.
    bool SelectedOrdersAreMovable() const override;
    int GetFocusedTrip() const;
    // The real orders of the last orders menu opened over several rows; empty otherwise.
    const std::vector<int>& MultipleSelection() const { return m_selectedOrders; }
    TMenu LoadTrucksPopupMenu(int pair) override;
    TMenu LoadOrdersPopupMenu() override;
    void ArrangeOrdersPopupMenu(TMenu& menu, bool warehouseRow, int order, int trip,
                                int pair) override;
    // What the lists' clicks do, reached through the lists' signals.
    void OnRclickTrucksInfo(const QPoint& globalPosition);
    void OnRclickOrdersInfo(const QPoint& globalPosition);
    void OnHeaderRclick(bool trucksList, const QPoint& globalPosition);
    void OnDblclkTrucksInfo();
    void OnDblclkOrdersInfo(int column);
    void OnItemchangedTrucksInfo(const QItemSelection& selected);
    void OnItemchangedOrdersInfo();

  private:
    void ConnectSelectionCommands();
    void ActivateRibbonCategory(const char* key);
    // In the map's one-lorry and one-trip modes the next drawing fits the new selection.
    void FitMapToSelection();
    // Marks the place of the selected orders row's order and centres the map on it; without an
    // order the mark goes.
    void MarkOrderOnMap(int order);
    // Shows the menu at the point until it closes; the command chosen, 0 for none.
    int TrackPopupMenu(const TMenu& menu, const QPoint& globalPosition);
    // After an editor closed: the plan shown again at once.
    void RefreshAfterEdit();

    EntityEditors* m_editors = nullptr;
    std::vector<int> m_selectedOrders;

  Q_SIGNALS:
    // After each refill of the orders list.
    void OrdersListFilled();

  protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

  private Q_SLOTS:
    void OnSplitterNotify(int id, int code, int delta);

  private:
    void BuildListColumns(int dialog, CGeneralListCtrl& list, std::vector<std::string>& keys,
                          std::vector<std::string>& savedWidths);
    void StoreListColumns(int dialog, CGeneralListCtrl& list,
                          const std::vector<std::string>& savedWidths);
    void SearchOrderAndTruck();
    // The rows of one pair's trips, read from the published plan.
    info_rows::TOrdersRows FillCorrectTruck(int pair);
    info_rows::TOrdersRows FillOrdersList(info_plan::TOutsideList list, const char* titleKey);
    void ExportRoute(int pair, const info_rows::TOrdersRows& rows);
    void SelectOrdersRow(int row);
    int PairCount() const;
    // The document's published plan; null without a run.
    TPlanSnapshotPtr PublishedPlan() const;

    CTrevantorDoc* m_document;
    CGeneralListCtrl* m_trucks = nullptr;
    CGeneralListCtrl* m_orders = nullptr;
    CSplitterControl* m_splitter = nullptr;
    std::vector<QPixmap> m_images;
    std::vector<info_plan::TInfoColumn> m_trucksColumns;
    std::vector<info_plan::TInfoColumn> m_ordersColumns;
    std::vector<std::string> m_trucksKeys;
    std::vector<std::string> m_ordersKeys;
    std::vector<std::string> m_trucksSavedWidths;
    std::vector<std::string> m_ordersSavedWidths;
    info_rows::TOrdersRows m_ordersRows;
    // What the last refill read, written over by the next so its texts keep their storage.
    info_rows::TTrucksInput m_trucksInput;
    info_rows::TOrdersInput m_ordersInput;
    info_rows::TOrdersRows m_spareOrdersRows;
    TripInformationView* m_tripInformation = nullptr;
    int m_currentLorry = -1;
    int m_selectedOrdersRow = -1;
    bool m_ordersReady = false;
    bool m_filling = false;
    bool m_printing = false;
    bool m_showsData = false;

    // ---- Drag and drop (InfoDragDrop.cpp) ------------------------------------------------------
    // An order of the orders list is dragged onto another place of the list or onto a pair of
    // the trucks list; either drop fixes it there in the orders and brings the search up to date.
  public:
    // The clock of the drag start and of the drop's 200 ms check, in 100 ns ticks.
    using TDragClock = std::function<std::int64_t()>;
    void SetDragClock(TDragClock clock) { m_dragClock = std::move(clock); }
    std::int64_t DragStartTicks() const { return m_dragStartTicks; }
    // What dragging the orders list's first selected row carries, with the drag's start time
    // taken: the order, the pair the trucks list designates and the trip serving the order; none
    // when there is no such pair or the row carries no order the pair serves.
    std::unique_ptr<QMimeData> BeginOrderDrag();

  private:
    friend class CInfoDragDropFilter;
    void InstallDragDrop();
    // The filtered events of the trucks list's or the orders list's viewport; true when handled.
    bool DragDropEvent(bool onTrucks, QEvent* event);
    void StartOrderDrag();
    void DragOverTrucks(QDropEvent& event);
    void DragOverOrders(QDropEvent& event);
    void DropOnTrucks(QDropEvent& event);
    void DropOnOrders(QDropEvent& event);
    // The published plan's stop a drop on the orders list at `at` aims at, counted over all the
    // pair's trips; -1 for none.
    int DropStop(int pair, QPoint at) const;

    TDragClock m_dragClock;
    std::int64_t m_dragStartTicks = 0;
    QPoint m_dragPressPosition;
    bool m_dragPressed = false;
    // The trucks list's row under the drag: the orders list is refilled and the dragged order's
    // rejections read only when it changes.
    int m_dragHoverRow = -1;
    bool m_dragHoverPayload = false;
    std::uint32_t m_dragHoverMask = 0;
};

// The form of template 157: the two lists and the splitter's placeholder between them.
void BuildInfoForm(QDialog& dialog);
