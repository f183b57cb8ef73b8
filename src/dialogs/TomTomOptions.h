#pragma once

#include "controls/Tab.h"
#include "document/EnvironmentOptions.h"

#include <QTimer>

#include <memory>
#include <optional>

class CTrevantorDoc;

// The "TomTom" page of the environment options: the itinerary files for navigation devices and
// the fleet-service account, its status and its periodic status poll. The account is tested off
// the GUI thread once typing pauses; a newer test supersedes an older one.
class CTomTomOptions : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 677;
    static constexpr int kFilesId = 1820;
    static constexpr int kOneTripOneFileId = 1819;
    static constexpr int kFolderId = 2109;
    static constexpr int kBrowseId = 2019;
    static constexpr int kAccountId = 2110;
    static constexpr int kUserId = 2111;
    static constexpr int kPasswordId = 2112;
    static constexpr int kUrlId = 2113;
    static constexpr int kApiKeyId = 2114;
    static constexpr int kStatusId = 2115;
    static constexpr int kPollId = 1821;
    // The pause after typing before the account is tested.
    static constexpr int kTestDelayMs = 500;
    static constexpr int kPollPeriodMs = 60000;

    explicit CTomTomOptions(CTrevantorDoc& document, FleetAccountTest test = TestFleetAccount);
    ~CTomTomOptions() override;

    // The account test OK runs before anything is written, off the GUI thread with a wait
    // cursor; SaveOptions stores its answer in the connected flag.
    void TestAccountForSave();
    bool SaveOptions() override;
    // Gives the poll back as it was at opening.
    void OnCancel() override;

    void OnPollClicked();
    void OnBrowseFolder();
    void OnAccountChanged();

    // The status picture shows a working account.
    bool ShowsConnected() const { return m_showsConnected; }
    // Account tests started since opening.
    int AccountTests() const { return m_testsStarted; }

  protected:
    bool OnInitDialog() override;

  private:
    void StartAccountTest();
    void ShowStatus(bool connected);
    TFleetAccount TypedAccount() const;
    bool IsChecked(int id) const;

    CTrevantorDoc& m_document;
    FleetAccountTest m_test;
    TNavigationOptions m_options;
    QTimer m_testDelay;
    // Bumped by each test started: an answer of an older one is dropped.
    std::shared_ptr<int> m_testGeneration = std::make_shared<int>(0);
    int m_testsStarted = 0;
    bool m_initialised = false;
    bool m_showsConnected = false;
    // The poll parameter and the timer's period at opening (none when not armed).
    int m_pollAtOpening = 0;
    std::optional<int> m_pollPeriodAtOpening;
    std::optional<bool> m_connectedAtOk;
    bool m_pollClicked = false;
    bool m_restored = false;
};

void RegisterTomTomOptionsForm();
