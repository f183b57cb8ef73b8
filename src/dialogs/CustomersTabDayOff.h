#pragma once

#include "dialogs/DaysOffTab.h"

#include <vector>

class COrder;

// The days on which the order's customer cannot be served. Its commands change the
// program-wide customers' calendar and rebuild every order's own copy from it.
class CCustomersTabDayOff : public CDaysOffTab
{
    Q_OBJECT

  public:
    CCustomersTabDayOff();

    void Load(void* record) override;

  protected:
    const CDateTable* ShownCalendar() const override;
    std::string FirstColumnText(const CDateWindow& window) const override;
    bool CanChange() const override { return m_order != nullptr; }
    void AddPeriod(const CDateWindow& period) override;
    void EditPeriod(int row, const CDateWindow& period) override;
    void DeletePeriod(int row) override;
    void Reload() override { Load(m_order); }

  private:
    // The program-wide periods the row shows, first to last; empty when none is left.
    std::vector<int> ProgramPeriodsOfRow(int row) const;

    COrder* m_order = nullptr; // the order last loaded, not owned
};

// The positions in `program` of the periods a customer's copy `shown` was made of: those of
// its code whose dates and descriptions are all among the copy's records, each record used
// once.
std::vector<int> ProgramPeriodsOf(const CDateTable& program, const CDateWindow& shown);
