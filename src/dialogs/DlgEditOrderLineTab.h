#pragma once

#include "controls/DlgEditTabSingle.h"

#include <string>

class CDlgLocationTab;
class CDlgLocationTabTimes;
class CDlgOrderLineTabDetails;
class COrderLine;

// The tabbed editor of one order line: its details and, when lines carry their own customer,
// that customer's place and opening windows. OK checks every page before any writes; the
// caller reads the line and the gathered flags afterwards.
class CDlgEditOrderLineTab : public CDlgEditTabSingle
{
    Q_OBJECT

  public:
    // `titleKey` becomes the caption; `collection` words the customer pages for a collection.
    CDlgEditOrderLineTab(const std::string& titleKey, COrderLine* line, int collection,
                         QWidget* parent = nullptr);

    // Split mode: the details page asks for the part to split off or the number of slices.
    void SetSplitMode(bool split) { m_detailsMode = split ? 1 : 0; }
    // The details page's slice count (0 when empty or without the page).
    int GetSliceCount() const;

    CDlgOrderLineTabDetails* GetDetailsPage() const { return m_details; }
    CDlgLocationTab* GetLocationPage() const { return m_location; }
    CDlgLocationTabTimes* GetTimesPage() const { return m_times; }

  protected:
    void CreateTabs() override;

  private:
    COrderLine* m_line;
    int m_collection;
    int m_detailsMode = 0;
    CDlgOrderLineTabDetails* m_details = nullptr;
    CDlgLocationTab* m_location = nullptr;
    CDlgLocationTabTimes* m_times = nullptr;
};
