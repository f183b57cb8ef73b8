#pragma once

#include "KLV/Utils.h"
#include "dialogs/OrdersTab.h"
#include "dialogs/TimeWindowsManager.h"
#include "model/TimeWindow.h"
#include "platform/OleDate.h"

class COrder;
class QDialog;

// When the order may be served: the customer's opening windows, the order's own window with
// day offsets, its first and last dates and the opening week days. Check reads and refuses;
// Save writes what Check read.
class COrdersTabTimes : public COrdersTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 401;
    enum ControlId
    {
        kEditId = 1002,
        kAddId = 1049,
        kDeleteId = 1058,
        kEndId = 1467,
        kFirstDateId = 1476,
        kLastDateId = 1477,
        kNoFirstDateId = 1489,
        kNoLastDateId = 1490,
        kWindowListId = 1395,
        kStartId = 1831,
        kStartEnabledId = 1877,
        kEndEnabledId = 1878,
        kEndAfterId = 1911,
        kStartBeforeId = 2017,
        kEndBeforeId = 2048,
        kStartAfterId = 2050,
        kTimesGroupId = 2173,
        kDaysGroupId = 2174,
    };
    // Monday to Sunday, bits 0 to 6 of the opening-days mask.
    static constexpr int kDayIds[7] = {1907, 2023, 1912, 1914, 1660, 1915, 1916};

    COrdersTabTimes();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;
    void SetOrderKindCaptions(bool delivery) override;

    // The customer's opening table as edited here, with its settings.
    const CTimeTable& GetTimeTable() const { return m_table; }
    // Another table from the editor (a place looked up on another page); marks the page.
    void SetTimeTable(const CTimeTable& table);

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    void UpdateControls() override;

  private:
    // The order's window and opening-days mask as the controls give them.
    struct Accepted
    {
        CTimeWindow window;
        int32_t weekDayMask = 0;
    };
    bool Read(Accepted& accepted);
    void ConnectCommands();
    static int32_t WithOffset(int32_t minutes, bool dayBefore, bool dayAfter);

    CTimeTable m_table;
    CTimeWindowsManager m_manager;
    trv::OleDate m_firstDate;
    trv::OleDate m_lastDate;
    int m_noFirstDate = 0;
    int m_noLastDate = 0;
    int m_start = kUnsetTime;
    int m_end = kUnsetTime;
    int m_startEnabled = 0;
    int m_endEnabled = 0;
    int m_offsets[4] = {0, 0, 0, 0}; // start before, start after, end before, end after
    int m_days[7] = {0, 0, 0, 0, 0, 0, 0};
    const COrder* m_loaded = nullptr;
};

// The delivery times page's form.
void BuildOrdersTabTimesForm(QDialog& dialog);
