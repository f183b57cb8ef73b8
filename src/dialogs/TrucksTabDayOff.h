#pragma once

#include "dialogs/DaysOffTab.h"

class CLorryDriver;

// The days off of a pair's driver, or, in general mode without a pair, the general days off
// that every driver gets. Changes are written at once into the calendar shown; a general change
// is copied into every driver.
class CTrucksTabDayOff : public CDaysOffTab
{
    Q_OBJECT

  public:
    // Without a pair and in general mode the page shows the general list as soon as it is made
    // (the resource options embed it so); the resource editor gives each pair through Load.
    explicit CTrucksTabDayOff(CLorryDriver* pair = nullptr, bool generalMode = true);

    void Load(void* record) override;
    bool IsGeneral() const { return m_pair == nullptr && m_generalMode; }

  protected:
    bool OnInitDialog() override;
    const CDateTable* ShownCalendar() const override;
    std::string FirstColumnText(const CDateWindow& window) const override;
    bool GreysPastPeriods() const override { return !IsGeneral(); }
    const char* QuestionKey(TCommand command) const override;
    bool CanChange() const override { return ShownCalendar() != nullptr; }
    void AddPeriod(const CDateWindow& period) override;
    void EditPeriod(int row, const CDateWindow& period) override;
    void DeletePeriod(int row) override;
    void Reload() override { Load(m_pair); }

  private:
    CDateTable* Calendar() const;
    // After a change: the calendar merged for the planning date, and a general change copied
    // into every driver.
    void AfterChange();

    CLorryDriver* m_pair; // not owned
    bool m_generalMode;
};
