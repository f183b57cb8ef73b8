#pragma once

#include "controls/GeneralDlg.h"
#include "controls/GeneralListCtrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLocator;
class LocationRecordWriter;
class MapMarkerSink;

// The lists of the locator dialog: a plain list control.
class CListCtrlLocations : public CGeneralListCtrl
{
    Q_OBJECT

  public:
    using CGeneralListCtrl::CGeneralListCtrl;
};

// Whether to assign the found position to the location, with the box that exports assigned
// locations automatically. Any answer but Cancel assigns.
class CDlgExportLocation : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 662;
    static constexpr int kTextId = 2014;
    static constexpr int kExportId = 2026;

    explicit CDlgExportLocation(QWidget* parent = nullptr);

    // The location the position goes to; empty when no particular one is meant.
    std::string m_strText;
    // The box's state, in and out.
    int m_bExport = 0;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
};

// What the locator dialog asks of the document and the main window.
class LocatorDialogHost
{
  public:
    virtual ~LocatorDialogHost() = default;
    virtual bool HasOptimiser() const = 0;
    virtual void PauseAllTimers(bool pause) = 0;
    virtual void RePlay() = 0;
    virtual void ShowLocatorPane(bool show) = 0;
    virtual void ShowInfoPane(bool show) = 0;
    // The derived data recomputed after a change made without an optimiser.
    virtual void UpdateEngineData() = 0;
    // Opens the address search filled with the address and runs it.
    virtual void SearchAddress(const std::string& country, const std::string& postcode,
                               const std::string& city, const std::string& street,
                               const std::string& suburb) = 0;
    // The running company, written with every exported location.
    virtual std::string CompanyName() const = 0;
};

// The review of the geocoder's entries: filter by status, show on the map, assign a candidate's
// position by hand, export to "LOCATIONS", list to CSV and go on planning.
class CDlgLocator : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 1310;
    static constexpr int kLocationsId = 1694;
    static constexpr int kCandidatesId = 1695;
    static constexpr int kContinueId = 2019;
    static constexpr int kListId = 8;
    static constexpr int kSelectAllId = 6;
    static constexpr int kExportId = 3;
    // The filter radios, in the order of kLocatorFilters.
    static constexpr int kFilterIds[8] = {1443, 1823, 1461, 1720, 1824, 1458, 1459, 1460};

    explicit CDlgLocator(QWidget* parent = nullptr);

    void SetLocator(CLocator* locator) { m_locator = locator; }
    void SetMap(MapMarkerSink* map) { m_map = map; }
    void SetHost(LocatorDialogHost* host) { m_host = host; }
    // The assignment question: false on Cancel; `exportAssigned` in and out. CDlgExportLocation
    // by default.
    std::function<bool(const std::string& text, int& exportAssigned)> askExportLocation;
    // The "LOCATIONS" writer; the fetch layer's by default.
    std::function<std::unique_ptr<LocationRecordWriter>()> makeWriter;
    // Opens a written file; OpenWithAssociatedProgram by default.
    std::function<void(const std::string&)> openFile;

    void FillList(int filter);
    void OnFilter(int radioIndex);
    void OnSelectAll();
    void OnExport();
    void OnListCsv();
    void OnContinue();
    void OnLocationChanged();
    void OnLocationDblClk();
    void OnCandidateChanged();
    void OnCandidateDblClk();
    // Gives the point to every selected entry after the question (the address search's and the
    // map's assignment too); nothing without a selected row.
    void AssignPosition(double longitude, double latitude);
    bool HasSelectedEntry() const { return !SelectedRows().empty(); }

    CListCtrlLocations* Locations() const;
    CListCtrlLocations* Candidates() const;
    const std::string& Title() const { return m_strTitle; }
    bool AssignedNotExported() const { return m_bAssignedNotExported != 0; }
    const std::string& MarkLabel() const { return m_strMarkLabel; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    // Enter and Esc do nothing in the pane.
    void OnOK() override {}
    void OnCancel() override {}

  protected:
    // Both lists reach the bottom; the buttons keep to the right and bottom, the radios to the
    // bottom; the locations list's width and the candidates' left edge scale with the width.
    void OnSize(int width, int height) override;

  private:
    std::vector<int> SelectedRows() const;
    std::vector<int> SelectedEntries() const;
    void ClearCandidates();
    bool HasOptimiser() const { return m_host != nullptr && m_host->HasOptimiser(); }

    std::string m_strTitle;
    int m_bAssignedNotExported = 0;
    std::string m_strMarkLabel;
    int m_nFilter = 0;
    int m_bExportAssigned = 0;
    int m_bSilentExport = 0;
    // The entry whose candidates the candidates list shows, -1 when it is empty: with several
    // rows selected the first in list order need not be the one that filled it.
    int m_nCandidatesEntry = -1;
    CLocator* m_locator = nullptr;
    MapMarkerSink* m_map = nullptr;
    LocatorDialogHost* m_host = nullptr;
};

void RegisterLocatorForms();
void BuildExportLocationForm(QDialog& dialog);
