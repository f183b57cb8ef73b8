#pragma once

#include "controls/Tab.h"
#include "document/EnvironmentOptions.h"

#include <string>
#include <vector>

class DocumentRunViews;
class QComboBox;

// The "General" page of the environment options: the language, the map's country and default
// view, and the start-up and import behaviour. Three of its checks are kept hidden: their values
// are loaded and stored all the same.
class CDlgTabOptions : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 396;
    static constexpr int kCountryId = 2053;
    static constexpr int kLanguageId = 2054;
    static constexpr int kAskFileNamesId = 1818;
    static constexpr int kStartingDialogId = 1390;
    static constexpr int kSchedulingStepId = 1429;
    static constexpr int kFlatEditingId = 1903;
    static constexpr int kDefaultViewId = 1271;
    static constexpr int kCurrentViewId = 1855;

    // `views` answers the map-view buttons; null without windows.
    explicit CDlgTabOptions(DocumentRunViews* views = nullptr);

    bool SaveOptions() override;
    // Both write [MapView] at once, whatever OK or Cancel does later.
    void OnAssignDefaultView();
    void OnAssignCurrentViewAsDefault();

    // The country code of each position of the country list.
    const std::vector<int>& CountryCodes() const { return m_countryCodes; }
    QComboBox* Countries() const;
    QComboBox* Languages() const;

  protected:
    bool OnInitDialog() override;

  private:
    void FillCountries();
    void FillLanguages();
    bool IsChecked(int id) const;
    // A language other than the opening one takes effect at the next start: Yes to "Restart it
    // now?" closes the program as its Exit does and starts it again.
    void AskToRestart();
    void SetChecked(int id, bool checked);

    DocumentRunViews* m_views;
    TGeneralOptions m_options;
    std::vector<int> m_countryCodes;
    std::string m_openingLanguage;
};

void RegisterTabOptionsForm();
