/*
 * Holds what the order editor's detail pages share: filling the order kind and loading warehouse
 * lists, reading the chosen kind, and two checks for a page's data exchange. What the lists offer
 * depends on the loading and delivery settings in the user parameters. The checks act only while
 * saving; they select the offending control, show a message and fail the exchange.
 */
#include "dialogs/OrdersTab.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// Does not return, so nothing after a refusal runs. Callers name the control with PrepareCtrl
// beforehand.
[[noreturn]] void RefuseOrderField(CDataExchange& exchange, const char* key,
                                   const std::string& text)
{
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Plain);
    exchange.Fail();
}

} // namespace

void COrdersTab::FillKindChoice(int extraItemHeight)
{
    auto* kinds = qobject_cast<QComboBox*>(GetDlgItem(kOrderKindId));
    if (kinds == nullptr)
        return;
    // Clearing and refilling would otherwise signal index changes as if the choice had been
    // edited.
    const QSignalBlocker blocker(kinds);
    kinds->clear();
    CSmartStringArray names;
    COrder::GetOrderKindNames(names);
    // With a text height of 16 and 4 extra pixels an item is 20 high; with 0 extra no hint is set
    // and Qt's own height applies.
    const QSize itemSize(0, kinds->fontMetrics().height() + extraItemHeight);
    for (int k = 0; k < names.GetSize(); ++k) {
        kinds->addItem(QString::fromStdString(names[k]));
        if (extraItemHeight > 0)
            kinds->setItemData(k, itemSize, Qt::SizeHintRole);
    }
    const CUserParameters& parameters = UserParameters();
    // A disabled list still shows a kind; it just cannot be changed.
    kinds->setEnabled(parameters.LoadingProblem != 0 && parameters.DeliveryProblem != 0 &&
                      parameters.DeliveryProblem != 1);
}

void COrdersTab::FillWarehouseChoice(const char* separator)
{
    // The group, label and list are shown or hidden together, and the list is refilled only when
    // shown.
    const bool shown = LoadingWarehouseChosen();
    for (int id : {kLoadingGroupId, kLoadingLabelId, kLoadingWarehouseId})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(shown);
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLoadingWarehouseId));
    if (!shown || combo == nullptr)
        return;
    const QSignalBlocker blocker(combo);
    combo->clear();
    const CWareHouses& warehouses = ModelContext().wareHouses;
    for (int k = 0; k < warehouses.GetSize(); ++k)
        combo->addItem(QString::fromStdString(warehouses[k]->GetCode() + separator +
                                              warehouses[k]->location.name));
}

bool COrdersTab::LoadingWarehouseChosen()
{
    return UserParameters().LoadingProblem == 3;
}

// May be -1 when the list has no current item, as with any QComboBox.
int COrdersTab::ChosenOrderKind() const
{
    const CUserParameters& parameters = UserParameters();
    if (parameters.LoadingProblem == 0 || parameters.DeliveryProblem == 0)
        return 0;
    const auto* kinds = qobject_cast<QComboBox*>(GetDlgItem(kOrderKindId));
    return kinds != nullptr ? kinds->currentIndex() : 0;
}

void DDV_UniqueOrderCode(CDataExchange& exchange, int codeId, const COrders& orders,
                         const std::string& code, int partition, int ownIndex)
{
    if (!exchange.saveAndValidate)
        return;
    // The first hit may be the order being edited, so the search then resumes behind it. With
    // ownIndex 4, a first hit at 4 leads to a second search from 5, and a hit at 7 refuses. A
    // first hit at 2 refuses at once. With -1 any hit refuses.
    int hit = orders.FindOrderByCodeAndPartition(code, partition, 0);
    if (hit >= 0 && hit == ownIndex)
        hit = orders.FindOrderByCodeAndPartition(code, partition, ownIndex + 1);
    if (hit < 0)
        return;
    exchange.PrepareCtrl(codeId);
    RefuseOrderField(exchange, "ErrorDuplicateOrder", Translate("ErrorDuplicateOrder"));
}

// Both limits are allowed: for 0 to 100, the values 0 and 100 pass and 101 is refused.
void DDV_IntRange(CDataExchange& exchange, int controlId, int value, int minimum, int maximum)
{
    if (!exchange.saveAndValidate || (value >= minimum && value <= maximum))
        return;
    exchange.PrepareCtrl(controlId);
    RefuseOrderField(exchange, "IntegerOutOfRange",
                     TranslateFormat("IntegerOutOfRange", minimum, maximum));
}
