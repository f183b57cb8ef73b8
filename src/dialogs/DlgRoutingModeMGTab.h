#pragma once

#include "dialogs/DlgRoutingMapGuide.h"
#include "dialogs/DlgRoutingModeTab.h"

#include <QPointer>

#include <array>
#include <utility>

// The road-network page: the eleven road-class speeds, whether motorways are used and the
// quickest-to-shortest weighting, kept in the speed table or in the plan's own speed file.
class CDlgRoutingModeMGTab : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 547;
    // The speed boxes in the table's order (MotorwayFast ... ResidentAreasSlow).
    static constexpr std::array<int, 11> kSpeedIds = {1952, 1893, 1953, 1894, 1954, 1895,
                                                      1955, 1896, 2192, 1897, 1899};
    static constexpr int kDoNotUseMotorwaysId = 1957;
    static constexpr int kUseMotorwaysId = 2021;
    static constexpr int kShortestFastestId = 1951;

    CDlgRoutingModeMGTab(TRoutingModePlan plan, SpeedPageHost host,
                         TSpeedPageFiles files = ProcessSpeedPageFiles());

    // The parameters dialog's "save also to the company file" box.
    void SetAlsoCompanyFile(bool also) { m_alsoCompanyFile = also; }

    void LoadSpeedProfile();
    // Stores the page's values; true when any differs from the values stored before. A box that
    // refuses its value (after its message) stores nothing and reports no change.
    bool SaveSpeedProfile();
    bool SaveOptions() override;
    bool Check() override;
    void OnOK() override;

    const CSpeedProfile& Profile() const { return m_profile; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    TRoutingModePlan m_plan;
    SpeedPageHost m_host;
    bool m_alsoCompanyFile = false;
    CSpeedProfile m_profile;
    TSpeedTable m_values;
};

// The route dialog's routing mode page: a CDlgRoutingModeMGTab over the plan.
class CRoutingModeMGPage : public RoutingModePage
{
  public:
    explicit CRoutingModeMGPage(TRoutingModePlan plan) : m_plan(std::move(plan)) {}

    CTab* CreatePage() override;
    void SaveSpeedProfile() override;
    CDlgRoutingModeMGTab* Page() const { return m_page; }

  private:
    TRoutingModePlan m_plan;
    QPointer<CDlgRoutingModeMGTab> m_page;
};

void RegisterRoutingModeMGForm();
