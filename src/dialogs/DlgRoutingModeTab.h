#pragma once

#include "controls/Tab.h"
#include "params/SpeedPages.h"

#include <functional>

class CFormatEdit;
class CTrevantorDoc;

// What the routing mode pages need of the open plan; RoutingModePlanOf builds it over the
// document, tests record it.
struct TRoutingModePlan
{
    // Asked when needed: a route dialog outlives the plan it was made with.
    std::function<bool()> planLoaded;           // the plan was read from a plan file
    std::function<bool()> hasNodes;             // the planning nodes exist
    std::function<void()> recalculateDistances; // the document's distance recalculation
    std::function<void()> routeWithPlanSpeeds;  // routes read the plan's own speed file
};

TRoutingModePlan RoutingModePlanOf(CTrevantorDoc& document);

bool IsPlanLoaded(const TRoutingModePlan& plan);

// With planning nodes, asks "SpeedChangeRecalcDistances" and recalculates on Yes.
void OfferDistanceRecalculation(const TRoutingModePlan& plan);

// After a page refused its values at its host's OK: the host, closed by then, shows again on the
// page.
void ReturnToPage(CTab& page);

// A speed box in the catalogue's first number format, no minus.
void FormatSpeedBox(CFormatEdit* box);

// The routing-service page: quickest or shortest routes and the default speed of each road
// level.
class CDlgRoutingModeTab : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 545;
    static constexpr int kQuickestId = 1638;
    static constexpr int kShortestId = 1637;
    static constexpr int kFirstSpeedId = 1885; // road level 1; 1889 is level 5

    explicit CDlgRoutingModeTab(TRoutingModePlan plan,
                                TDefaultSpeedsFiles files = ProgramDefaultSpeedsFiles());

    void LoadDefaultSpeeds();
    bool SaveDefaultSpeeds();
    // Reads and stores the page; false, nothing written, when a box refuses its value.
    bool SaveOptions() override;
    bool Check() override;
    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    TRoutingModePlan m_plan;
    TDefaultSpeedsFiles m_files;
    TDefaultSpeeds m_speeds{};
    int m_routeMode = 0; // radio index: 0 quickest, 1 shortest
};

// Both routing mode pages' forms.
void RegisterRoutingModeForms();
