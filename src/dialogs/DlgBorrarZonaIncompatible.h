#pragma once

#include "controls/GeneralDlg.h"

#include <string>

// The confirmation of deleting a zone or a rule, with an optional box to delete it from the
// company's table as well.
class CDlgBorrarZonaIncompatible : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 731;
    static constexpr int kDatabaseId = 1906;
    static constexpr int kTextId = 2190;

    explicit CDlgBorrarZonaIncompatible(QWidget* parent = nullptr);

    // Replaces the question when not empty (a dictionary key).
    std::string m_text;
    // In: whether the box may be ticked (it is, and enabled); out: whether it was ticked.
    bool m_database = false;
    bool m_showBox = true;

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
};

void RegisterDeleteConfirmationForm();
