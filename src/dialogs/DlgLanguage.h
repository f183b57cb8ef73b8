#pragma once

#include "controls/GeneralDlg.h"

#include <string>

class CGeneralListCtrl;

// The choice of the user interface's language among the installed dictionaries. After OK the
// opener reads the chosen language key.
class CDlgLanguage : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 353;
    static constexpr int kListId = 1333;

    explicit CDlgLanguage(QWidget* parent = nullptr);

    // Refuses to close without a chosen row.
    void OnOK() override;
    // The language key chosen by OK; empty before.
    const std::string& ChosenLanguage() const { return m_chosenLanguage; }
    CGeneralListCtrl* Languages() const;

  protected:
    bool OnInitDialog() override;

  private:
    std::string m_chosenLanguage;
};

void RegisterLanguageForm();
