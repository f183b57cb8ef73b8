/*
 * Lets the user pick one or several lorry-driver pairs from a list that shows why each would be
 * rejected. CAssignmentChooserDialog::DoModal turns a request into the dialog's public fields,
 * runs it and reads the fields back after OK. In between, OnInitDialog fills the rows using
 * RejectionMaskOf and OnOK turns the selected rows back into pairs. A pair is identified
 * throughout by its index in Resources().pairs, which each row carries as its data.
 */
#include "views/DlgChooseAssign.h"

#include "KLV/Translate.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/Trailer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Null for an index outside the list, so callers may pass -1 for no pair.
const CLorryDriver* PairAt(int pair)
{
    CSmartPtrArray<CLorryDriver>& pairs = Resources().pairs;
    return pair >= 0 && pair < pairs.GetSize() ? pairs[pair] : nullptr;
}

// False as well when the pair does not exist or has no trailer.
bool CarriesRealLoad(int pair)
{
    const CLorryDriver* found = PairAt(pair);
    const CTrailer* trailer = found ? found->GetTrailer() : nullptr;
    return trailer != nullptr && trailer->realLoad != 0;
}

} // namespace

CDlgChooseAssign::CDlgChooseAssign(int singleChoice, int wholeTrip, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_singleChoice(singleChoice), m_wholeTrip(wholeTrip)
{
}

CGeneralListCtrl* CDlgChooseAssign::GetList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

// A set m_order takes precedence over m_orders. Reasons accumulate: if one order gives 0x1 and
// another 0x4, the result is 0x5. With no order to judge the mask is 0, which the list shows as
// not rejected.
std::uint32_t CDlgChooseAssign::RejectionMaskOf(int pair) const
{
    CRejections& rejections = ModelContext().rejectionModel;
    const int orderCount = ModelContext().orders.GetSize();
    std::uint32_t mask = 0;
    auto add = [&](int order) {
        // Order indexes outside the list are skipped rather than passed to the rejection model.
        if (order >= 0 && order < orderCount)
            mask |= rejections.ComputeRejectionMask(order, pair, false, true, true, 0);
    };
    if (m_order >= 0)
        add(m_order);
    else
        for (int order : m_orders)
            add(order);
    return mask;
}

void CDlgChooseAssign::SetItemText(int id, const std::string& text)
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        label->setText(QString::fromStdString(text));
}

void CDlgChooseAssign::ShowRealLoadInfo(int pair, const char* poolKey, bool served)
{
    // Real load takes priority: its text replaces the information line even when `served` is true,
    // and the trip label changes to the caller's key. Without it the label goes back to "Trip".
    if (CarriesRealLoad(pair)) {
        SetItemText(kInfoId, Translate("AssignTripWithRealLoadInfo"));
        SetItemText(kTripLabelId, Translate(poolKey));
        return;
    }
    if (!served)
        SetItemText(kInfoId, std::string());
    SetItemText(kTripLabelId, Translate("Trip"));
}

