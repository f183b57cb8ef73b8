// The planning day and the plan-file dialog.

#include "KLV/AppGlobals.h"
#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/TrevantorDoc.h"
#include "model/FileChoice.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <algorithm>
#include <ctime>

// Holds the day and period a plan is made for, and asks the user for the plan's file. Changing the
// day stores it in the model context first, then recalculates the orders and pairs and has a
// running engine revalue its work, all inside the engine's step lock when there is a step engine.
// The period's two dates are kept apart from that day: changing one leaves the other alone. The
// file dialog takes the planning day to head a save.
#define DOC_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

std::string DisplayDate(const trv::OleDate& date)
{
    return trv::FormatC("%02d/%02d/%04d", date.GetDay(), date.GetMonth(), date.GetYear());
}

// Everything derived from the day: the orders' fields and the pairs' data.
void RecalculateDatedFields(const trv::OleDate& date, CFetch* calculatedOrderFields)
{
    ModelContext().orders.CalculateFields(date, false, false, calculatedOrderFields);
    Resources().pairs.CalculateAll();
}

} // namespace

void CTrevantorDoc::GetSchedulingPeriodDates(trv::OleDate& start, trv::OleDate& end) const
{
    // A date value of zero means unset, and both ends must be set to count. With only one stored,
    // it is ignored and both results become tomorrow.
    if (m_periodStart.GetValue() != 0.0 && m_periodEnd.GetValue() != 0.0) {
        start = m_periodStart;
        end = m_periodEnd;
        return;
    }
    const std::time_t seconds = static_cast<std::time_t>(Now());
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 31 December 2024 arrives as 124, 11, 31.
    // Adding 1.0 moves one whole day, giving 1 January 2025 at the same time of day.
    const trv::OleDate tomorrow =
        trv::OleDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, std::min(local.tm_sec, 59)) + // no leap second
        1.0;
    start = tomorrow;
    end = tomorrow;
}

void CTrevantorDoc::SetSchedulingPeriodDates(const trv::OleDate& start, const trv::OleDate& end)
{
    m_periodStart = start;
    m_periodEnd = end;
}

void CTrevantorDoc::set_SchedulingDate(const trv::OleDate& date, int period)
{
    DOC_TRACE(2, "set_SchedulingDate", "Se ha modificado la fecha de planificación a %s",
              DisplayDate(date).c_str());
    m_title = TranslateFormat("TrevantorProgramDate", DisplayDate(date));
    // This pointer, read once, decides both entering and leaving the step lock, so the two calls
    // stay paired even if pEngine changes in between.
    IStepLockEngine* engine = pEngine ? trv::GetCurrentStepEngine() : nullptr;
    if (engine)
        trv::GetStepCriticalSection().EnterStepFunc(engine, "CTrevantorDoc::set_SchedulingDate");

    // The model's context holds the one copy every reader takes.
    CModelContext& model = ModelContext();
    model.planningDate = date;
    model.planningPeriod = period;
    RunningTimeLimit = 0;
    TrevantorVariables().SetSchedulingDate(date);
    // The day's road database is loaded only while no engine exists; with one, the street model
    // already loaded stays in use.
    if (!pEngine) {
        const std::string database = DayRoadDatabase(date);
        DOC_TRACE(2, "set_SchedulingDate", "Base de carreteras del día: %s", database.c_str());
        m_routing->ReloadStreetModel(database);
    }
    // Must come before Revalora, so that the engine revalues with the new day's order and pair
    // data.
    RecalculateDatedFields(date, m_calculatedOrderFields.get());
    if (CTrevantorEngine* running = pEngine.load())
        running->Revalora();
    if (engine)
        trv::GetStepCriticalSection().LeaveStepFunc("CTrevantorDoc::set_SchedulingDate");
}

void CTrevantorDoc::OnSetdate()
{
    DOC_TRACE(2, "OnSetdate", "Se realiza la acción OnSetdate");
    m_planFileLinks.checkIfDate(0, true);
}

std::string CTrevantorDoc::ChoosePlanFile(bool open)
{
    trv::FileChoiceRequest request;
    request.save = !open;
    request.filter = Translate("FilterPlan");
    request.defaultExtension = ".opt";
    const trv::OleDate date = PlanningDate();
    // Only a save with a usable date gets its own key and title, the date written year first: 5
    // March 2024 ends it with 2024-03-05.
    if (!open && date.IsValid() && date.GetValue() != 0.0) {
        request.key = "SchedulingDate";
        request.title = trv::FormatC("%s %04d-%02d-%02d", Translate("SchedulingDate").c_str(),
                                     date.GetYear(), date.GetMonth(), date.GetDay());
    }
    const std::string lastFolder = LastChosenFolder();
    request.initialFolder = lastFolder.empty() ? ProgramDataFolder() : lastFolder;
    request.readOnly =
        trv::GetProfileInt("Enviroment options", "ReadOnlyFileDialog", 0, ConfigurationFile()) == 1;
    std::string path;
    // Cancelling and an empty path both return an empty string, and the remembered folder stays as
    // it was.
    if (!trv::GetUserPrompt().ChooseFile(request, path) || path.empty())
        return {};
    trv::WriteRegistry(trv::RegistryRoot::CurrentUser, trv::kApplicationRegistryKey, "LastFolder",
                       trv::kRegistryString, trv::GetPathFolder(path));
    return path;
}
