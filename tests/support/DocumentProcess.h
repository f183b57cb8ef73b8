#pragma once

// What the plan document's tests share about the process: its program-wide state reset, and the
// calls posted to the main thread run until a condition holds.

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/PlanState.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Dispatcher.h"
#include "platform/Profile.h"
#include "routing/RoutingContext.h"

#include <chrono>
#include <functional>
#include <thread>

inline void ResetProgramState()
{
    ResetUserParameters();
    ResetModelContext();
    ResetResources();
    ResetRoutingContext();
    ResetTrevantorVariables();
    ResetOptimiserPlanState();
    ResetPlanTripsCopy();
    ResetParameterFilePaths();
    trv::ResetAppGlobals();
    CFetch::ResetDefinitionFiles();
    trv::ClearProfileCache();
    // Loaded once from the program folder, which each test replaces with a folder of its own.
    trv::ResetDictionary();
    g_pDoc.store(nullptr);
}

// Resets the program-wide objects before the plan is built and after it is gone.
struct CleanProgram
{
    CleanProgram() { ResetProgramState(); }
    ~CleanProgram() { ResetProgramState(); }
};

// Runs the posted calls until `done` holds; false after ten seconds.
inline bool PumpUntil(const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        trv::GetDispatcher().Pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
