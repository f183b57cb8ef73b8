#pragma once

#include "controls/GeneralDlg.h"
#include "document/DlgFixOrderTimes.h"
#include "platform/OleDate.h"

// The window that pins a stop's day and its arrival and leave times, each time optional.
class CFixOrderTimesWindow : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 496;
    static constexpr int kDateId = 1512;
    static constexpr int kArrivalId = 1518;
    static constexpr int kLeaveId = 1730;
    static constexpr int kUseArrivalId = 2024;
    static constexpr int kUseLeaveId = 2044;

    explicit CFixOrderTimesWindow(QWidget* parent = nullptr);

    trv::OleDate m_date;
    int m_useArrival = 0;
    int m_useLeave = 0;
    int m_arrival = 0; // minutes from the day's midnight
    int m_leave = 0;

    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    bool OnCommand(int id) override;
};

// The fixed-times dialog the document asks.
class CFixOrderTimesDialog : public CDlgFixOrderTimes
{
  public:
    explicit CFixOrderTimesDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    bool DoModal(TFixOrderTimesValues& values) override;

  private:
    QWidget* m_parent;
};

void BuildFixOrderTimesForm(QDialog& dialog);
