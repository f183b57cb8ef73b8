#pragma once

#include "controls/GeneralDlg.h"
#include "document/DlgSetDate.h"
#include "platform/OleDate.h"

#include <string>

// The window that picks one day on a month calendar, with the number of planning days or, for a
// caller that wants a day alone, the "OnlyGrouping" box. It only chooses: the caller stores.
class CSetDateWindow : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 346;
    static constexpr int kCalendarId = 1332;
    static constexpr int kDaysLabelId = 2107;
    static constexpr int kDaysId = 2111;
    static constexpr int kOnlyGroupingId = 1906;

    explicit CSetDateWindow(CDlgSetDate::EMode mode, QWidget* parent = nullptr);

    // The day shown first (none: tomorrow) and the document's period days (-1: none set).
    void Propose(const CDlgSetDate::TChoice& choice);
    // The answer once OK was taken.
    CDlgSetDate::TChoice Choice() const;
    CDlgSetDate::EMode GetMode() const { return m_mode; }

    std::string m_title;
    int m_days = 1;
    int m_onlyGrouping = 0;

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    // Reads the controls and the calendar's day; false when a control refused its value.
    bool ReadChoice();

  private:
    CDlgSetDate::EMode m_mode;
    trv::OleDate m_chosenDate;
    int m_proposedPeriod = -1;
    int m_year = 1980;
    int m_month = 1;
    int m_day = 1;
};

// The date choice the document asks, through the window.
class CSetDateDialog : public CDlgSetDate
{
  public:
    explicit CSetDateDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    bool DoModal(EMode mode, const std::string& caption, TChoice& choice) override;
    bool DoModalPeriod(trv::OleDate& from, trv::OleDate& to) override;

  private:
    QWidget* m_parent;
};

// The From and To days of a custom report; both start at now and To may come before From.
class CDlgSetDatePeriod : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 497;
    static constexpr int kFromId = 1464;
    static constexpr int kToId = 1253;

    explicit CDlgSetDatePeriod(QWidget* parent = nullptr);

    trv::OleDate m_from;
    trv::OleDate m_to;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
};

void RegisterSetDateForms();
