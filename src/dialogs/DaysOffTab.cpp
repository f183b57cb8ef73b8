/*
 * Shows a calendar's days-off periods in a list and carries add, edit and delete from the buttons,
 * or a double click, to the derived page. Each command goes through Run, which finds the row, asks
 * the optional question, lets the user change a copy of the period in the date editor, and calls
 * the page's virtual change under the step lock before reloading. Row numbers double as window
 * positions in the shown calendar, so the list must keep the calendar's order and be refilled
 * after a change.
 */
#include "dialogs/DaysOffTab.h"

#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgEditDate.h"
#include "model/DateTable.h"
#include "params/Parameters.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>

namespace {

constexpr const char* kDaysOffDateColumns[] = {"StartDate", "EndDate", "Description"};
constexpr int kDaysOffColumnWidth = 120;

// The lock's name, as the step lock's trace shows it.
const char* DaysOffCommandName(int command)
{
    // Indexed by the value of TCommand, so the order here must stay add, edit, remove.
    constexpr const char* names[] = {"::OnAddDayOff", "::OnEditDayOff", "::OnDeleteDayOff"};
    return names[command];
}

// The date editor of the days-off pages: a period that ends before it starts is refused and
// the editor stays open, so no calendar gets it.
class CDaysOffPeriodEditor : public CDlgEditDate
{
  public:
    using CDlgEditDate::CDlgEditDate;
    void OnOK() override
    {
        auto* start = qobject_cast<QDateEdit*>(GetDlgItem(kStartId));
        auto* end = qobject_cast<QDateEdit*>(GetDlgItem(kEndId));
        // Equal dates pass, which makes a period of a single day possible. The check is skipped
        // when either date control is missing from the form.
        if (start != nullptr && end != nullptr && end->date() < start->date()) {
            trv::GetUserPrompt().ShowMessage("InvalidFromToDateFormat",
                                             Translate("InvalidFromToDateFormat"),
                                             trv::MessageKind::Plain);
            end->setFocus();
            // Returning without the base OnOK is what keeps the editor open with the dates as
            // typed.
            return;
        }
        CDlgEditDate::OnOK();
    }
};

} // namespace

bool DaysOffPagesShown()
{
    const CUserParameters& parameters = UserParameters();
    return parameters.SchedulingTime == 1 && parameters.DayOff != 0 && parameters.DayOffShow != 0;
}

std::string FormatDayOffDate(const trv::OleDate& date)
{
    // Day 5 of month 3 comes out as "05/03/" and the four-digit year.
    return trv::FormatC("%02d/%02d/%04d", date.GetDay(), date.GetMonth(), date.GetYear());
}

CDaysOffTab::CDaysOffTab(const char* firstColumnKey)
    : CTab(kTemplateId), m_firstColumnKey(firstColumnKey)
{
}

CGeneralListCtrl* CDaysOffTab::List() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

bool CDaysOffTab::OnInitDialog()
{
    CTab::OnInitDialog();
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return true;
    // Columns already in the list are dropped so that the page's own first column comes before the
    // three common ones.
    list->DeleteAllColumns();
    list->AddColumn(true, kDaysOffColumnWidth, kColumnFormatAndText, kColumnAlignLeft,
                    m_firstColumnKey);
    for (const char* caption : kDaysOffDateColumns)
        list->AddColumn(true, kDaysOffColumnWidth, kColumnFormatAndText, kColumnAlignLeft, caption);
    // Rows stand in calendar order: row n is window n.
    list->EnableSorting(false);
    connect(list, &CGeneralListCtrl::Notify, this, [this](int code, int, int, const QString&) {
        if (code == CGeneralListCtrl::kDoubleClickCode)
            Run(TCommand::edit);
    });
    return true;
}

void CDaysOffTab::FillList()
{
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return;
    // Emptied before the calendar is looked up, so a page without a calendar shows no rows from
    // the record loaded before.
    list->DeleteAllRows();
    const CDateTable* calendar = ShownCalendar();
    if (calendar == nullptr)
        return;
    for (const CDateWindow* window : *calendar) {
        // Both ends must be negative: a window with firstDay -3 and lastDay 1 is still running and
        // keeps the normal colour.
        const bool past = GreysPastPeriods() && window->firstDay < 0 && window->lastDay < 0;
        const int row = list->AddRow({FirstColumnText(*window), FormatDayOffDate(window->startDate),
                                      FormatDayOffDate(window->endDate), window->description});
        if (past)
            list->SetRowColor(row, kPastColor);
    }
}

bool CDaysOffTab::Save(void* record)
{
    Q_UNUSED(record);
    return true;
}