bool CDlgChooseAssign::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CGeneralListCtrl* list = GetList();
    if (list == nullptr)
        return true;
    if (m_singleChoice)
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->SetColumns({{100, kColumnFormatAndText, kColumnAlignLeft, Translate("ResourceName")},
                      {80, kColumnFormatAndText, kColumnAlignLeft, Translate("TruckCode")},
                      {120, kColumnFormatAndText, kColumnAlignLeft, Translate("DriverName")},
                      {200, kColumnFormatAndText, kColumnAlignLeft, Translate("RejectionReason")}});
    const int tripFields[] = {kTripId, kSubtripId, kTripLabelId, kSubtripLabelId};
    // Choosing rejecting pairs involves no trip, so its fields are disabled as well as hidden.
    if (!m_chooseTripMode) {
        setWindowTitle(QString::fromStdString(Translate("ChooseRejection")));
        for (int id : {kTripId, kSubtripId, kTripLabelId, kSubtripLabelId, kCloseTripId})
            if (QWidget* control = GetDlgItem(id)) {
                control->hide();
                control->setEnabled(false);
            }
    }
    if (m_wholeTrip) {
        if (QWidget* subtrip = GetDlgItem(kSubtripId))
            subtrip->setEnabled(false);
        // Without a single order RejectionMaskOf judges all of m_orders, so this has to happen
        // before the rows are filled.
        m_order = -1;
    } else if (QWidget* box = GetDlgItem(kCloseTripId)) {
        box->setEnabled(false);
    }
    SetItemText(kInfoId, m_servedTrip ? TranslateFormat("AssignTripWithRealTimeServed", m_trip)
                                      : std::string());
    // Comes after the served-trip text is set: passing true keeps that text unless the preselected
    // pair carries real load.
    ShowRealLoadInfo(m_preselected, "RealTimeLoadPoolNumber", true);
    // Only hidden, not disabled: the fields still take part in DoDataExchange with the proposed
    // trip numbers.
    if (m_hideTripFields)
        for (int id : tripFields)
            if (QWidget* control = GetDlgItem(id))
                control->hide();

    const int pairCount = Resources().pairs.GetSize();
    // An index outside the list falls back to the first pair; an empty list is caught before the
    // selection below.
    if (m_preselected < 0 || m_preselected >= pairCount)
        m_preselected = 0;
    list->DeleteAllRows();
    CRejections& rejections = ModelContext().rejectionModel;
    // The reason text is built for one order, so the first stands for the whole group although the
    // mask covers all of them.
    const int textOrder = m_order >= 0 ? m_order : (m_orders.empty() ? -1 : m_orders.front());
    for (int pair = 0; pair < pairCount; ++pair) {
        const CLorryDriver& lorryDriver = *Resources().pairs[pair];
        const std::uint32_t mask = RejectionMaskOf(pair);
        std::string reason;
        ColorRef colour = kDefaultColor;
        // A pair whose only reason is REJECT_ASSIGNED_OTHER is shown like an accepted one, with no
        // reason and the default colour. REJECT_USER is left out of the text and shown by the
        // colour, which it decides even when other reasons are present.
        if ((mask & ~REJECT_ASSIGNED_OTHER) != 0) {
            reason = rejections.GetRejectionText(mask & ~(REJECT_USER | REJECT_ASSIGNED_OTHER),
                                                 textOrder, pair, false);
            colour = (mask & REJECT_USER) ? kUserRejectedColor : kRejectedColor;
        }
        const int row =
            list->AddRowFromArray({lorryDriver.GetTrailerPlate(), lorryDriver.GetTruckPlate(),
                                   lorryDriver.GetDriverName(), reason},
                                  colour, kNoRowBackground);
        // Sorting moves rows, so the pair index has to travel with the row; OnListClicked and OnOK
        // read it back.
        list->SetRowData(row, pair);
    }
    // Uses the pair index as a row number, which holds only while the rows stand in pair order, so
    // it must come before sorting is enabled.
    if (pairCount > 0)
        list->SelectAndShowRow(m_preselected);
    list->EnableSorting(true);
    if (QWidget* box = GetDlgItem(kCloseTripId))
        box->setEnabled(false);

    // textEdited fires for the user's typing only, so filling the field from m_trip does not run
    // OnTripEdited.
    if (auto* trip = qobject_cast<QLineEdit*>(GetDlgItem(kTripId)))
        connect(trip, &QLineEdit::textEdited, this, &CDlgChooseAssign::OnTripEdited);
    connect(list, &QAbstractItemView::clicked, this, &CDlgChooseAssign::OnListClicked);
    connect(list, &CGeneralListCtrl::Notify, this, &CDlgChooseAssign::OnListNotify);
    // Writes the proposed trip and subtrip from the members into the fields.
    UpdateData(false);
    return true;
}

// Serves both directions: UpdateData(false) in OnInitDialog fills the controls, UpdateData(true)
// in OnOK reads them.
void CDlgChooseAssign::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Text(exchange, kTripId, m_trip);
    DDX_Text(exchange, kSubtripId, m_subtrip);
    DDX_Check(exchange, kCloseTripId, m_closeTrip);
}

void CDlgChooseAssign::OnTripEdited()
{
    auto* trip = qobject_cast<QLineEdit*>(GetDlgItem(kTripId));
    auto* subtrip = qobject_cast<QLineEdit*>(GetDlgItem(kSubtripId));
    if (trip == nullptr)
        return;
    // toInt yields 0 for empty or non-numeric text, so " 12 " gives 12 and enables the box, while
    // "abc" gives 0 and disables it.
    m_trip = trip->text().trimmed().toInt();
    if (subtrip != nullptr)
        m_subtrip = subtrip->text().trimmed().toInt();
    if (QWidget* box = GetDlgItem(kCloseTripId))
        box->setEnabled(m_trip != 0);
}

void CDlgChooseAssign::OnListClicked(const QModelIndex& index)
{
    CGeneralListCtrl* list = GetList();
    if (list == nullptr || !index.isValid())
        return;
    // The row's data, not its position: the list may have been re-sorted.
    ShowRealLoadInfo(list->GetRowData(index.row()), "PoolNumber", false);
}

// A double click confirms the window just as the OK button does; other codes are ignored.
void CDlgChooseAssign::OnListNotify(int code, int /*row*/, int /*column*/, const QString& /*text*/)
{
    if (code == CGeneralListCtrl::kDoubleClickCode)
        OnOK();
}

