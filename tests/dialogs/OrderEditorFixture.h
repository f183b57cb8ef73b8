#pragma once

// The order editor's pages on a small order list: a program folder with the shipped data
// definitions (codes of at most 8 characters), a clean model and a recording prompt.

#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "WidgetTest.h"
#include "dialogs/EditorForms.h"
#include "dialogs/OrdersTab.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "model/WareHouses.h"
#include "optimiser/RunContext.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trv::test {

// A host that remembers what the pages ask of the editor.
class RecordingOrderHost : public COrderPagesHost
{
  public:
    int OwnOrderIndex() const override { return ownIndex; }
    bool PlanHasEngine() const override { return engine; }
    void MarkDeactivationChanged() override { deactivationChanged = true; }
    void ApplyOrderKindCaptions(bool delivery) override { captions.push_back(delivery); }
    void CopyCustomerTimeTable(CTimeTable& table) const override { table = timeTable; }
    void PutCustomerTimeTable(const CTimeTable& table) override { timeTable = table; }
    void CopyRequirementValues(TRequirementValues& values) const override { Q_UNUSED(values); }
    void PutRequirementValues(const TRequirementValues& values) override { Q_UNUSED(values); }
    IRunContext& RunContext() override { return runContext; }

    int ownIndex = -1;
    bool engine = false;
    bool deactivationChanged = false;
    std::vector<bool> captions;
    CTimeTable timeTable;
    HeadlessRunContext runContext{trv::OleDate(2026, 3, 2)};
};

class OrderEditorTest : public WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::ifstream in(trv::test::ProgramDir() + "/Data.ini", std::ios::binary);
        std::stringstream shipped;
        shipped << in.rdbuf();
        program.Write("Data.ini", shipped.str() + "\n[MAXIMUM_CHARACTERS]\nORDER_CODE=8\n");
        CFetch::ResetDefinitionFiles();
        ResetUserParameters();
        ResetModelContext();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        RegisterEditorForms();
    }
    void TearDown() override
    {
        ResetModelContext();
        ResetTrevantorVariables();
        ResetUserParameters();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        WidgetTest::TearDown();
    }

    COrder& AddOrder(const std::string& code, int partition)
    {
        COrders& orders = ModelContext().orders;
        COrder* order = orders.AddOrder();
        order->plan.index = orders.GetSize() - 1;
        order->EditText(ORDER_CODE) = code;
        order->plan.partitionNumber = partition;
        order->customer.location.code = "C" + code;
        order->customer.location.name = "CUSTOMER " + code;
        orders.CodesChanged();
        return *order;
    }
    void AddWarehouse(const std::string& code, const std::string& name)
    {
        auto* warehouse = new CWareHouse;
        warehouse->location.code = code;
        warehouse->location.name = name;
        ModelContext().wareHouses.Add(warehouse);
    }
    std::vector<std::string> MessageKeys() const
    {
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            if (call.kind == "message")
                keys.push_back(call.key);
        return keys;
    }

    ProgramFolder program;
    trv::RecordingUserPrompt prompt;
};

template <typename Control> Control* Item(const CGeneralDlg& dialog, int id)
{
    return qobject_cast<Control*>(dialog.GetDlgItem(id));
}

inline void Type(const CGeneralDlg& dialog, int id, const std::string& text)
{
    const QString typed = QString::fromStdString(text);
    if (auto* edit = Item<QLineEdit>(dialog, id))
        edit->setText(typed);
    else if (auto* combo = Item<QComboBox>(dialog, id))
        combo->setEditText(typed);
}

inline std::string Shown(const CGeneralDlg& dialog, int id)
{
    if (auto* edit = Item<QLineEdit>(dialog, id))
        return edit->text().toStdString();
    if (auto* combo = Item<QComboBox>(dialog, id))
        return combo->currentText().toStdString();
    return {};
}

} // namespace trv::test