bool CDaysOffTab::OnCommand(int id)
{
    switch (id) {
    case kAddId:
        Run(TCommand::add);
        return true;
    case kEditId:
        Run(TCommand::edit);
        return true;
    case kDeleteId:
        Run(TCommand::remove);
        return true;
    default:
        return CTab::OnCommand(id);
    }
}

int CDaysOffTab::SelectedRow(const char* actionKey) const
{
    const CGeneralListCtrl* list = List();
    if (list == nullptr)
        return -1;
    int selected = -1;
    int count = 0;
    // The whole list is scanned because the list can have several rows selected, while a command
    // works on one period only.
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->IsRowSelected(row)) {
            selected = row;
            ++count;
        }
    if (count > 1) {
        trv::GetUserPrompt().ShowMessage("ErrorOnlyOneDate",
                                         TranslateFormat("ErrorOnlyOneDate", Translate(actionKey)),
                                         trv::MessageKind::Warning);
        return -1;
    }
    const CDateTable* calendar = ShownCalendar();
    // With nothing selected, the initial -1 passes the size test and is returned as it is; a row
    // beyond the calendar's end also gives -1.
    return calendar != nullptr && selected < calendar->GetSize() ? selected : -1;
}

bool CDaysOffTab::AskPeriod(CDateWindow& period) const
{
    // The cast is there because this method is const while the editor takes a non-const parent.
    CDaysOffPeriodEditor editor(const_cast<CDaysOffTab*>(this));
    // The description travels beside the window in its own member, both in and out. `period` is
    // written only after OK, so a cancelled editor leaves the caller's values alone.
    editor.m_window = period;
    editor.m_description = period.description;
    if (editor.DoModal() != IDOK)
        return false;
    period = editor.m_window;
    period.description = editor.m_description;
    return true;
}

// Every early return comes before the lock and the change, so a refused question, a cancelled
// editor or a missing selection leaves the calendar and the list as they were.
void CDaysOffTab::Run(TCommand command)
{
    if (!CanChange())
        return;
    int row = -1;
    CDateWindow period;
    if (command == TCommand::add) {
        const trv::OleDate now = trv::OleDate::GetCurrentTime();
        const trv::OleDate today(now.GetYear(), now.GetMonth(), now.GetDay());
        // Built from year, month and day alone, so the proposed one-day period carries no time of
        // day.
        period.Assign(today, today, "", "", 0);
    } else {
        row = SelectedRow(command == TCommand::edit ? "EditIt" : "DeleteIt");
        if (row < 0)
            return;
        const CDateWindow& shown = *(*ShownCalendar())[row];
        // A copy is edited, not the calendar's own window; the page's EditPeriod is what writes
        // the new dates back. For a delete the copy goes unused, as DeletePeriod needs just the
        // row.
        period.Assign(shown.startDate, shown.endDate, shown.description, shown.code,
                      shown.generalMark);
    }
    // The default answer is No, and the question comes before the date editor, so a refusal spares
    // the user from filling it in.
    if (const char* question = QuestionKey(command))
        if (trv::GetUserPrompt().AskQuestion(question, Translate(question), false,
                                             trv::PromptAnswer::No) != trv::PromptAnswer::Yes)
            return;
    if (command != TCommand::remove && !AskPeriod(period))
        return;
    {
        // Taken once the date editor closed: the search reads these calendars.
        const std::string name =
            metaObject()->className() + std::string(DaysOffCommandName(static_cast<int>(command)));
        // The class name is that of the actual page, for instance
        // "CCustomersTabDayOff::OnAddDayOff". The string is declared before the lock and therefore
        // outlives it.
        const CStepLock lock(name.c_str());
        if (command == TCommand::add)
            AddPeriod(period);
        else if (command == TCommand::edit)
            EditPeriod(row, period);
        else
            DeletePeriod(row);
    }
    // Runs after the lock's block has ended. The row number must not be used past this point,
    // since the refilled list may be shorter or in another order.
    Reload();
}

// ---- The form ------------------------------------------------------------------------------

void BuildDaysOffTabForm(QDialog& dialog)
{
    using Page = CDaysOffTab;
    dialog.resize(576, 400);
    Placed(dialog, Page::kGroupId, QRect(4, 2, 568, 390), new QGroupBox("DayOff"));
    Placed(dialog, Page::kListId, QRect(12, 22, 552, 326), new CGeneralListCtrl);
    const std::pair<int, const char*> buttons[] = {{Page::kAddId, "ButtonAdd"},
                                                   {Page::kEditId, "ButtonEdit"},
                                                   {Page::kDeleteId, "ButtonDelete"}};
    // The buttons start at 12, 120 and 228: a width of 100 and a gap of 8.
    int left = 12;
    for (const auto& [id, caption] : buttons) {
        Placed(dialog, id, QRect(left, 356, 100, 26), new QPushButton(caption));
        left += 108;
    }
}
