/*
 * Builds the locator pane and the address search window on first request, then keeps them and
 * links them to the document, the map and each other. The search dialog reaches the locator
 * through two callbacks: one asks whether a location is selected, the other assigns a found point
 * to it. Requests from the locator dialog go the opposite way, to the document or to the frame's
 * views. The map pointer is remembered here, so dialogs made before or after the map view both
 * receive it.
 */
#include "app/LocatorWindows.h"

#include "KLV/AppGlobals.h"
#include "KLV/Translate.h"
#include "controls/DockPane.h"
#include "dialogs/DlgNodeErr.h"
#include "dialogs/DlgSearchAddress.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"
#include "optimiser/RunNodes.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "routing/Locator.h"
#include "routing/LocatorReview.h"

#include <QMainWindow>

namespace {

constexpr int kLocatorPaneWidth = 715;
constexpr int kLocatorPaneHeight = 161;

} // namespace

// The address search as the document's modeless window: made once, then shown and hidden.
class CLocatorWindows::SearchWindow : public CModelessWindow
{
  public:
    SearchWindow(CDlgSearchAddress& dialog, QWidget& parent) : m_dialog(dialog), m_parent(parent) {}
    void Create() override { m_dialog.Create(&m_parent); }
    bool IsVisible() const override { return m_dialog.isVisible(); }
    void Show(bool show) override { show ? m_dialog.show() : m_dialog.hide(); }
    void BringToFront() override
    {
        m_dialog.raise();
        m_dialog.activateWindow();
    }
    void CenterWindow() override
    {
        // Both rectangles include the window frame, and move() also places the frame's corner, so
        // the sums agree. A 400 by 300 dialog over a 1000 by 800 parent at 0,0 lands at 300,250.
        QRect placed = m_dialog.frameGeometry();
        placed.moveCenter(m_parent.frameGeometry().center());
        m_dialog.move(placed.topLeft());
    }

  private:
    CDlgSearchAddress& m_dialog;
    QWidget& m_parent;
};

CLocatorWindows::CLocatorWindows(CTrevantorDoc& document, DocumentViews& views, QMainWindow& frame)
    : m_doc(document), m_views(views), m_frame(frame)
{
    // The forms are registered here, ahead of the methods that create the dialogs.
    RegisterLocatorForms();
    RegisterSearchAddressForm();
    RegisterNodeErrForm();
}

CLocatorWindows::~CLocatorWindows()
{
    // The dialog leaves the pane before it goes, so the pane never looks at a deleted dialog.
    if (m_pane && m_locator && m_pane->widget() == m_locator.get())
        m_pane->setWidget(nullptr);
}

CGeneralDockablePane* CLocatorWindows::CreateLocatorPane()
{
    if (m_pane)
        return m_pane;
    // The dialog exists before m_pane is set, so a non-null pane implies a dialog;
    // LocatorHasSelection relies on this. The map may still be null here, and SetMap then supplies
    // it later.
    m_locator = std::make_unique<CDlgLocator>();
    m_locator->SetLocator(m_doc.Locator());
    m_locator->SetMap(m_map);
    m_locator->SetHost(this);
    m_pane = new CGeneralDockablePane;
    m_pane->Create(Translate("LOCATOR"), CDlgLocator::kTemplateId, m_locator.get(), &m_frame,
                   QRect(0, 0, kLocatorPaneWidth, kLocatorPaneHeight), kLocatorPaneId);
    m_pane->setAllowedAreas(Qt::AllDockWidgetAreas);
    m_frame.addDockWidget(Qt::BottomDockWidgetArea, m_pane);
    m_pane->hide();
    return m_pane;
}

