#pragma once

#include "document/DlgStopOptions.h"

#include <string>

class CTrevantorEngine;

// What decides which results the finish options offer, found when the dialog opens.
struct TStopConditions
{
    // The output definitions that opened for reading.
    bool routes = false;
    bool driverSummary = false;
    bool driverTripSummary = false;
    bool schedulingResult = false;
    bool tomTom = false;
    bool productStocks = false;
    bool intermediateOutput = false;

    bool reportsDatabase = false;      // "reports/Reports_forms.mdb" under the program folder
    bool engine = false;               // the plan has a search
    bool enginePaused = false;         // and it is paused
    bool customerResultAtLoad = false; // "CUSTOMER_SCHEDULING_RESULT" existed at load
    int webDatabase = 0;               // parameter "GrabarWebBDD"
    int tomTomFiles = 0;               // parameter "TomTomFiles"
    bool fleetServiceConnected = false;
};

// The boxes the dialog shows and the ticks it opens with. "UpdateOutput" always shows; not
// offered, it is disabled.
struct TStopOptionsOffer
{
    TStopOptions offered;
    TStopOptions ticked;
};

// The choices last stored in section "StopParameters" of `paramsFile`, each missing one at its
// default ("SaveSchedule", "UpdateReports" and "SaveScheduleWeb" 1, the rest 0).
TStopOptions ReadStoredStopOptions(const std::string& paramsFile);
// Writes the eight choices as 0 or 1, in the dialog's order.
void WriteStopOptions(const TStopOptions& options, const std::string& paramsFile);

// Which actions are offered and ticked: an action not offered is never ticked; the web
// database follows "GrabarWebBDD" alone, whatever was stored.
TStopOptionsOffer OfferStopOptions(const TStopOptions& stored, const TStopConditions& conditions);

// Opens the seven output definitions for reading, in the dialog's order, and closes them again;
// the rest from the program folder, the engine, the parameters and the fleet-service client.
TStopConditions ProbeStopConditions(const CTrevantorEngine* engine);

// Whether the reports database ("reports/Reports_forms.mdb" under the program folder, any letter
// case) exists; the report menus ask the same.
bool ReportsDatabaseExists();
