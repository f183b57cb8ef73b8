/*
 * Fills a tabbed editor for one order line: a details page, then the customer's place and opening
 * hours when the setting puts customers in the lines. The dialog keeps the caller's line pointer,
 * not a copy, so the line must still exist when the tabs are created.
 */
#include "dialogs/DlgEditOrderLineTab.h"

#include "KLV/Translate.h"
#include "controls/GeneralTabCtrl.h"
#include "dialogs/DlgLocationTab.h"
#include "dialogs/DlgOrderLineTabDetails.h"
#include "model/OrderLine.h"
#include "params/Parameters.h"

CDlgEditOrderLineTab::CDlgEditOrderLineTab(const std::string& titleKey, COrderLine* line,
                                           int collection, QWidget* parent)
    : CDlgEditTabSingle(titleKey, parent), m_line(line), m_collection(collection)
{
}

int CDlgEditOrderLineTab::GetSliceCount() const
{
    return m_details != nullptr ? m_details->GetSliceCount() : 0;
}

void CDlgEditOrderLineTab::CreateTabs()
{
    CGeneralTabCtrl* tabs = GetTabCtrl();
    auto add = [tabs](const char* captionKey, CTab* page) {
        tabs->AddTab(QString::fromStdString(Translate(captionKey)), page, 0, true);
    };
    m_details = new CDlgOrderLineTabDetails;
    // The mode is read here once, so SetSplitMode has to be called before this point.
    m_details->SetLine(m_line, m_detailsMode != 0);
    add("Details", m_details);
    // A null line still gets its details page; the pages below point into the line's customer.
    if (UserParameters().CustomerInOrderLines == 0 || m_line == nullptr)
        return;
    // The times page exists before the customer page looks a place up into it.
    m_times = new CDlgLocationTabTimes(m_collection);
    m_times->SetTimeTable(&m_line->customer.location.openingHours);
    m_location = new CDlgLocationTab(m_collection);
    m_location->SetLocation(&m_line->customer.location);
    m_location->SetTimesPage(m_times);
    add("Customer", m_location);
    add(m_collection != 0 ? "CollectionTimes" : "DeliveryTimes", m_times);
}
