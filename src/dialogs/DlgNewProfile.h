#pragma once

#include "controls/GeneralDlg.h"

#include <string>
#include <vector>

// Asks the name of a new profile and the listed profile it is copied from. OK refuses a blank
// name and a name already listed (letter case and surrounding blanks ignored).
class CDlgNewProfile : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 475;
    static constexpr int kNameId = 1729;
    static constexpr int kCopyFromId = 1827;

    explicit CDlgNewProfile(QWidget* parent = nullptr);

    // The names offered to copy from, in list order, and the one to preselect (the first entry
    // that begins with it, ignoring case).
    void SetNames(std::vector<std::string> names, std::string preselected);
    // The typed name, trimmed, once OK was taken.
    const std::string& GetName() const { return m_name; }
    // The position chosen to copy from; -1 for none.
    int GetCopyFrom() const { return m_copyFrom; }

    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    std::vector<std::string> m_names;
    std::string m_preselected;
    std::string m_name;
    int m_copyFrom = -1;
};

void RegisterNewProfileForm();
