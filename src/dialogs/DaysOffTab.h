#pragma once

#include "KLV/Utils.h"
#include "controls/Tab.h"
#include "platform/OleDate.h"

#include <string>

class CDateTable;
class CDateWindow;
class CGeneralListCtrl;
class QDialog;

// A list of days-off periods with add, edit and delete, written at once into a calendar
// through the date editor: the editor's save and cancel never touch these changes. The
// customers' and the drivers' pages differ only in which calendar they show and change; they
// define it through the virtual operations below.
class CDaysOffTab : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 2056;
    enum ControlId
    {
        kEditId = 1002,
        kAddId = 1049,
        kDeleteId = 1058,
        kListId = 1948,
        kGroupId = 2174,
    };
    // The greyed rows of periods that end before the planning date.
    static constexpr ColorRef kPastColor = MakeRgb(180, 180, 180);

    // The changes are not the editor's: there is nothing to save.
    bool Save(void* record) override;

  protected:
    explicit CDaysOffTab(const char* firstColumnKey);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;

    enum class TCommand
    {
        add,
        edit,
        remove,
    };
    // The calendar whose windows the rows show, in its order; null: an empty list.
    virtual const CDateTable* ShownCalendar() const = 0;
    virtual std::string FirstColumnText(const CDateWindow& window) const = 0;
    virtual bool GreysPastPeriods() const { return true; }
    // The question asked before the command (a dictionary key); null: none.
    virtual const char* QuestionKey(TCommand command) const
    {
        Q_UNUSED(command);
        return nullptr;
    }
    // Whether the page has a calendar to change at all.
    virtual bool CanChange() const = 0;
    // The changes, made under the step lock with the calendars they feed rebuilt. `period`
    // holds the chosen dates and description; `row` is the selected row.
    virtual void AddPeriod(const CDateWindow& period) = 0;
    virtual void EditPeriod(int row, const CDateWindow& period) = 0;
    virtual void DeletePeriod(int row) = 0;
    // Shows the calendar again after a change.
    virtual void Reload() = 0;

    // The rows again from the shown calendar.
    void FillList();
    CGeneralListCtrl* List() const;

  private:
    void Run(TCommand command);
    // The one selected row; -1 with none, or with several after the message for `actionKey`.
    int SelectedRow(const char* actionKey) const;
    // The date editor on `period`; false when it was cancelled.
    bool AskPeriod(CDateWindow& period) const;

    const char* m_firstColumnKey;
};

// Days off are edited in daily planning with days off shown ("SchedulingTime" 1, "DayOff" and
// "DayOffShow").
bool DaysOffPagesShown();
// "%02d/%02d/%04d": day, month and year.
std::string FormatDayOffDate(const trv::OleDate& date);
// The days-off pages' form.
void BuildDaysOffTabForm(QDialog& dialog);
