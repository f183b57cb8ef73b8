#pragma once

#include "controls/Tab.h"
#include "params/ProfileFiles.h"

#include <string>
#include <vector>

class CGeneralListCtrl;

// The "Profiles" page of the user parameters: the installed profiles (system ones in grey, the
// one in force marked), adding, editing and deleting them, and choosing the one in force, which
// OK stores in the parameters. Profile files are changed at once by their commands; only the
// choice waits for OK.
class CDlgParametersTabProfiles : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 424;
    static constexpr int kListId = 1432;
    static constexpr int kAddId = 1039;
    static constexpr int kEditId = 1183;
    static constexpr int kDeleteId = 1236;
    static constexpr int kSetAsDefaultId = 1187;
    static constexpr int kDescriptionId = 1527;
    // The state pictures of the rows.
    static constexpr int kOrdinaryPicture = 1;
    static constexpr int kInForcePicture = 2;

    CDlgParametersTabProfiles();

    void OnAddProfile();
    void OnEditProfile();
    void OnDeleteProfile();
    void OnSetAsDefault();
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

    const std::vector<ProfileItem>& Items() const { return m_items; }
    // The row of the profile in force, -1 for none.
    int GetCurrentRow() const { return m_currentRow; }
    CGeneralListCtrl* List() const;

  protected:
    bool OnInitDialog() override;

  private:
    void ReadProfiles();
    // Lists the items and marks the row whose base name is `inForce`.
    void FillProfileList(const std::string& inForce, bool scroll);
    // The items read again, the profile in force kept by its name.
    void Refresh(bool scroll);
    std::string CurrentProfileName() const;
    int SelectedRow() const;
    void ShowDescription();
    // Opens the editor; true when it stored changed captions.
    bool EditProfile(const std::string& file, const std::string& name, bool readOnly);

    std::vector<ProfileItem> m_items;
    int m_currentRow = -1;
    int m_initialRow = -1;
    std::string m_initialName; // the base name in force when the page was first filled
    bool m_filled = false;
    bool m_profileChanged = false;
    bool m_initialCaptionsChanged = false;
};

// The forms of the profiles page, the new-profile dialog and the profile editor.
void RegisterProfileForms();
