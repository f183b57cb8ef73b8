#pragma once

#include <cstdint>
#include <optional>

class CTrevantorGen;
class CTrevantorEngine;
class IGenEngine;

// The figures of one solution that the statistics window shows: the value and its two parts,
// the plan's totals and counts, and the order list's totals they are compared with.
struct TStatisticsTotals
{
    float value = 0;     // the solution's value, lower is better
    float penalties = 0; // the gross cost P
    float bonus = 0;     // the bonus Bn; value = P - Bn

    float cost = 0;          // money cost of the plan
    float costDeduction = 0; // deducted from the cost in the cost-per-quantity term
    float km = 0;
    float emptyKm = 0;
    float quantity1 = 0;
    float quantity2 = 0;
    float fill1 = 0; // sums of the vehicles' fill percentages
    float fill2 = 0;
    int trips = 0;
    int customers = 0;
    int drivingMinutes = 0;
    int workingMinutes = 0;
    int ratioMinutes = 0; // the time-ratio term's minutes and their deduction
    int ratioDeduction = 0;
    int extraWorkingMinutes = 0;
    int extraWorkingMinutes2 = 0;
    int extraDrivingMinutes = 0;
    int lateMinutes = 0;
    int lateMinutes2 = 0;
    int nights = 0;
    int nights2 = 0;
    float budget = 0;
    // The quantities the cost weighs with "PntWork", "PntDrive", "PntLate", "PntASAP",
    // "EqualizeHours" and "ExtraPenaltiesFactor".
    float extraWorkAmount = 0;
    float extraDrivingAmount = 0;
    float lateAmount = 0;
    float asapAmount = 0;
    float equalisationAmount = 0;
    float extraPenaltiesAmount = 0;
    int sameNode = 0;
    int sameLocation = 0;
    int samePostcode = 0;
    int resourceMisses = 0; // orders served by another resource than their pre-fixed one
    int dayMisses = 0;      // orders served on another day than their pre-fixed one

    int usedLorries = 0;
    int scheduledOrders = 0;
    int servedOptionalOrders = 0; // served orders that were allowed not to be
    int pairCount = 0;
    int orderCount = 0;
    double orderQuantity1 = 0; // of every order of the list
    double orderQuantity2 = 0;
};

// What the statistics read of the search's engine.
struct TStatisticsEngineFacts
{
    int threads = 0;
    int newPerGeneration = 0; // new genes of each generation of the current population
};

// The gene's figures as its last detail evaluation left them. The caller holds the engine's
// readers' lock.
TStatisticsTotals ReadStatisticsTotals(const CTrevantorGen& gene);
// The caller holds the engine's readers' lock: each generation swaps the current population.
TStatisticsEngineFacts ReadStatisticsEngineFacts(CTrevantorEngine& engine);
