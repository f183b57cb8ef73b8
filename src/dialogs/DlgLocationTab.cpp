/*
 * Two tab pages edit an order line's own customer, one the place and the other its opening
 * windows. Each page copies the bound data when it is created, works on the copy and writes it
 * back in Save, so leaving without saving changes nothing outside. The pages meet in one spot: a
 * place found by code or name can hand its opening hours to the times page. The collection value
 * changes captions and, on the times page, tells the window commands whether they handle
 * deliveries.
 */
#include "dialogs/DlgLocationTab.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "model/ModelContext.h"
#include "optimiser/RunContext.h"
#include "params/Parameters.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

TLocationFieldIds LineCustomerIds()
{
    TLocationFieldIds ids;
    ids.code = CDlgLocationTab::kCodeId;
    ids.name = CDlgLocationTab::kNameId;
    ids.town = CDlgLocationTab::kTownId;
    ids.postcode = CDlgLocationTab::kPostcodeId;
    ids.street = CDlgLocationTab::kStreetId;
    ids.check = CDlgLocationTab::kCheckId;
    ids.extraText = CDlgLocationTab::kPhoneId;
    return ids;
}

// A control that is missing or is no button is skipped without a word. The receiver also bounds
// the connection's life: Qt drops it when the page is destroyed.
void ConnectLinePageClick(QWidget* control, QObject* receiver, const std::function<void()>& handler)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::clicked, receiver, handler);
}

} // namespace

// ---- The customer's place ------------------------------------------------------------------

CDlgLocationTab::CDlgLocationTab(int collection) : CTab(kTemplateId), m_collection(collection) {}

// Defined here because the header only forward-declares HeadlessRunContext, and unique_ptr needs
// the complete type to delete it.
CDlgLocationTab::~CDlgLocationTab() = default;

bool CDlgLocationTab::OnInitDialog()
{
    CTab::OnInitDialog();
    if (m_bound == nullptr)
        return true;
    m_location = *m_bound;
    // The fields keep working on m_location, the page's copy, so it is filled before they load
    // from it.
    m_fields.Bind(&m_location, this, LineCustomerIds());
    m_fields.Load();
    if (m_collection != 0)
        if (auto* group = qobject_cast<QGroupBox*>(GetDlgItem(kGroupId)))
            group->setTitle(QString::fromStdString(Translate("CustomerDetailsGroupCollection")));
    // editingFinished comes on Enter and when the edit loses the focus, not at each keystroke, so
    // a half-typed code is not looked up.
    if (auto* code = qobject_cast<QLineEdit*>(GetDlgItem(kCodeId)))
        connect(code, &QLineEdit::editingFinished, this, [this] { LookUpLocation(true); });
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(kNameId)))
        connect(name, &QLineEdit::editingFinished, this, [this] { LookUpLocation(false); });
    ConnectLinePageClick(GetDlgItem(kCheckId), this, [this] { CheckLocation(); });
    UpdateData(false);
    // Comes last, so that filling the controls does not count as a change by the planner.
    ClearFlags();
    return true;
}

void CDlgLocationTab::DoDataExchange(CDataExchange& exchange)
{
    CTab::DoDataExchange(exchange);
    m_fields.Exchange(exchange);
}

void CDlgLocationTab::LookUpLocation(bool byCode)
{
    // Only a result of 1 counts as a place found; anything else leaves the flags and the times
    // page alone.
    const int found = byCode ? m_fields.OnCodeChanged(0) : m_fields.OnNameChanged(0);
    if (found != 1)
        return;
    // The place found brings its own opening windows.
    if (m_times != nullptr && UserParameters().CustomerInOrderLines != 0)
        m_times->ReplaceTimeTable(m_location.openingHours);
    SetModified(true);
    SetRelevantChange();
}

void CDlgLocationTab::CheckLocation()
{
    if (m_context == nullptr) {
        if (!m_headlessContext)
            m_headlessContext = std::make_unique<HeadlessRunContext>(ModelContext().planningDate);
        m_context = m_headlessContext.get();
    }
    if (m_fields.Check(0, *m_context) != 1)
        return;
    SetModified(true);
    SetRelevantChange();
}

bool CDlgLocationTab::Save(void* record)
{
    Q_UNUSED(record);
    if (m_bound == nullptr)
        return CTab::Save(record);
    // Reads the edits into the copy through DoDataExchange. If that fails, the bound location is
    // still untouched.
    if (!UpdateData(true))
        return false;
    // Must run before the copy is written back, or the bound location would miss what is reset.
    m_fields.ResetIfChanged();
    *m_bound = m_location;
    ClearFlags();
    return true;
}

// ---- The customer's opening windows --------------------------------------------------------

CDlgLocationTabTimes::CDlgLocationTabTimes(int collection)
    : CTab(kTemplateId), m_collection(collection)
{
}