void CDlgChooseAssign::OnOK()
{
    // If the fields cannot be read, the window stays open and the earlier outputs are left alone.
    if (!UpdateData(true))
        return;
    m_chosen = -1;
    m_chosenList.clear();
    if (CGeneralListCtrl* list = GetList()) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            if (!list->IsRowSelected(row))
                continue;
            // The first selected row in display order, not the lowest pair index. If the selected
            // rows hold pairs 7 and then 2, m_chosen is 7 and m_chosenList is {7, 2}. With nothing
            // selected it stays -1.
            if (m_chosen < 0)
                m_chosen = list->GetRowData(row);
            // Filled only when several pairs may be chosen; a single choice is reported through
            // m_chosen alone.
            if (!m_singleChoice)
                m_chosenList.push_back(list->GetRowData(row));
        }
    }
    CGeneralDlg::OnOK();
}

// Only severalPairs allows a multiple selection and switches to the rejection wording. The trip
// and pair kinds count as a whole trip, which locks the subtrip field.
bool CAssignmentChooserDialog::DoModal(const TAssignmentRequest& request, TAssignmentChoice& choice)
{
    const bool several = request.kind == TAssignmentChoiceKind::severalPairs;
    const bool wholeTrip =
        request.kind == TAssignmentChoiceKind::trip || request.kind == TAssignmentChoiceKind::pair;
    CDlgChooseAssign dialog(several ? 0 : 1, wholeTrip ? 1 : 0, m_parent);
    dialog.m_chooseTripMode = several ? 0 : 1;
    // Only the order kind judges a single order; the other kinds leave m_order at -1 and work on
    // the full list.
    if (request.kind == TAssignmentChoiceKind::order && !request.orders.empty())
        dialog.m_order = request.orders.front();
    dialog.m_orders = request.orders;
    dialog.m_preselected = request.proposedPair;
    dialog.m_trip = request.proposedTrip;
    dialog.m_subtrip = request.proposedSubtrip;
    // Several orders, or every trip of a pair, keep their own trips.
    dialog.m_hideTripFields = request.kind == TAssignmentChoiceKind::orders ||
                              request.kind == TAssignmentChoiceKind::pair;
    if (request.kind == TAssignmentChoiceKind::trip) {
        const COrders& orders = ModelContext().orders;
        // One order served in real time is enough to mark the trip; indexes outside the list are
        // ignored.
        for (int order : request.orders)
            if (order >= 0 && order < orders.GetSize() && orders[order]->plan.realTimeServed != 0)
                dialog.m_servedTrip = 1;
    }
    // Leaving without OK returns before `choice` is written, so the caller's value is untouched.
    if (dialog.DoModal() != IDOK)
        return false;
    choice = TAssignmentChoice();
    choice.pair = dialog.m_chosen;
    choice.trip = dialog.m_trip;
    choice.subtrip = dialog.m_subtrip;
    // Passed through unchanged from the request; the window has no control for it.
    choice.fixed = request.proposedFixed;
    // A box left ticked after the trip number went back to 0 is disabled: it closes nothing.
    choice.closeTrip = dialog.m_closeTrip != 0 && dialog.m_trip != 0;
    choice.pairs = dialog.m_chosenList;
    // Computed afresh for the chosen pair and handed over whole, including the REJECT_USER and
    // REJECT_ASSIGNED_OTHER bits that the list's text leaves out. Without a pair the default value
    // stays.
    if (choice.pair >= 0)
        choice.rejectionReasons = dialog.RejectionMaskOf(choice.pair);
    return true;
}

void BuildChooseAssignForm(QDialog& dialog)
{
    using D = CDlgChooseAssign;
    dialog.setWindowTitle("ChooseAssignment");
    dialog.resize(560, 380);
    // The ids and types must match what the dialog looks up: OnInitDialog fills no rows and
    // connects nothing if kListId is not a CGeneralListCtrl.
    Placed(dialog, D::kListId, QRect(10, 10, 540, 250), new CGeneralListCtrl);
    Placed(dialog, D::kTripLabelId, QRect(10, 272, 90, 22), new QLabel("Trip:"));
    Placed(dialog, D::kTripId, QRect(100, 272, 60, 22), new QLineEdit);
    Placed(dialog, D::kSubtripLabelId, QRect(180, 272, 90, 22), new QLabel("Subtrip:"));
    Placed(dialog, D::kSubtripId, QRect(270, 272, 60, 22), new QLineEdit);
    Placed(dialog, D::kCloseTripId, QRect(350, 272, 200, 22), new QCheckBox("CloseTrip"));
    Placed(dialog, D::kInfoId, QRect(10, 304, 540, 30), new QLabel);
    auto* ok = new QPushButton("ButtonOK");
    // As the default button, it is the one Enter triggers.
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(380, 344, 80, 25), ok);
    Placed(dialog, IDCANCEL, QRect(470, 344, 80, 25), new QPushButton("ButtonCancel"));
}
