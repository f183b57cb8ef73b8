#pragma once

// The texts the web service answers with: a table's Columns, Data and Anchos, and the data of
// one order, lorry-driver or warehouse. Each is the body of an object literal ("data:[...]")
// whose member names and values are quoted texts, escaped so that a quote in a customer's name
// cannot break the client's reading. They read the program-wide lists, the catalogue's column
// sets and the plan the document published; they run on the document's thread.

#include "containers/SmartArray.h"
#include "model/Condicionantes.h"

#include <string>
#include <string_view>
#include <vector>

class CVariableDefinitionList;
class GridRows;
class TPlanSnapshot;
struct TStateColors;

// One counter per column of a dialog's list, hidden columns included: the longest value written
// for the column, in characters.
using TColumnWidths = std::vector<int>;

// The fixed columns of the vehicle choice (three columns, never translated).
extern const char* const kChooseVehicleColumns;

// Writes the text inside double quotes, escaped: \" \\ \n \r \t and \u00XX for the other control
// characters.
void AppendQuoted(std::string& out, std::string_view text);

// Minutes as the tables show a duration: hours (as many as there are), a colon, minutes.
std::string PublishedHoursMinutes(int minutes);

// ---- Tables -------------------------------------------------------------------------------------
// The member a column's values stand under: order requirements and additional information get
// one per item ("OR_" / "OIV_" and the caption), every other key is its own name.
std::string GetColumnFieldName(const std::string& key, const std::string& caption);
// Reloads the dialog's columns from the column settings (so that a layout saved a moment ago is
// seen) and writes its visible columns; the number of columns in its list, or 0.
int GetColumnsText(std::string& text, int dialog);
// The rows of an entity grid (orders 0, resources 2, warehouses 6); an order is written once
// per line when the set shows order-line columns.
std::string GetGridData(int columnCount, int dialog, const GridRows& grid, TColumnWidths& widths);
// The info panel's vehicles (dialog 4) under its hide options, from the published plan; the
// empty list without one.
std::string GetScheduledResourcesTable(const TPlanSnapshot* plan, const TStateColors& colors,
                                       int columnCount, TColumnWidths& widths);
// Every stop of every trip of the lorry-driver at `row` (dialog 5) in the published plan.
std::string GetScheduledOrdersTable(const TPlanSnapshot* plan, const TStateColors& colors, int row,
                                    int columnCount, TColumnWidths& widths);
// Every lorry-driver judged against the order at `order`; the empty list outside the orders.
std::string GetChooseVehicleData(int order);
// The columns' shares of 100, widths clamped to 5 .. 20 first (stored back): "[14,57,29,]".
std::string MakeAnchosText(TColumnWidths& widths);

// ---- One entity -----------------------------------------------------------------------------
// Empty for an index outside its list.
std::string GetWarehouseDataText(int index);
std::string GetResourceDataText(int row);
std::string GetOrderDataText(int index);
// ",REQUIREMENTS:{...}" with every requirement definition, shown or not.
std::string GetRequirementsText(const TRequirementValues& values);
// ",INFORMATIVE_VALUES:{...}" with every definition of the list (none without one).
std::string GetInformativeValuesText(const CSmartStringArray& values,
                                     const CVariableDefinitionList* definitions);
