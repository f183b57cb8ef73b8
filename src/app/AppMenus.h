#pragma once

#include "document/AdditionalMenus.h"

#include <functional>
#include <string>
#include <vector>

class CMenuFilter;
class CTrevantorDoc;

// ---- What the installation hides ---------------------------------------------------------------

// The installation and parameter facts that decide which commands and controls the program hides.
struct TMenuSetupInputs
{
    bool noCompanyFile = false;
    int schedulingTime = 0;
    int loadingProblem = 0;
    int quantitiesControl = 0;
    std::string profile;             // upper-cased
    bool showRouteModule = false;    // "Config.ini" [Additional Modules] "Show Route Module"
    bool realTimeLoadDefined = true; // the definition "CUSTOMER_REAL_TIME_LOAD" opens
};

// The facts as this installation has them: the parameters, "Config.ini" beside the program and
// the real-time load definition.
TMenuSetupInputs ReadMenuSetupInputs(bool noCompanyFile);

// Fills the menu filter and the hidden-control table (pages registered whole are left out of
// their tabbed dialogs). Ids a template lacks are ignored when the dialog hides them.
void SetupMenus(const TMenuSetupInputs& inputs, CMenuFilter& filter);

// ---- The additional applications ---------------------------------------------------------------

// What a parameter's keywords are replaced by. A date part 0 is no date.
struct TMenuKeywordValues
{
    int schedulingDay = 0, schedulingMonth = 0, schedulingYear = 0;
    int schedulingRange = 0;
    int todayDay = 0, todayMonth = 0, todayYear = 0;
};

// The parameter text with its date keywords replaced, every occurrence; "NOW" only when the text
// holds no "NOW_YYYYMMAA". "STOP_ENGINE" and "SAVE_SOLUTION" stay.
std::string ReplaceMenuKeywords(std::string text, const TMenuKeywordValues& values);

// The program or document of an entry, absolute: one without ":" that does not start with a
// separator is under the program folder.
std::string AdditionalProgramPath(const std::string& program, const std::string& programFolder);

// Starts an additional application: a program with its argument list, or a document or web
// address with the program associated to it.
using AdditionalStarter =
    std::function<void(const std::string& program, const std::vector<std::string>& arguments)>;
void StartAdditionalApplication(const std::string& program,
                                const std::vector<std::string>& arguments);

// The application's handler of commands 63800 to 63850 and of the document's extra actions:
// the entry's parameters are filled from the plan, the engine paused or the plan saved when
// they ask, and the program started with one argument per parameter line.
class CAppAdditionalMenuHandler : public CAdditionalMenuHandler
{
  public:
    explicit CAppAdditionalMenuHandler(CTrevantorDoc& document);
    void OnAdditionalMenu(unsigned command) override;
    // Tests record the start instead.
    void SetStarter(AdditionalStarter starter) { m_starter = std::move(starter); }

  private:
    CTrevantorDoc& m_doc;
    AdditionalStarter m_starter;
};

// ---- The report and user menus of the frame ----------------------------------------------------

struct TMenuItemEntry
{
    unsigned id = 0; // 0 is a separator
    std::string text;
};

inline constexpr unsigned kFirstCrystalReportCommand = 62400;
inline constexpr unsigned kLastCrystalReportCommand = 62500;
inline constexpr unsigned kFirstCustomReportCommand = 63000;
inline constexpr unsigned kLastAdditionalMenuCommand = 63850;

// "N=label" lines as items 63000 + N; lines without "=" or with ids outside the custom report
// ranges are skipped (traced).
std::vector<TMenuItemEntry> CustomReportItems(const std::vector<std::string>& lines);

// The report files "Crystal/Actual/*.ini" of the reports folder, sorted by name, as items from
// 62400: the text is "REPORT_MENU_NAME" of [STRINGS] or the file's "AvailableReports_Labels"
// label. A non-empty `available` (file names) lists the only files added; files past 62500 are
// skipped.
std::vector<TMenuItemEntry> CrystalReportItems(const std::string& reportsFolder,
                                               const std::vector<std::string>& available,
                                               const std::vector<std::string>& labels);

// The ribbon's report menu: the crystal items, then, when there are custom lines, a separator and
// the custom items.
std::vector<TMenuItemEntry> RibbonReportItems(const std::string& reportsFolder,
                                              const std::vector<std::string>& available,
                                              const std::vector<std::string>& labels,
                                              const std::vector<std::string>& customLines);

// The ribbon's report menu as the installation has it: the report files of "Reports/", the
// company's report list ("AvailableReports", "AvailableReports_Labels") and the "Custom Reports"
// of "reports/user_reports.ini" in the program folder.
std::vector<TMenuItemEntry> InstallationReportItems(const std::string& programFolder,
                                                    const std::string& alias);

// "ADDITIONAL_MENUS_NAMES" lines as items from 63800, at most 51.
std::vector<TMenuItemEntry> UserMenuItems(const std::vector<std::string>& nameLines);
