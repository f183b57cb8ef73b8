#pragma once

#include "controls/GeneralDlg.h"
#include "model/DateTable.h"

#include <string>

class QDialog;

// One days-off period: a start date, an end date and a description. The order of the dates is
// the caller's matter: an end before the start is taken as typed.
class CDlgEditDate : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 2061;
    static constexpr int kStartId = 1482;
    static constexpr int kEndId = 1950;
    static constexpr int kDescriptionId = 1371;

    explicit CDlgEditDate(QWidget* parent = nullptr);

    // The period shown, and after OK the period edited: the dates, an empty code and
    // description, and the dialog's kind.
    CDateWindow m_window;
    std::string m_description;
    int m_kind = 0;

    void OnOK() override;

  protected:
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    trv::OleDate m_start;
    trv::OleDate m_end;
};

void BuildEditDateForm(QDialog& dialog);
