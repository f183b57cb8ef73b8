/*
 * Mirrors a time table in a list and changes the table through a modal editor. Fill adds one row
 * per window in table order, so a row number doubles as a table index, and the commands rely on
 * that. Each change is therefore followed by a full Fill. The page must call Init and set
 * m_timeTable first; until then the commands return without effect.
 */
#include "dialogs/TimeWindowsManager.h"

#include "KLV/Translate.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgEditTime.h"
#include "model/TimeWindowEdit.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"

namespace {

constexpr int kTimeColumnWidth = 100;

} // namespace

void CTimeWindowsManager::Init(CGeneralListCtrl* list, const std::string& timeFormat,
                               QWidget* parent)
{
    m_list = list;
    m_timeFormat = timeFormat;
    m_parent = parent;
    if (m_list != nullptr) {
        // Old columns go first, so a second Init does not double them.
        m_list->DeleteAllColumns();
        for (const char* caption : {"DeliveryTimeFrom", "DeliveryTimeTo"})
            m_list->AddColumn(true, kTimeColumnWidth, 0, 0, caption);
        m_list->FitColumnsToWidth();
    }
    m_initialised = true;
}

void CTimeWindowsManager::Fill()
{
    if (!Ready())
        return;
    m_list->DeleteAllRows();
    for (int index = 0; index < m_timeTable->GetSize(); ++index) {
        const auto texts = TimeWindowRowTexts((*m_timeTable)[index], m_timeFormat);
        m_list->AddRow({texts[0], texts[1]});
    }
}

std::vector<int> CTimeWindowsManager::SelectedRows() const
{
    // Rows come out in ascending order, which DeleteWindows needs. The list is used unchecked
    // here, so callers test Ready() first.
    std::vector<int> rows;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_list->IsRowSelected(row))
            rows.push_back(row);
    return rows;
}

int CTimeWindowsManager::AddWindow(bool deliveryWording)
{
    if (!Ready())
        return 0;
    CDlgEditTime editor(m_parent);
    // The index -1 matches no window of the table, as this one is new; EditWindow passes the real
    // index.
    editor.SetTable(*m_timeTable, -1);
    editor.m_titleKey = deliveryWording ? "NewDeliveryTime" : "NewFactoryTime";
    if (editor.DoModal() != IDOK)
        return 0;
    m_timeTable->InsertWindow(editor.GetResult().start, editor.GetResult().end);
    Fill();
    return 1;
}

bool CTimeWindowsManager::EditWindow(bool deliveryWording)
{
    if (!Ready())
        return false;
    const std::vector<int> rows = SelectedRows();
    if (rows.size() > 1) {
        trv::GetUserPrompt().ShowMessage(
            "ErrorOnlyOneDeliveryTime",
            TranslateFormat("ErrorOnlyOneDeliveryTime", Translate("EditIt")),
            trv::MessageKind::Warning);
        return false;
    }
    // The page may have set a shorter table since the last Fill, so the row is checked against the
    // current size.
    if (rows.empty() || rows.front() >= m_timeTable->GetSize())
        return false;
    const int index = rows.front();
    const CTimeWindow window = (*m_timeTable)[index];
    CDlgEditTime editor(m_parent);
    editor.m_titleKey = deliveryWording ? "EditDeliveryTime" : "EditFactoryTime";
    editor.SetTable(*m_timeTable, index);
    // An OK that leaves the times as they were counts as no change and returns false.
    if (editor.DoModal() != IDOK || editor.GetResult() == window)
        return false;
    // The old window leaves the table before its replacement goes in, so the two are never in it
    // together.
    m_timeTable->RemoveAt(index);
    m_timeTable->InsertWindow(editor.GetResult().start, editor.GetResult().end);
    Fill();
    return true;
}

int CTimeWindowsManager::DeleteWindows(bool deliveryWording)
{
    if (!Ready())
        return 0;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return 0;
    const std::string texts =
        TimeWindowsListText(*m_timeTable, rows, TrevantorVariables().m_strTimeOfDayFormat);
    const bool several = rows.size() > 1;
    const char* key =
        deliveryWording
            ? (several ? "QuestionDeleteDeliveryTimes" : "QuestionDeleteDeliveryTime")
            : (several ? "QuestionDeleteWarehouseTimes" : "QuestionDeleteWarehouseTime");
    if (trv::GetUserPrompt().AskQuestion(key, TranslateFormat(key, texts), false,
                                         trv::PromptAnswer::No) != trv::PromptAnswer::Yes)
        return 0;
    // Removed from the back so that the remaining indexes stay valid. With rows 1 and 3, removing
    // 1 first would move the window of row 3 to index 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (*row < m_timeTable->GetSize())
            m_timeTable->RemoveAt(*row);
    Fill();
    return 1;
}
