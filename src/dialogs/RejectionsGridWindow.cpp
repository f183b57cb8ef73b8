/*
 * Shows orders as rows and lorry-driver pairs as columns, and edits the user rejections in a
 * working copy. UpdateGrid sizes the grid, maps its columns to pairs and reloads the copy; the
 * reasons in the data cells are not stored but asked for through the callbacks given to the grid
 * in the constructor. Edits stay in the copy until Save writes the differing bits to the model and
 * updates a running engine. CRejectionsGridDialog owns the window for the document, and its other
 * calls do nothing until Create has made it.
 */
#include "dialogs/RejectionsGridWindow.h"

#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "document/DocumentViews.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "params/Parameters.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr std::uint32_t kRejectionsCellFormat = kGridFormatCentre | kGridFormatWordBreak;
// WriteHeaders sets these limits on the header column and header row before it sizes them to their
// contents.
constexpr int kOrderHeaderMinWidth = 50;
constexpr int kOrderHeaderMaxWidth = 400;
constexpr int kPairHeaderMinHeight = 15;
constexpr int kPairHeaderMaxHeight = 150;
// The buttons OnSize keeps at the bottom right; a button added to the form needs its id here to
// move with the window.
constexpr int kRejectionsButtonIds[] = {CRejectionsGridWindow::kSetId,
                                        CRejectionsGridWindow::kClearId,
                                        CRejectionsGridWindow::kApplyId, IDOK, IDCANCEL};

CRejections& RejectionModel()
{
    return ModelContext().rejectionModel;
}

// The wait cursor while the grid's work lasts.
class CRejectionsWaitCursor
{
  public:
    // Qt stacks override cursors, so each one set needs its own restore. The destructor does that
    // on every way out of the scope.
    CRejectionsWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CRejectionsWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time, so copying is ruled out.
    CRejectionsWaitCursor(const CRejectionsWaitCursor&) = delete;
    CRejectionsWaitCursor& operator=(const CRejectionsWaitCursor&) = delete;
};

} // namespace

CRejectionsGridWindow::CRejectionsGridWindow(CTrevantorDoc* document, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_document(document)
{
    // Grid row 0 holds the headers, so order 0 is in row 1. The header row itself gives order -1,
    // for which ShownMask returns 0.
    m_grid.SetSources([this](int row, int col) { return ShownMask(row - 1, PairOfColumn(col)); },
                      [this](int row, int col) { return Tooltip(row, col); },
                      [this] { ToggleSelection(); });
}

bool CRejectionsGridWindow::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    SetMinTrackSize(QSize(550, 175));
    SetSizeLimitsOn(true);
    UpdateGrid();
    return true;
}

void CRejectionsGridWindow::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    ExchangeGridControl(exchange, *this, m_grid, kGridId);
}

