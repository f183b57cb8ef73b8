/*
 * Picks the calendar of days off to show and writes changes straight into it. Calendar makes the
 * choice for the whole page; adding and editing then pass through AfterChange, while deleting
 * refreshes the drivers itself. The change methods use the calendar without a null test, so they
 * may run only while CanChange holds.
 */
#include "dialogs/TrucksTabDayOff.h"

#include "KLV/Translate.h"
#include "model/DateTable.h"
#include "model/ModelContext.h"
#include "model/Resources.h"

CTrucksTabDayOff::CTrucksTabDayOff(CLorryDriver* pair, bool generalMode)
    : CDaysOffTab("Comun"), m_pair(pair), m_generalMode(generalMode)
{
}

bool CTrucksTabDayOff::OnInitDialog()
{
    CDaysOffTab::OnInitDialog();
    Load(m_pair);
    return true;
}

void CTrucksTabDayOff::Load(void* record)
{
    m_pair = static_cast<CLorryDriver*>(record);
    FillList();
    ClearFlags();
}

CDateTable* CTrucksTabDayOff::Calendar() const
{
    // A pair without a driver yields null and does not fall back to the general list, even in
    // general mode.
    if (m_pair != nullptr)
        return m_pair->driver != nullptr ? &m_pair->driver->daysOff : nullptr;
    return m_generalMode ? &Resources().drivers.generalDaysOff : nullptr;
}

const CDateTable* CTrucksTabDayOff::ShownCalendar() const
{
    return Calendar();
}

std::string CTrucksTabDayOff::FirstColumnText(const CDateWindow& window) const
{
    // In a driver's list, "Yes" marks the periods that carry the general mark.
    return Translate(IsGeneral() || window.generalMark != 0 ? "Yes" : "No");
}

const char* CTrucksTabDayOff::QuestionKey(TCommand command) const
{
    // A null key for a pair: the questions speak of all drivers.
    if (!IsGeneral())
        return nullptr;
    switch (command) {
    case TCommand::add:
        return "SureAddNewAllDayOff";
    case TCommand::edit:
        return "SureEditAllDayOff";
    case TCommand::remove:
        return "SureDeleteAllDayOff";
    }
    return nullptr;
}

void CTrucksTabDayOff::AddPeriod(const CDateWindow& period)
{
    Calendar()->AddWindow(period.startDate, period.endDate, period.description, "",
                          IsGeneral() ? 1 : 0);
    AfterChange();
}

// A driver's period edited becomes his own; a general one stays general, so the next copy into
// the drivers replaces their copies instead of adding to them.
void CTrucksTabDayOff::EditPeriod(int row, const CDateWindow& period)
{
    CDateWindow& window = *(*Calendar())[row];
    window.Assign(period.startDate, period.endDate, period.description, window.code,
                  IsGeneral() ? 1 : 0);
    AfterChange();
}

void CTrucksTabDayOff::DeletePeriod(int row)
{
    // No merge is needed, as removing a window cannot make others overlap.
    Calendar()->RemoveAt(row);
    if (IsGeneral())
        Resources().drivers.RefreshGeneralDaysOff();
}

void CTrucksTabDayOff::AfterChange()
{
    // Merging comes first, so the drivers receive the merged list.
    Calendar()->MergeWindows(ModelContext().planningDate);
    if (IsGeneral())
        Resources().drivers.RefreshGeneralDaysOff();
}