CModelessWindow* CLocatorWindows::SearchAddressWindow()
{
    if (m_searchWindow)
        return m_searchWindow.get();
    m_search = std::make_unique<CDlgSearchAddress>();
    // The cast gives null when the document's locator is not a CLocatorGeocoder.
    m_search->SetGeocoder(dynamic_cast<CLocatorGeocoder*>(m_doc.Locator()));
    m_search->SetMap(m_map);
    m_search->webMapEndpoint = ReadWebMapUrl();
    // Both callbacks capture this object, which owns the dialog, so they must not be copied to
    // anything that lives longer.
    m_search->locatorReady = [this] { return LocatorHasSelection(); };
    m_search->assignToLocator = [this](double longitude, double latitude) {
        AssignPointToLocation(longitude, latitude);
    };
    // The wrapper only refers to the dialog. It is declared after m_search in the class, so it is
    // destroyed first.
    m_searchWindow = std::make_unique<SearchWindow>(*m_search, m_frame);
    return m_searchWindow.get();
}

void CLocatorWindows::SetMap(MapMarkerSink* map)
{
    m_map = map;
    if (m_locator)
        m_locator->SetMap(map);
    if (m_search)
        m_search->SetMap(map);
}

bool CLocatorWindows::LocatorHasSelection() const
{
    return m_pane && m_pane->isVisible() && m_locator->HasSelectedEntry();
}

void CLocatorWindows::AssignPointToLocation(double longitude, double latitude)
{
    // Without a visible pane and a selected location the point is dropped silently.
    if (LocatorHasSelection())
        m_locator->AssignPosition(longitude, latitude);
}

bool CLocatorWindows::AssignedNotExported() const
{
    return m_locator && m_locator->AssignedNotExported();
}

void CLocatorWindows::RefillLocatorList()
{
    if (m_locator)
        m_locator->FillList(0);
}

void CLocatorWindows::ClearLocatorLists()
{
    if (!m_locator)
        return;
    for (CListCtrlLocations* list : {m_locator->Locations(), m_locator->Candidates()})
        if (list != nullptr)
            list->DeleteAllRows();
}

bool CLocatorWindows::ChoosePossibleNodes(CCheckedNodesList& checked, const CSchNodesList& nodes,
                                          bool singleChoice, std::string& postcode,
                                          std::string& city)
{
    CModelPlanLocations plan;
    bool chosen = false;
    std::string chosenPostcode;
    std::string chosenCity;
    // A true result here means no node needed the dialog. That is success for a whole check, but
    // in single choice nobody picked a candidate, so the answer is false and postcode and city
    // keep the caller's values.
    if (CDlgNodeErr::ChoosePossibleNodes(checked, nodes, &plan, singleChoice, chosen,
                                         chosenPostcode, chosenCity))
        return !singleChoice; // nothing unresolved: no place to hand back
    if (singleChoice && chosen) {
        postcode = chosenPostcode;
        city = chosenCity;
    }
    return chosen;
}

bool CLocatorWindows::HasOptimiser() const
{
    return m_doc.Engine() != nullptr;
}

void CLocatorWindows::PauseAllTimers(bool pause)
{
    m_doc.PauseAllTimers(pause);
}

void CLocatorWindows::RePlay()
{
    m_doc.RePlay(false, false);
}

void CLocatorWindows::ShowLocatorPane(bool show)
{
    m_views.ShowLocatorPane(show);
}

void CLocatorWindows::ShowInfoPane(bool show)
{
    m_views.ShowInfoPane(show);
}

void CLocatorWindows::UpdateEngineData()
{
    m_doc.UpdateEngineData(true, 0, 1);
}

void CLocatorWindows::SearchAddress(const std::string& country, const std::string& postcode,
                                    const std::string& city, const std::string& street,
                                    const std::string& suburb)
{
    // The document's command makes the window or toggles it; the locator always wants it shown.
    m_doc.OnSearchAddress();
    // The command may just have hidden a window that was open, so visibility is tested again
    // afterwards. This call also guarantees that m_search exists for the lines below.
    CModelessWindow* window = SearchAddressWindow();
    if (!window->IsVisible()) {
        window->Show(true);
        window->BringToFront();
    }
    // The address must be in the fields before the search starts.
    m_search->SetAddress(country, postcode, city, street, suburb);
    m_search->OnSearch();
}

std::string CLocatorWindows::CompanyName() const
{
    return trv::GetCompanyName();
}
