// The commands and controls the installation hides, the planner's additional applications and
// the report and user menus the frame builds.

#include "app/AppMenus.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/FileTypes.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/ConfigurationFiles.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "controls/MenuFilter.h"
#include "document/ReportMenus.h"
#include "document/TrevantorDoc.h"
#include "model/LookupTables.h"
#include "model/ModelContext.h"
#include "params/Parameters.h"
#include "platform/OleDate.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <unistd.h>

#define MENUS_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorApp::" method, __VA_ARGS__)

namespace {

// One dialog template and the ids of its controls to hide. The initializer_list only refers to its
// numbers, so an entry must not outlive the array behind them; the constant tables below last for
// the whole run.
struct THiddenControls
{
    int templateId;
    std::initializer_list<int> controls;
};

// Without a company file, what each dialog hides.
constexpr THiddenControls kNoCompanyControls[] = {
    {348, {1976, 1166, 1721, 1215, 1977, 1728, 1216, 1978, 1483, 1219, 2043}},
    {334, {1979, 1031, 1657, 1980, 1029, 1654, 1807, 1069, 1437, 1991, 2013, 1023}},
    {366, {1981, 1982, 1900, 1367, 1993, 1992, 1983, 1368, 2062, 1723, 1985, 1370}},
    {453, {1983, 1984, 2063, 1986, 1976, 1978, 1815, 2030, 1347, 1349, 2025, 2060}},
    {520, {2002, 2100}},
    {324, {1257}},
    {396, {1987, 1988, 1390, 1903, 1429, 1989, 1990, 1818}},
    {168,
     {1994, 1986, 2063, 1984, 1119, 1127, 1129, 1132, 1148, 1149, 1151, 1155, 1203, 1691, 1675,
      1919}},
    {144,
     {1995, 1996, 1997, 1998, 1999, 1207, 1803, 1686, 1687, 1682, 1685, 1684, 1676, 1731, 1616,
      1293}},
    {363, {1977, 1347, 1349, 1804, 1978, 1814, 1221, 1976, 1815, 1222}},
    {406, {1976, 2001, 1982, 1631}},
    {400, {1051}},
    {139, {2000, 1065, 1977, 1068, 2002, 1806}},
    {340, {1560, 1971}},
    {1310, {8}},
};

// The order times page depends on the profile.
constexpr int kOrderTimesTemplate = 401;
constexpr std::initializer_list<int> kOrderTimesFirst = {2005};
constexpr std::initializer_list<int> kOrderTimesSalesman = {2017, 2050, 2048};
constexpr std::initializer_list<int> kOrderTimesOthers = {1489, 1476, 1490, 1477, 2174, 1907,
                                                          2023, 1912, 1914, 1660, 1915};
constexpr std::initializer_list<int> kOrderTimesLast = {1911, 1876, 1877, 1831, 1878, 1467};

// Template 100 and control 32963 are CAboutDlg's kTemplateId and kSupportId, repeated here as
// numbers; a change there must be made here as well.
constexpr THiddenControls kAboutSupport = {100, {32963}};

constexpr int kNoCompanyCommands[] = {33208, 33128, 33219, 33028, 32979};
constexpr int kNoCompanyMoreCommands[] = {33093, 33074, 33105, 33106, 33123, 59392, 32838,
                                          32774, 33150, 32777, 33042, 33071, 33027, 33100,
                                          33121, 33092, 33142, 32926, 33088, 33151, 33153};
constexpr const char* kNoCompanyTexts[] = {"MenuAppendResources", "DelAllowedAndNonAllowedInfo",
                                           "MenuFreeFixedTimes"};
constexpr int kNoCompanyPages[] = {452, 424, 1922, 457, 1808};

// The list for template 168 above holds these four controls too, so without a company file they
// can be registered twice.
constexpr THiddenControls kNoSchedulingTime = {168, {1984, 1132, 1155, 1919}};
constexpr THiddenControls kNoQuantities[] = {{340, {1265, 1266, 1977, 1978}},
                                             {139, {1059, 1063, 2146, 1975, 1068, 1977}}};

void Hide(const THiddenControls& entry)
{
    for (int control : entry.controls)
        AddHiddenControl(entry.templateId, control);
}

void Hide(int templateId, std::initializer_list<int> controls)
{
    // The temporary entry shares the caller's numbers rather than copying them, which is enough
    // because it is used up within this call.
    Hide(THiddenControls{templateId, controls});
}

// Text as the translated menus show it; the filter compares shown texts.
void HideText(CMenuFilter& filter, const char* key)
{
    filter.HideMenuText(Translate(key));
}

std::string DayMonthYear(int day, int month, int year)
{
    // Pads with zeros: 3, 7, 2025 gives "03/07/2025".
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
    return text;
}

void ReplaceAll(std::string& text, std::string_view word, const std::string& by)
{
    // The search goes on behind the inserted text, so a replacement that contains the word is not
    // replaced again. The word must not be empty: it would match at every position and the loop
    // would not end.
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + by.size()))
        text.replace(at, word.size(), by);
}

