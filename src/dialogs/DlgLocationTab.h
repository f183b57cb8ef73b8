#pragma once

#include "controls/Tab.h"
#include "dialogs/LocationFields.h"
#include "dialogs/TimeWindowsManager.h"
#include "model/Locations.h"
#include "model/TimeWindow.h"

#include <memory>

class CDlgLocationTabTimes;
class HeadlessRunContext;
class IRunContext;
class QDialog;

// The place of an order line's own customer: code, name, address and phone, looked up by code or
// name and checked against the routing nodes. Edits a copy; Save writes the copy into the bound
// location, without its geographic identity when the place was changed.
class CDlgLocationTab : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 556;
    enum ControlId
    {
        kStreetId = 1542,
        kGroupId = 1606,
        kTownId = 1643,
        kPostcodeId = 1644,
        kNameId = 1645,
        kCodeId = 1646,
        kMoreId = 1655,
        kCheckId = 1658,
        kPhoneId = 1733,
    };

    explicit CDlgLocationTab(int collection);
    ~CDlgLocationTab() override;

    // The location edited (not owned); set before the page is created.
    void SetLocation(TLocationData* location) { m_bound = location; }
    // The page whose windows a looked-up place replaces (may be null).
    void SetTimesPage(CDlgLocationTabTimes* times) { m_times = times; }
    // What the node check runs against; without one, the plan's date alone.
    void SetRunContext(IRunContext* context) { m_context = context; }

    bool Save(void* record) override;

    // A code or name left in its edit looks the place up.
    void LookUpLocation(bool byCode);
    void CheckLocation();

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    int m_collection;
    TLocationData* m_bound = nullptr;
    TLocationData m_location;
    CLocationFields m_fields;
    CDlgLocationTabTimes* m_times = nullptr;
    IRunContext* m_context = nullptr;
    std::unique_ptr<HeadlessRunContext> m_headlessContext;
};

// The opening windows of an order line's own customer. Edits a copy; Save writes it into the
// bound table.
class CDlgLocationTabTimes : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 562;
    enum ControlId
    {
        kEditId = 1002,
        kAddId = 1049,
        kDeleteId = 1058,
        kListId = 1395,
        kCaptionId = 1852,
    };

    explicit CDlgLocationTabTimes(int collection);

    // The table edited (not owned); set before the page is created.
    void SetTimeTable(CTimeTable* table) { m_bound = table; }
    // Another table (a place looked up on the customer page); marks the page.
    void ReplaceTimeTable(const CTimeTable& table);
    const CTimeTable& GetTimeTable() const { return m_table; }

    bool Save(void* record) override;

  protected:
    bool OnInitDialog() override;

  private:
    void Command(int result);

    int m_collection;
    CTimeTable* m_bound = nullptr;
    CTimeTable m_table;
    CTimeWindowsManager m_manager;
};

void BuildLocationTabForm(QDialog& dialog);
void BuildLocationTabTimesForm(QDialog& dialog);
