#pragma once

#include "controls/Tab.h"
#include "document/AssignToAll.h"

class CTrevantorDoc;

// The fleet-wide driving and rest rules: how long a driver drives without a stop, what counts
// as a rest, the shortest sleep, and whether a rest may be taken at a customer or a warehouse.
class CDlgResourcesOptionsDriving : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 406;
    static constexpr int kMaxDrivingId = 1628;
    static constexpr int kRestTimeId = 1629;
    static constexpr int kMinimumRestId = 1630;
    static constexpr int kMinimumSleepId = 1631;
    static constexpr int kRestAtCustomerId = 1625;
    static constexpr int kRestAtWarehouseId = 1626;
    static constexpr int kDrivingHeaderId = 1373;
    static constexpr int kStopHeaderId = 1374;
    static constexpr int kSleepingHeaderId = 1375;

    explicit CDlgResourcesOptionsDriving(CTrevantorDoc& document);

    // Reads and checks the page, then keeps the rules in the parameters and their file; a changed
    // rule re-evaluates a running search. False, with nothing stored, when a time is refused.
    bool SaveOptions() override;
    bool Check() override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    CTrevantorDoc& m_document;
    TDrivingRules m_rules;
};

void RegisterResourcesOptionsDrivingForm();
