#include "dialogs/CustomersTabDayOff.h"

#include "model/DateTable.h"
#include "model/ModelContext.h"
#include "model/Orders.h"

#include <algorithm>

namespace {

bool SameDayOffRecord(const TDayOffRecord& a, const TDayOffRecord& b)
{
    return a.startDate == b.startDate && a.endDate == b.endDate && a.description == b.description;
}

// Every record of `records` found in `pool`, each taken out of it; `pool` is left alone
// when one is missing.
bool TakeRecords(std::vector<TDayOffRecord>& pool, const std::vector<TDayOffRecord>& records)
{
    std::vector<TDayOffRecord> left = pool;
    for (const TDayOffRecord& record : records) {
        auto found = std::find_if(left.begin(), left.end(), [&record](const TDayOffRecord& r) {
            return SameDayOffRecord(r, record);
        });
        if (found == left.end())
            return false;
        left.erase(found);
    }
    pool = std::move(left);
    return true;
}

} // namespace

std::vector<int> ProgramPeriodsOf(const CDateTable& program, const CDateWindow& shown)
{
    std::vector<TDayOffRecord> wanted = shown.GetRecords();
    std::vector<int> found;
    for (int i = 0; i < program.GetSize() && !wanted.empty(); ++i)
        if (program[i]->code == shown.code && TakeRecords(wanted, program[i]->GetRecords()))
            found.push_back(i);
    return found;
}

CCustomersTabDayOff::CCustomersTabDayOff() : CDaysOffTab("Code") {}

void CCustomersTabDayOff::Load(void* record)
{
    // A new order is a scratch copy gone after the load, and has no customer yet: nothing to
    // show or change until it is saved.
    const COrders& orders = ModelContext().orders;
    auto* order = static_cast<COrder*>(record);
    const bool listed = std::find(orders.begin(), orders.end(), order) != orders.end();
    m_order = listed ? order : nullptr;
    FillList();
    ClearFlags();
}

const CDateTable* CCustomersTabDayOff::ShownCalendar() const
{
    return m_order != nullptr ? &m_order->customer.daysOff : nullptr;
}

std::string CCustomersTabDayOff::FirstColumnText(const CDateWindow& window) const
{
    return window.code;
}

std::vector<int> CCustomersTabDayOff::ProgramPeriodsOfRow(int row) const
{
    return ProgramPeriodsOf(ModelContext().orders.customerDaysOff, *m_order->customer.daysOff[row]);
}

void CCustomersTabDayOff::AddPeriod(const CDateWindow& period)
{
    CModelContext& model = ModelContext();
    model.orders.customerDaysOff.AddWindow(period.startDate, period.endDate, period.description,
                                           m_order->customer.location.code, 0);
    model.orders.ApplyCustomerDaysOff(model.planningDate);
}

// The selected row's own period takes the new dates; periods joined into the same row go with
// it, as the row showed them as one.
void CCustomersTabDayOff::EditPeriod(int row, const CDateWindow& period)
{
    CModelContext& model = ModelContext();
    CDateTable& program = model.orders.customerDaysOff;
    const std::vector<int> periods = ProgramPeriodsOfRow(row);
    if (periods.empty())
        return;
    CDateWindow& first = *program[periods.front()];
    first.Assign(period.startDate, period.endDate, period.description, first.code, 0);
    for (auto it = periods.rbegin(); it + 1 != periods.rend(); ++it)
        program.RemoveAt(*it);
    // The orders' copies are rebuilt before their derived data read them.
    model.orders.ApplyCustomerDaysOff(model.planningDate);
    model.orders.CalculateFields(model.planningDate, false, false, nullptr);
}

void CCustomersTabDayOff::DeletePeriod(int row)
{
    CModelContext& model = ModelContext();
    CDateTable& program = model.orders.customerDaysOff;
    const std::vector<int> periods = ProgramPeriodsOfRow(row);
    if (periods.empty())
        return;
    for (auto it = periods.rbegin(); it != periods.rend(); ++it)
        program.RemoveAt(*it);
    model.orders.ApplyCustomerDaysOff(model.planningDate);
}
