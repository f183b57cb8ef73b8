/*
 * Edits one order line through copies held in the dialog's own members. Opening fills them from
 * the line, DoDataExchange carries them to and from the controls, and OnOK writes them back once
 * UpdateData(true) has accepted the input, so cancelling has nothing to undo in the line. The
 * slice count is not stored in the line but left for GetSliceCount. BuildOrderLineForm lays the
 * form out separately and shares the control ids with the class.
 */
#include "dialogs/DlgOrderLine.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "dialogs/OrdersTab.h"
#include "model/OrderLine.h"
#include "params/TrevantorVariables.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace {

constexpr int kLineMaxPartition = 9999;
constexpr int kNoProductWidth = 500;

// A width of zero or less falls back to 500 characters, so the length check in DoDataExchange has
// a positive limit to work with.
int ProductNameWidth()
{
    const int width = TrevantorVariables().GetMaxChars("PRODUCT");
    return width > 0 ? width : kNoProductWidth;
}

} // namespace

CDlgOrderLine::CDlgOrderLine(const std::string& titleKey, COrderLine* line, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_titleKey(titleKey), m_line(line)
{
}

bool CDlgOrderLine::OnInitDialog()
{
    // The members are filled before the base's OnInitDialog because no UpdateData(false) follows
    // here; values set later would not be carried to the controls by this method.
    if (m_line != nullptr) {
        m_name = m_line->productName;
        m_quantity = m_line->quantity;
        m_volume = m_line->volume;
        m_partition = m_line->partition;
        m_customerMinutes = m_line->minutesAtCustomer;
        m_warehouseMinutes = m_line->minutesAtWarehouse;
    }
    const bool result = CGeneralDlg::OnInitDialog();
    if (!m_titleKey.empty())
        SetTitleText(Translate(m_titleKey));
    if (auto* auxiliary = qobject_cast<QLabel*>(GetDlgItem(kAuxiliaryTextId)))
        auxiliary->setText(QString::fromStdString(m_line ? m_line->auxiliaryText : ""));
    return result;
}

void CDlgOrderLine::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Text(exchange, kNameId, m_name);
    if (exchange.saveAndValidate)
        DDV_MaxChars(exchange, kNameId, ProductNameWidth());
    DDX_Text(exchange, kPartitionId, m_partition);
    DDV_IntRange(exchange, kPartitionId, m_partition, 0, kLineMaxPartition);
    DDX_Text(exchange, kQuantityId, m_quantity);
    DDX_Text(exchange, kVolumeId, m_volume);
    DDX_Text(exchange, kCustomerMinutesId, m_customerMinutes);
    DDX_Text(exchange, kWarehouseMinutesId, m_warehouseMinutes);
    DDX_Text(exchange, kSlicesId, m_slices);
}

// Needs a line and members fresh from UpdateData(true); OnOK sees to both. The typed doubles are
// narrowed to float first: 0.1 read from the edit differs as a double from a stored 0.1f, but
// equals it once narrowed, so retyping the same amount is no change.
bool CDlgOrderLine::Changed() const
{
    const COrderLine& line = *m_line;
    return m_name != line.productName || static_cast<float>(m_quantity) != line.quantity ||
           static_cast<float>(m_volume) != line.volume || m_partition != line.partition ||
           m_customerMinutes != line.minutesAtCustomer ||
           m_warehouseMinutes != line.minutesAtWarehouse;
}

void CDlgOrderLine::OnOK()
{
    if (m_line == nullptr || !UpdateData(true))
        return;
    // atoi gives 0 for empty or non-numeric text; zero and negative counts both mean no split
    // below.
    m_sliceCount = std::atoi(m_slices.c_str());
    const bool changed = Changed();
    if (!changed && m_sliceCount <= 0) {
        CGeneralDlg::OnCancel();
        return;
    }
    m_line->productName = m_name;
    // Slices split the line as it stands: the typed amounts are not a part of it.
    if (m_sliceCount <= 0) {
        m_line->quantity = static_cast<float>(m_quantity);
        m_line->volume = static_cast<float>(m_volume);
    }
    m_line->partition = m_partition;
    m_line->minutesAtCustomer = m_customerMinutes;
    m_line->minutesAtWarehouse = m_warehouseMinutes;
    CGeneralDlg::OnOK();
}

void BuildOrderLineForm(QDialog& dialog)
{
    using Line = CDlgOrderLine;
    dialog.setWindowTitle("AddProductLine");
    dialog.resize(380, 252);
    const std::pair<const char*, int> edits[] = {
        {"ProductName:", Line::kNameId},
        {"Quantity1:", Line::kQuantityId},
        {"Volume:", Line::kVolumeId},
        {"OrderLineTimeAtCustomer:", Line::kCustomerMinutesId},
        {"OrderLineTimeAtWarehouse:", Line::kWarehouseMinutesId},
    };
    // Five rows of 30 from 12 leave top at 162 for the auxiliary text and 192 for the slices edit,
    // which ends at 216. The buttons stand fixed at 218, so a further row would run into them.
    int top = 12;
    for (const auto& [label, id] : edits) {
        (new QLabel(label, &dialog))->setGeometry(12, top + 2, 170, 22);
        Placed(dialog, id, QRect(186, top, id == Line::kNameId ? 130 : 90, 24), new QLineEdit);
        top += 30;
    }
    Placed(dialog, Line::kPartitionId, QRect(320, 12, 48, 24), new QLineEdit);
    Placed(dialog, Line::kAuxiliaryTextId, QRect(12, top + 2, 356, 22), new QLabel);
    top += 30;
    Placed(dialog, Line::kSlicesLabelId, QRect(12, top + 2, 170, 22),
           new QLabel("SplitEqualNumberOfSlices"));
    Placed(dialog, Line::kSlicesId, QRect(186, top, 60, 24), new QLineEdit);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(194, 218, 82, 26), ok);
    Placed(dialog, IDCANCEL, QRect(286, 218, 82, 26), new QPushButton("ButtonCancel"));
}
