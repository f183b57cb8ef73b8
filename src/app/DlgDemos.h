#pragma once

#include "controls/GeneralDlg.h"

#include <string>
#include <vector>

class CGeneralListCtrl;

// The company data sets an installation offers ("Posibles Demos" of the company file), one to
// choose at start-up; the choice is remembered for the next start. With none offered the
// dialog cancels itself.
class CDlgDemos : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 614;
    static constexpr int kListId = 1854;
    // Where the last choice is kept, under the user's "software\" key.
    static constexpr const char* kRegistryKey = "Corvane Labs\\Trevantor";
    static constexpr const char* kRegistryValue = "Empresa";

    // `companyFile` is the installation's "Empresa.ini".
    explicit CDlgDemos(std::string companyFile, QWidget* parent = nullptr);

    // The chosen data set; empty when none was.
    const std::string& GetChoice() const { return m_choice; }
    bool IsClosed() const { return m_closed; }
    const std::vector<std::string>& GetNames() const { return m_names; }

    void OnOK() override;
    void OnCancel() override;

  protected:
    bool OnInitDialog() override;

  private:
    CGeneralListCtrl* List() const;
    // The text a data set is shown with: its description in the selected language, else its
    // plain one.
    std::string Description(const std::string& name) const;

    std::string m_companyFile;
    std::vector<std::string> m_names;
    std::string m_choice;
    bool m_closed = false;
};

// The password of the chosen data set, asked before anything of it is loaded. The stored
// password is compared without regard to case; a wrong one is reported and may be typed again.
class CDlgPassDemos : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 660;
    static constexpr int kRequiredId = 2064;
    static constexpr int kDataSetId = 2006;
    static constexpr int kPasswordId = 2033;

    // `parametersFile` holds the data set's [Parameters] "Password".
    CDlgPassDemos(std::string dataSet, std::string parametersFile, QWidget* parent = nullptr);

    bool IsCancelled() const { return m_cancelled; }

    void OnOK() override;
    void OnCancel() override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;

  private:
    std::string m_dataSet;
    std::string m_parametersFile;
    bool m_cancelled = false;
};