bool CRejectionsGridWindow::OnCommand(int id)
{
    switch (id) {
    case kSetId:
        ChangeSelection(true);
        return true;
    case kClearId:
        ChangeSelection(false);
        return true;
    case kApplyId:
        Save();
        // Save has made the copy equal to the model again, so this disables Apply.
        UpdateControls();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CRejectionsGridWindow::UpdateControls()
{
    // The state comes from comparing the tables, not from a flag: rejecting a cell and then
    // clearing it again disables Apply.
    if (QWidget* apply = GetDlgItem(kApplyId))
        apply->setEnabled(UserRejectionsChanged());
}

void CRejectionsGridWindow::OnSize(int width, int height)
{
    // The grid member is created without a parent, so a resize before it is placed in the dialog
    // has nothing to arrange.
    if (m_grid.parentWidget() == nullptr)
        return;
    const CGeneralDlg& reference = Reference();
    StretchToRight(&m_grid, width, reference);
    StretchToBottom(&m_grid, height, reference);
    for (int id : kRejectionsButtonIds) {
        AnchorRight(GetDlgItem(id), width, reference);
        AnchorBottom(GetDlgItem(id), height, reference);
    }
}

// ---- Contents ----------------------------------------------------------------------------------

bool CRejectionsGridWindow::EngineRuns() const
{
    // An engine held by the document is what counts as a running search; without a document there
    // is none.
    return m_document != nullptr && m_document->Engine() != nullptr;
}

int CRejectionsGridWindow::PairOfColumn(int col) const
{
    // With one fixed column and pairs 0 and 2 shown, column 2 gives index 1 and so pair 2. Column
    // 0 gives index -1 and so no pair.
    const int index = col - m_grid.GetFixedColumnCount();
    return index >= 0 && index < static_cast<int>(m_columnPairs.size())
               ? m_columnPairs[static_cast<std::size_t>(index)]
               : -1;
}

bool CRejectionsGridWindow::IsUserRejectedInCopy(int order, int pair) const
{
    // The table has orders as columns and pairs as rows. An index outside it counts as not
    // rejected, which covers the -1 of header cells as well as orders or pairs newer than the
    // table.
    return order >= 0 && pair >= 0 && order < m_working.GetColumns() &&
           pair < m_working.GetRows() && m_working.GetBit(order, pair) != 0;
}

void CRejectionsGridWindow::SetInCopy(int order, int pair, bool set)
{
    // Pairs and orders the model's tables were not built for cannot be rejected yet.
    if (order < 0 || pair < 0 || order >= m_working.GetColumns() || pair >= m_working.GetRows())
        return;
    if (set)
        m_working.SetBit(order, pair);
    else
        m_working.ClearBit(order, pair);
}

std::uint32_t CRejectionsGridWindow::ShownMask(int order, int pair) const
{
    if (order < 0 || pair < 0)
        return 0;
    // Nothing is located before a search runs: those reasons would mark every cell.
    std::uint32_t mask = RejectionModel().GetRejectionMask(order, pair, true, EngineRuns());
    // The bit comes from the copy, so a rejection set here shows before it is saved.
    if (IsUserRejectedInCopy(order, pair))
        mask |= REJECT_USER;
    return mask;
}

void CRejectionsGridWindow::UpdateGrid()
{
    const COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    const bool hideDeactivated = UserParameters().HideDeactivated != 0;
    // The list of shown pairs must be complete before the grid is sized and the headers written,
    // as both rely on it. With pair 1 deactivated and hidden, pairs 0, 1, 2 become the list 0, 2.
    m_columnPairs.clear();
    for (int row = 0; row < pairs.GetSize(); ++row)
        if (!hideDeactivated || pairs[row]->deactivated == 0)
            m_columnPairs.push_back(row);
    // Reloading drops unsaved edits, so a caller that wants to keep them has to save first.
    m_working = RejectionModel().GetUserRejections();

    m_grid.SetSystemColours();
    m_grid.UseSystemMessageFont();
    m_grid.SetImageList({});
    m_grid.SetEditable(false);
    m_grid.SetDoubleClickHook(true);
    m_grid.SetSortOnClick(false);
    // The extra row and column are for headers: 20 orders need 21 rows. If the grid refuses either
    // size, the headers and marks are skipped.
    if (!m_grid.SetRowCount(orders.GetSize() + 1) ||
        !m_grid.SetColumnCount(static_cast<int>(m_columnPairs.size()) + 1))
        return;
    // The fixed counts must be set before WriteHeaders, because PairOfColumn subtracts the fixed
    // columns to find the pair.
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(1);
    WriteHeaders();
    MarkRejectedHeaders();
    UpdateControls();
}

void CRejectionsGridWindow::WriteHeaders()
{
    const COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    m_grid.SetItemText(0, 0, Translate("Services") + " \\ " + Translate("Resources"));
    for (int col = 1; col < m_grid.GetColumnCount(); ++col) {
        // No check for -1 is needed: the grid has one column more than there are shown pairs, so
        // each column from 1 on has its pair.
        const CLorryDriver& pair = *pairs[PairOfColumn(col)];
        m_grid.SetItemText(0, col, pair.GetTrailerCode());
        // Image 1 stands for a pair without a truck code, image 0 for one that has it.
        m_grid.SetItemImage(0, col, pair.GetTruckCode().empty() ? 1 : 0);
        m_grid.SetItemFormat(0, col, kRejectionsCellFormat);
    }
    for (int row = 1; row < m_grid.GetRowCount(); ++row) {
        const COrder& order = *orders[row - 1];
        const std::string& name = order.customer.location.name;
        // The header is the code alone, or the code with the location name, as in "A17 (North
        // Depot)".
        std::string text = order.Text(ORDER_CODE);
        if (!name.empty())
            text += " (" + name + ")";
        m_grid.SetItemText(row, 0, text);
        m_grid.SetItemFormat(row, 0, kRejectionsCellFormat);
    }

    // The limits go in before the automatic sizing that has to respect them.
    m_grid.SetColumnMinWidth(0, kOrderHeaderMinWidth);
    m_grid.SetColumnMaxWidth(0, kOrderHeaderMaxWidth);
    m_grid.SetRowMinHeight(0, kPairHeaderMinHeight);
    m_grid.SetRowMaxHeight(0, kPairHeaderMaxHeight);
    m_grid.AutoSizeColumn(0);
    m_grid.AutoSizeRow(0);
    // Data cells are measured by the widest text they can show, not one by one.
    const QFontMetrics metrics(m_grid.font());
    int widest = 0;
    for (const char* key : {"User", "System", "SystemAndUser"})
        widest =
            std::max(widest, metrics.horizontalAdvance(QString::fromStdString(Translate(key))));
    // The margin counts on both sides: a text 80 wide with a margin of 3 needs 86.
    widest += 2 * m_grid.GetMargin();
    // A column is never narrower than its own header: with 86 for the data and 110 for the header
    // it becomes 110.
    for (int col = 1; col < m_grid.GetColumnCount(); ++col)
        m_grid.SetColumnWidth(col, std::max(widest, m_grid.MeasureCell(0, col).cx));
    const int height = std::max(m_grid.GetDefaultRowHeight(), metrics.height());
    // Rows follow the same rule, so an order header that wraps over several lines gets the height
    // it needs.
    for (int row = 1; row < m_grid.GetRowCount(); ++row)
        m_grid.SetRowHeight(row, std::max(height, m_grid.MeasureCell(row, 0).cy));
    for (int row = 1; row < m_grid.GetRowCount(); ++row)
        for (int col = 1; col < m_grid.GetColumnCount(); ++col)
            m_grid.SetItemFormat(row, col, kRejectionsCellFormat);
    m_grid.ResetScrollBars();
    m_grid.viewport()->update();
}

void CRejectionsGridWindow::MarkRejectedHeaders()
{
    // One pass over every cell gives both marks; the not-located reasons never count.
    const int orderCount = m_grid.GetRowCount() - 1;
    // This relies on the sizes UpdateGrid has just set: one column more than the shown pairs, so
    // the count is never negative and each index fits m_columnPairs.
    const int pairCount = m_grid.GetColumnCount() - 1;
    std::vector<char> pairAccepts(static_cast<std::size_t>(pairCount), 0);
    CRejections& model = RejectionModel();
    for (int order = 0; order < orderCount; ++order) {
        // An order is marked when no shown pair accepts it. Hidden pairs do not count, and with no
        // pairs shown every order is marked.
        bool accepted = false;
        for (int index = 0; index < pairCount; ++index) {
            const int pair = m_columnPairs[static_cast<std::size_t>(index)];
            std::uint32_t mask = model.GetRejectionMask(order, pair, true, false);
            if (IsUserRejectedInCopy(order, pair))
                mask |= REJECT_USER;
            // An empty mask means no reason against the pairing, and one such cell clears both its
            // row and its column of the mark.
            if (mask == 0) {
                accepted = true;
                pairAccepts[static_cast<std::size_t>(index)] = 1;
            }
        }
        // The default colour is written as well, so that a mark from an earlier fill goes away.
        m_grid.SetItemBkColour(order + 1, 0, accepted ? kGridDefaultColour : kSystemRejectedColour);
    }
    for (int index = 0; index < pairCount; ++index)
        m_grid.SetItemBkColour(0, index + 1,
                               pairAccepts[static_cast<std::size_t>(index)]
                                   ? kGridDefaultColour
                                   : kSystemRejectedColour);
}

std::string CRejectionsGridWindow::Tooltip(int row, int col) const
{
    if (row == 0 && col >= 1) {
        const int pair = PairOfColumn(col);
        return pair < 0 ? "" : Translate("Driver: ") + Resources().pairs[pair]->GetDriverName();
    }
    if (col == 0 && row >= 1) {
        const COrder& order = *ModelContext().orders[row - 1];
        std::string text = Translate("ServiceCode: ") + order.Text(ORDER_CODE);
        const std::string& name = order.customer.location.name;
        if (!name.empty())
            text += " (" + Translate("CustomerName: ") + name + ")";
        return text;
    }
    // The corner cell also gets here, with order -1 and pair -1; its mask is 0 and its tooltip
    // empty.
    const int order = row - 1;
    const int pair = PairOfColumn(col);
    const std::uint32_t mask = ShownMask(order, pair);
    // The mask includes the copy's user bit, so the text also covers a rejection not saved yet.
    return mask == 0 ? "" : RejectionModel().GetRejectionText(mask, order, pair, false);
}

// ---- Editing ------------------------------------------------------------------------------------

void CRejectionsGridWindow::ChangeSelection(bool set)
{
    // The range only bounds the selection, so each cell in it is still tested with IsCellSelected.
    const CCellRange range = m_grid.GetSelectedCellRange();
    if (!range.IsValid())
        return;
    // Starting at 1 leaves out the headers when a whole row or column is selected.
    for (int row = std::max(range.minRow, 1); row <= range.maxRow; ++row)
        for (int col = std::max(range.minCol, 1); col <= range.maxCol; ++col)
            if (m_grid.IsCellSelected(row, col))
                SetInCopy(row - 1, PairOfColumn(col), set);
    // A repaint is enough: the cells ask ShownMask for their contents, which reads the changed
    // copy.
    m_grid.viewport()->update();
    UpdateControls();
}

void CRejectionsGridWindow::ToggleSelection()
{
    const CCellRange range = m_grid.GetSelectedCellRange();
    if (!range.IsValid())
        return;
    // A range that begins in a header gives order or pair -1, which counts as not rejected.
    const bool firstRejected = IsUserRejectedInCopy(range.minRow - 1, PairOfColumn(range.minCol));
    for (int row = std::max(range.minRow, 1); row <= range.maxRow; ++row)
        for (int col = std::max(range.minCol, 1); col <= range.maxCol; ++col)
            if (m_grid.IsCellSelected(row, col) &&
                IsUserRejectedInCopy(row - 1, PairOfColumn(col)) != firstRejected)
                return;
    // Reached only when the selected data cells agree with the first: three rejected cells are all
    // cleared, while two rejected and one not would have returned above.
    ChangeSelection(!firstRejected);
}

bool CRejectionsGridWindow::UserRejectionsChanged() const
{
    return m_working != RejectionModel().GetUserRejections();
}

bool CRejectionsGridWindow::Save()
{
    // With nothing to write, the recalculation and the engine update are skipped too.
    if (!UserRejectionsChanged())
        return false;
    // The lock is held to the end of the method, so it covers the model, the engine update and the
    // reload of the copy.
    const CStepLock step("CDlgGridRejections::Save");
    CRejections& model = RejectionModel();
    const CBoolTable& saved = model.GetUserRejections();
    // Bit by bit, so that the model's list of user rejections keeps in step with its table; a
    // table resized since the grid was filled takes the bits both sizes have.
    const int pairs = std::min(m_working.GetRows(), saved.GetRows());
    // If the copy has 10 orders and the model now has 12, orders 10 and 11 keep the model's bits.
    const int orders = std::min(m_working.GetColumns(), saved.GetColumns());
    for (int pair = 0; pair < pairs; ++pair)
        for (int order = 0; order < orders; ++order)
            if (m_working.GetBit(order, pair) != saved.GetBit(order, pair))
                model.SetUserRejection(order, pair, m_working.GetBit(order, pair) != 0);
    // Called once after all the bits are written, and before the engine is updated, so that the
    // engine gets the finished state.
    model.SetRejections(false, -1, -1, true);
    if (EngineRuns())
        m_document->UpdateEngineData(true, 0, 1);
    // Reading the table back takes over its current size as well as its bits, so
    // UserRejectionsChanged is false afterwards.
    m_working = model.GetUserRejections();
    m_grid.viewport()->update();
    return true;
}

void CRejectionsGridWindow::DiscardChanges()
{
    m_working = RejectionModel().GetUserRejections();
    m_grid.viewport()->update();
    UpdateControls();
}

void CRejectionsGridWindow::FocusPanelSelection()
{
    if (!EngineRuns() || m_document->Views() == nullptr)
        return;
    PlanSelection* selection = m_document->Views()->InfoPanelSelection();
    if (selection == nullptr)
        return;
    const int order = selection->SelectedOrder();
    const int pair = selection->SelectedPair();
    const auto found = std::find(m_columnPairs.begin(), m_columnPairs.end(), pair);
    // With pairs 0 and 2 shown, pair 2 is at index 1 and so in column 2. A hidden pair, or no
    // selected pair, gives -1.
    const int col =
        found == m_columnPairs.end() ? -1 : static_cast<int>(found - m_columnPairs.begin()) + 1;
    // Order 4 is in row 5, provided the grid has that row; an order added since the last fill may
    // not.
    const int row = order >= 0 && order + 1 < m_grid.GetRowCount() ? order + 1 : -1;
    // With both found, the cell is focused and selected. A pair alone selects its column, and an
    // order alone is only scrolled into view, leaving the selection as it was.
    if (row > 0 && col > 0) {
        m_grid.SetFocusCell(row, col);
        m_grid.SetSelectedRange(row, col, row, col);
        m_grid.EnsureVisible(row, col);
    } else if (col > 0) {
        m_grid.SelectColumn(col);
        m_grid.EnsureVisible(1, col);
    } else if (row > 0) {
        m_grid.EnsureVisible(row, 1);
    }
}

// ---- Closing ------------------------------------------------------------------------------------

void CRejectionsGridWindow::CloseWindow()
{
    // The window is hidden, not destroyed; it stays with CRejectionsGridDialog and can be shown
    // again.
    hide();
    if (m_document != nullptr)
        m_document->CloseRejectionsGrid();
}

void CRejectionsGridWindow::OnOK()
{
    {
        // The inner block restores the cursor before CloseWindow runs.
        const CRejectionsWaitCursor wait;
        Save();
    }
    CloseWindow();
}

void CRejectionsGridWindow::OnCancel()
{
    {
        const CRejectionsWaitCursor wait;
        // The window lives on while hidden, so the edits have to be dropped now or they would
        // still be there the next time it is shown.
        DiscardChanges();
    }
    CloseWindow();
}

// ---- The document's grid ------------------------------------------------------------------------

CRejectionsGridDialog::~CRejectionsGridDialog() = default;

void CRejectionsGridDialog::Create()
{
    // A second call keeps the existing window together with any unsaved edits.
    if (m_window != nullptr)
        return;
    // The form must be registered under the template id before the window is built from it.
    RegisterRejectionsGridForm();
    m_window = std::make_unique<CRejectionsGridWindow>(m_document, m_parent);
    m_window->Create(m_parent);
}

bool CRejectionsGridDialog::IsVisible() const
{
    return m_window != nullptr && m_window->isVisible();
}

void CRejectionsGridDialog::Show()
{
    if (m_window == nullptr)
        return;
    m_window->show();
    m_window->raise();
    // Done at each Show, so a window that was hidden moves to what the info panel has selected
    // now.
    m_window->FocusPanelSelection();
}

void CRejectionsGridDialog::UpdateGrid()
{
    if (m_window != nullptr)
        m_window->UpdateGrid();
}

bool CRejectionsGridDialog::UserRejectionsChanged() const
{
    // Without a window there can be no unsaved edits, so the answer is false.
    return m_window != nullptr && m_window->UserRejectionsChanged();
}

void CRejectionsGridDialog::Close(bool save)
{
    if (m_window == nullptr)
        return;
    // Unlike the window's own OK and Cancel, this path hides the window without calling the
    // document's CloseRejectionsGrid.
    const CRejectionsWaitCursor wait;
    if (save)
        m_window->Save();
    else
        m_window->DiscardChanges();
    m_window->hide();
}

void CRejectionsGridDialog::Hide()
{
    // Unlike Close, this neither saves nor drops anything: the edits stay in the copy.
    if (m_window != nullptr)
        m_window->hide();
}

void RegisterRejectionsGridForm()
{
    RegisterDialogForm(CRejectionsGridWindow::kTemplateId, [](QDialog& dialog) {
        using W = CRejectionsGridWindow;
        dialog.setWindowTitle("Rejections");
        // The rectangles below fit this size: the grid and the Cancel button both end at 553,
        // which leaves a margin of 7 on the right.
        dialog.resize(560, 300);
        // A plain widget holds the place; DoDataExchange ties m_grid to the same id.
        Placed(dialog, W::kGridId, QRect(7, 7, 546, 250), new QWidget);
        Placed(dialog, W::kSetId, QRect(7, 266, 120, 25), new QPushButton("ButtonSetRejection"));
        Placed(dialog, W::kClearId, QRect(132, 266, 120, 25),
               new QPushButton("ButtonClearRejection"));
        Placed(dialog, W::kApplyId, QRect(303, 266, 80, 25), new QPushButton("ButtonApply"));
        auto* ok = new QPushButton("ButtonOK");
        // As the default button, OK is what Enter presses in the dialog, which saves and closes.
        ok->setDefault(true);
        Placed(dialog, IDOK, QRect(388, 266, 80, 25), ok);
        Placed(dialog, IDCANCEL, QRect(473, 266, 80, 25), new QPushButton("ButtonCancel"));
    });
}