bool CDlgLocationTabTimes::OnInitDialog()
{
    CTab::OnInitDialog();
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
    // Choosing windows for a command changes nothing on the page.
    if (list != nullptr && list->selectionModel() != nullptr)
        disconnect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, nullptr);
    // The manager edits m_table in place through this pointer. Later assignments to m_table change
    // its contents and not its address, so the pointer stays good.
    m_manager.m_timeTable = &m_table;
    m_manager.Init(list, "%H:%M", this);
    if (m_collection != 0)
        if (auto* caption = qobject_cast<QLabel*>(GetDlgItem(kCaptionId)))
            caption->setText(QString::fromStdString(Translate("CollectionTimes")));
    const bool delivery = m_collection == 0;
    ConnectLinePageClick(GetDlgItem(kAddId), this,
                         [this, delivery] { Command(m_manager.AddWindow(delivery)); });
    ConnectLinePageClick(GetDlgItem(kEditId), this,
                         [this, delivery] { Command(m_manager.EditWindow(delivery) ? 1 : 0); });
    ConnectLinePageClick(GetDlgItem(kDeleteId), this,
                         [this, delivery] { Command(m_manager.DeleteWindows(delivery)); });
    if (list != nullptr)
        connect(list, &CGeneralListCtrl::Notify, this, [this, delivery](int code) {
            if (code == CGeneralListCtrl::kDoubleClickCode)
                Command(m_manager.EditWindow(delivery) ? 1 : 0);
        });
    if (m_bound != nullptr)
        m_table = *m_bound;
    // Fills the list after the bound table has been copied; before that the list would show an
    // empty table.
    m_manager.Fill();
    ClearFlags();
    return true;
}

void CDlgLocationTabTimes::Command(int result)
{
    // Results other than 1, such as a cancelled edit passed on as 0, leave the page unmarked.
    if (result == 1) {
        SetModified(true);
        SetRelevantChange();
    }
}

void CDlgLocationTabTimes::ReplaceTimeTable(const CTimeTable& table)
{
    m_table = table;
    m_manager.Fill();
    // Marks this page only; LookUpLocation, which calls this, raises the relevant change on its
    // own page.
    SetModified(true);
}

bool CDlgLocationTabTimes::Save(void* record)
{
    if (!CTab::Save(record))
        return false;
    // Reached only when the base class has agreed to save, so a refusal leaves the bound table as
    // it was.
    if (m_bound != nullptr)
        *m_bound = m_table;
    return true;
}

// ---- The forms -----------------------------------------------------------------------------

void BuildLocationTabForm(QDialog& dialog)
{
    using Page = CDlgLocationTab;
    dialog.resize(500, 250);
    Placed(dialog, Page::kGroupId, QRect(4, 2, 492, 240),
           new QGroupBox("CustomerDetailsGroupDelivery"));
    const std::pair<int, const char*> rows[] = {
        {Page::kCodeId, "CustomerCode:"},   {Page::kNameId, "CustomerName:"},
        {Page::kStreetId, "Address1:"},     {Page::kTownId, "Town:"},
        {Page::kPostcodeId, "PostalCode:"}, {Page::kPhoneId, "PhoneNumber:"},
    };
    int top = 24;
    int label = 9210;
    // The order of the rows sets their height on the page: tops run 24, 52, 80 and so on to 164,
    // and the labels take the ids 9210 to 9215.
    for (const auto& [id, caption] : rows) {
        Placed(dialog, label++, QRect(12, top + 2, 150, 20), new QLabel(caption));
        Placed(dialog, id, QRect(166, top, 240, 22), new QLineEdit);
        top += 28;
    }
    // Top 52 puts this button on the name row and top 24 puts Check on the code row, so both must
    // follow if the rows are reordered.
    Placed(dialog, Page::kMoreId, QRect(410, 52, 30, 22), new QPushButton(QStringLiteral("...")));
    Placed(dialog, Page::kCheckId, QRect(410, 24, 80, 24), new QPushButton("ButtonCheck"));
}

void BuildLocationTabTimesForm(QDialog& dialog)
{
    using Page = CDlgLocationTabTimes;
    dialog.resize(500, 250);
    Placed(dialog, Page::kCaptionId, QRect(8, 4, 300, 20), new QLabel("DeliveryTimes"));
    Placed(dialog, Page::kListId, QRect(8, 26, 380, 200), new CGeneralListCtrl);
    Placed(dialog, Page::kAddId, QRect(396, 26, 96, 25), new QPushButton("ButtonAdd"));
    Placed(dialog, Page::kEditId, QRect(396, 56, 96, 25), new QPushButton("ButtonEdit"));
    Placed(dialog, Page::kDeleteId, QRect(396, 86, 96, 25), new QPushButton("ButtonDelete"));
}
