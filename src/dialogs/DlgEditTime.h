#pragma once

#include "controls/GeneralDlg.h"
#include "model/TimeWindow.h"
#include "model/TimeWindowEdit.h"

#include <string>

class QDialog;

// One opening window of a time table: a start and an end picker, each with boxes for the day
// before and the day after the planning day.
class CDlgEditTime : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 398;
    static constexpr int kStartId = 1831;
    static constexpr int kEndId = 1467;
    static constexpr int kStartBeforeId = 2027;
    static constexpr int kStartAfterId = 2046;
    static constexpr int kEndBeforeId = 1908;
    static constexpr int kEndAfterId = 1909;

    explicit CDlgEditTime(QWidget* parent = nullptr);

    // The table the window belongs to and its index (-1 for a new window): an existing window
    // shows its minutes.
    void SetTable(const CTimeTable& table, int index);
    // The window read after OK.
    const CTimeWindow& GetResult() const { return m_result; }

    // Dictionary key of the caption; empty keeps the form's.
    std::string m_titleKey;

    void OnOK() override;
    bool OnCommand(int id) override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    TDayOffsetBoxes ReadBoxes() const;
    void SetBoxes(const TDayOffsetBoxes& boxes);
    CTimeWindow ReadWindow() const;

    CTimeTable m_table;
    int m_index = -1;
    int m_storedStart = 0;
    int m_storedEnd = MinutesPerDay;
    int m_controlStart = 0;
    int m_controlEnd = 0;
    int m_shownStart = 0;
    int m_shownEnd = 0;
    CTimeWindow m_result;
};

void BuildEditTimeForm(QDialog& dialog);
