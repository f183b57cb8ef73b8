#pragma once

// The end of a trip: the way home and the nights it leaves behind.

class IDecodingSteps;
struct TCheckScope;

// How CTrevantorGen::CloseTrip closes a trip. The vehicle's last close of the plan counts its
// end minutes over several days; noRules keeps the driving rules off the way home; the truck
// is freed for another driver from the return unless the trip served nobody; toEndBase drives
// home to the truck's end base.
struct TTripClose
{
    bool lastOfPlan = false;
    bool noRules = true;
    bool freesTruck = true;
    bool toEndBase = false;
};

// The leg home of a vehicle that served customers, when vehicles return to their base: to the
// end base with toEndBase, driven empty.
void DriveHome(TCheckScope& scope, IDecodingSteps& steps, const TTripClose& how);
// Two nights out in a row are penalised; the night's mark moves to the previous night.
void CountNightsOut(TCheckScope& scope);