std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool IsWebAddress(const std::string& target)
{
    return target.find("://") != std::string::npos;
}

// Quotes an argument with blanks for a command text.
std::string QuotedArgument(const std::string& argument)
{
    if (argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    // Inner quotes are doubled and the whole is wrapped in quotes: say "hi" becomes "say ""hi""".
    // Arguments without blanks, tabs or quotes have already been returned unchanged.
    std::string quoted = "\"";
    for (char c : argument)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

// ---- What the installation hides ---------------------------------------------------------------

TMenuSetupInputs ReadMenuSetupInputs(bool noCompanyFile)
{
    // Gathers the settings SetupMenus decides by, so that function can be run with any combination
    // of them without reading parameters, files or the database definitions itself.
    const CUserParameters& parameters = UserParameters();
    TMenuSetupInputs inputs;
    inputs.noCompanyFile = noCompanyFile;
    inputs.schedulingTime = parameters.SchedulingTime;
    inputs.loadingProblem = parameters.LoadingProblem;
    inputs.quantitiesControl = parameters.QuantitiesControl;
    // In upper case because SetupMenus compares it with "SALESMAN" exactly.
    inputs.profile = trv::ToUpper(parameters.Profile);
    // The default "NO" makes a missing entry count as not showing the module.
    const std::string routeModule = trv::GetProfileString(
        "Additional Modules", "Show Route Module", "NO", trv::GetProgramFolder() + "Config.ini");
    inputs.showRouteModule = routeModule != "NO";
    CFetch fetch;
    // Only the result of Init matters here: nonzero counts as defined, and no row is read.
    inputs.realTimeLoadDefined =
        fetch.Init("CUSTOMER_REAL_TIME_LOAD", "", "", FETCH_MODE_CONSULT) != 0;
    return inputs;
}

// Each step only adds to what is hidden; none shows anything again. The conditions are tested
// separately and may overlap: without a company file and with a schedulingTime other than 1,
// command 33088 is hidden by both blocks. A command that should stay visible must therefore be
// checked against all the blocks and lists.
void SetupMenus(const TMenuSetupInputs& inputs, CMenuFilter& filter)
{
    if (inputs.schedulingTime != 1) {
        Hide(kNoSchedulingTime);
        filter.HideCommand(33088);
    }
    if (inputs.noCompanyFile) {
        for (int command : kNoCompanyCommands)
            filter.HideCommand(command);
        HideText(filter, "MenuAppendResources");
        // The route module setting counts only without a company file; with one, this function
        // leaves 33217 alone.
        if (!inputs.showRouteModule)
            filter.HideCommand(33217);
        for (int command : kNoCompanyMoreCommands)
            filter.HideCommand(command);
        for (const char* key : kNoCompanyTexts)
            HideText(filter, key);
        for (const THiddenControls& entry : kNoCompanyControls)
            Hide(entry);
        Hide(kOrderTimesTemplate, kOrderTimesFirst);
        // An empty or unknown profile gets the list for the others.
        Hide(kOrderTimesTemplate,
             inputs.profile == "SALESMAN" ? kOrderTimesSalesman : kOrderTimesOthers);
        Hide(kOrderTimesTemplate, kOrderTimesLast);
        Hide(kAboutSupport);
        for (int page : kNoCompanyPages)
            HideDialogTemplate(page);
    }
    // Value 3 alone keeps this command; any other value hides it.
    if (inputs.loadingProblem != 3)
        filter.HideCommand(33031);
    if (inputs.quantitiesControl == 0)
        for (const THiddenControls& entry : kNoQuantities)
            Hide(entry);
    // Hidden whatever the inputs are.
    filter.HideCommand(33122);
    // 33151 and 33208 are also in the lists for a missing company file, so 33221 is the one that
    // depends on this condition alone.
    if (!inputs.realTimeLoadDefined)
        for (int command : {33151, 33208, 33221})
            filter.HideCommand(command);
}

// ---- The additional applications ---------------------------------------------------------------

std::string ReplaceMenuKeywords(std::string text, const TMenuKeywordValues& values)
{
    // Puts the values in place of the keywords. The test only saves formatting a date that is not
    // needed, as ReplaceAll does nothing when the word is absent.
    if (text.find("SCHEDULING_DATE") != std::string::npos)
        ReplaceAll(
            text, "SCHEDULING_DATE",
            DayMonthYear(values.schedulingDay, values.schedulingMonth, values.schedulingYear));
    ReplaceAll(text, "SCHEDULING_RANGE", std::to_string(values.schedulingRange));
    // The long keyword begins with the short one, so replacing NOW first would turn it into
    // "03/07/2025_YYYYMMAA". For 3 July 2025 the long form gives "20250703" and the short one
    // "03/07/2025". In a text with the long keyword, a separate NOW stays as written.
    if (text.find("NOW_YYYYMMAA") != std::string::npos) {
        char today[32];
        std::snprintf(today, sizeof today, "%04d%02d%02d", values.todayYear, values.todayMonth,
                      values.todayDay);
        ReplaceAll(text, "NOW_YYYYMMAA", today);
    } else {
        ReplaceAll(text, "NOW", DayMonthYear(values.todayDay, values.todayMonth, values.todayYear));
    }
    return text;
}

std::string AdditionalProgramPath(const std::string& program, const std::string& programFolder)
{
    // A colon covers both drive letters and web addresses; these and paths from the root are
    // returned unchanged.
    if (program.find(':') != std::string::npos || program.starts_with('/') ||
        program.starts_with('\\'))
        return program;
    // What is left is relative to the program folder. "Tools\Calc.exe" with "/opt/app/" gives
    // "/opt/app/Tools/Calc.exe"; no separator is added, so the folder must end with one.
    std::string relative = program;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return programFolder + relative;
}

void StartAdditionalApplication(const std::string& program,
                                const std::vector<std::string>& arguments)
{
    // Documents and web addresses open with their associated program; programs get their
    // argument list as it is, so that a parameter with blanks stays one argument.
    if (IsWebAddress(program) || ::access(program.c_str(), X_OK) != 0) {
        // A program that does not exist comes here too, since access fails for it. The arguments
        // are joined into one text, so those with blanks need quotes to stay whole: a and b c
        // become a "b c".
        std::string text;
        for (const std::string& argument : arguments)
            text += (text.empty() ? "" : " ") + QuotedArgument(argument);
        OpenWithAssociatedProgram(program, 1, text, false);
        return;
    }
    // The program itself is the first entry of the list, with its arguments after it.
    std::vector<std::string> line{program};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const int process = trv::SpawnProcess(line, trv::SpawnOptions{});
    // A failed start is only traced; the planner gets no message from here. After a successful one
    // nothing here waits for the program to end.
    if (process < 0) {
        MENUS_TRACE(1, "OnAdditionalMenu", "No se ha podido ejecutar %s", program.c_str());
        return;
    }
    trv::ReleaseProcess(process);
}

CAppAdditionalMenuHandler::CAppAdditionalMenuHandler(CTrevantorDoc& document)
    : m_doc(document), m_starter(StartAdditionalApplication)
{
}

// Finds the menu line of the command, works out the program's path, prepares the parameters one by
// one and starts the program last, through m_starter. Some parameters also act on the plan while
// they are prepared. An unknown command does nothing.
void CAppAdditionalMenuHandler::OnAdditionalMenu(unsigned command)
{
    std::string line;
    if (!FindAdditionalMenuLine(command, line))
        return;
    const std::string program =
        AdditionalProgramPath(UserMenusLineValue(line), trv::GetProgramFolder());
    // The parameters stand in a section named after the line's key: the key CALC leads to
    // CALC_PARAMS.
    const std::vector<std::string> parameters =
        ReadUserMenusSection(UserMenusLineKey(line) + "_PARAMS");

    const CModelContext& model = ModelContext();
    const trv::OleDate today = trv::OleDate::GetCurrentTime();
    TMenuKeywordValues values;
    // A planning date of 0 counts as not filled in. Its day, month and year are then not read, and
    // a parameter that asks for the date stops the command below.
    const bool hasDate = model.planningDate.GetValue() != 0 && model.planningDate.IsValid();
    if (hasDate) {
        values.schedulingDay = model.planningDate.GetDay();
        values.schedulingMonth = model.planningDate.GetMonth();
        values.schedulingYear = model.planningDate.GetYear();
    }
    values.schedulingRange = model.planningPeriod;
    values.todayDay = today.GetDay();
    values.todayMonth = today.GetMonth();
    values.todayYear = today.GetYear();

    std::vector<std::string> arguments;
    // The order of the parameters matters, because each takes effect as it is reached.
    // SAVE_SOLUTION saves only without an engine or with a paused one, so STOP_ENGINE has to come
    // before it to have the engine paused by then.
    for (const std::string& parameterLine : parameters) {
        const std::string parameter =
            ReplaceMenuKeywords(UserMenusLineValue(parameterLine), values);
        if (!hasDate &&
            UserMenusLineValue(parameterLine).find("SCHEDULING_DATE") != std::string::npos) {
            trv::GetUserPrompt().ShowMessage("ImpossibleActionFillSchedulingDate",
                                             Translate("ImpossibleActionFillSchedulingDate"),
                                             trv::MessageKind::Error);
            // The program is not started at all, but parameters before this one have already had
            // their effect.
            return;
        }
        if (parameter.find("STOP_ENGINE") != std::string::npos && m_doc.Engine())
            m_doc.PauseResume();
        if (parameter.find("SAVE_SOLUTION") != std::string::npos &&
            (!m_doc.Engine() || m_doc.IsPaused()))
            m_doc.SaveData(0);
        // The words STOP_ENGINE and SAVE_SOLUTION are not removed, so the program receives them as
        // part of its arguments.
        arguments.push_back(parameter);
    }
    MENUS_TRACE(2, "OnAdditionalMenu", "Se ejecuta %s", program.c_str());
    m_starter(program, arguments);
}

// ---- The report and user menus of the frame ----------------------------------------------------

std::vector<TMenuItemEntry> CustomReportItems(const std::vector<std::string>& lines)
{
    std::vector<TMenuItemEntry> items;
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // The text before the first '=' is an offset from the first custom report command; text
        // that is not a number counts as 0.
        const long number = std::strtol(line.substr(0, equals).c_str(), nullptr, 10);
        const long id = static_cast<long>(kFirstCustomReportCommand) + number;
        // Two separate ranges are accepted, so an id such as 63150 between them is left out. The
        // test is made on the signed value, which catches negative offsets before the cast to
        // unsigned.
        const bool inRange = (id >= 63000 && id <= 63100) || (id >= 63200 && id <= 63300);
        if (!inRange) {
            MENUS_TRACE(2, "BuildReportMenus", "Informe fuera de rango: %s", line.c_str());
            continue;
        }
        // Everything after the first '=' is the label, including any further '='.
        items.push_back({static_cast<unsigned>(id), line.substr(equals + 1)});
    }
    return items;
}

std::vector<TMenuItemEntry> CrystalReportItems(const std::string& reportsFolder,
                                               const std::vector<std::string>& available,
                                               const std::vector<std::string>& labels)
{
    // The files the report commands number, so each id runs the file its item shows.
    const std::vector<std::string> files =
        AllowedReportFiles(reportsFolder + "/" + kCurrentReportsFolder, available);
    std::vector<TMenuItemEntry> items;
    unsigned id = kFirstCrystalReportCommand;
    for (const std::string& file : files) {
        const std::string name = FileName(file);
        // The id advances only when an item is added, so once the range is used up each remaining
        // file is traced and left out.
        if (id > kLastCrystalReportCommand) {
            MENUS_TRACE(2, "BuildReportMenus", "Informe fuera de rango: %s", file.c_str());
            continue;
        }
        // The report file's own name is the starting value, and a label that is not empty replaces
        // it. File names are compared without regard to case. The loop does not stop at a match,
        // so the last matching label wins.
        std::string text = trv::GetProfileString("STRINGS", "REPORT_MENU_NAME", "", file);
        for (const std::string& label : labels)
            if (trv::EqualsNoCase(UserMenusLineKey(label), name) &&
                !UserMenusLineValue(label).empty())
                text = UserMenusLineValue(label);
        items.push_back({id++, text});
    }
    return items;
}

std::vector<TMenuItemEntry> RibbonReportItems(const std::string& reportsFolder,
                                              const std::vector<std::string>& available,
                                              const std::vector<std::string>& labels,
                                              const std::vector<std::string>& customLines)
{
    std::vector<TMenuItemEntry> items = CrystalReportItems(reportsFolder, available, labels);
    const std::vector<TMenuItemEntry> custom = CustomReportItems(customLines);
    if (!custom.empty()) {
        // An entry with id 0 and no text stands between the two groups, and only when there are
        // custom reports: two report files and one custom report give four entries.
        items.push_back({0, {}});
        items.insert(items.end(), custom.begin(), custom.end());
    }
    return items;
}

std::vector<TMenuItemEntry> InstallationReportItems(const std::string& programFolder,
                                                    const std::string& alias)
{
    // A section that cannot be read counts as empty, so an installation without these files simply
    // gets fewer items.
    auto section = [](const char* name, const std::string& file) {
        std::vector<std::string> lines;
        if (!trv::GetProfileSection(name, file, lines))
            lines.clear();
        return lines;
    };
    const std::string list = CompanyReportsListFile(programFolder, alias);
    const std::string custom = trv::ResolvePathCase(programFolder + "reports/user_reports.ini");
    return RibbonReportItems(programFolder + "Reports/", section("AvailableReports", list),
                             section("AvailableReports_Labels", list),
                             section("Custom Reports", custom));
}

std::vector<TMenuItemEntry> UserMenuItems(const std::vector<std::string>& nameLines)
{
    std::vector<TMenuItemEntry> items;
    for (std::size_t position = 0; position < nameLines.size(); ++position) {
        // The id follows from the line's position, not from its key, so inserting or moving a line
        // changes the command of those after it.
        const unsigned id = kFirstAdditionalMenuCommand + static_cast<unsigned>(position);
        if (id > kLastAdditionalMenuCommand) {
            MENUS_TRACE(2, "BuildReportMenus", "Menu de usuario fuera de rango: %s",
                        nameLines[position].c_str());
            continue;
        }
        items.push_back({id, UserMenusLineValue(nameLines[position])});
    }
    return items;
}

// ---- The windowed start-up's hook --------------------------------------------------------------

void QtStartupUi::SetupMenus(CTrevantorApp& app)
{
    ::SetupMenus(ReadMenuSetupInputs(app.NoCompanyFile), GetMenuFilter());
}
