#pragma once

// Where every line of an order names its own customer, a cost-only evaluation serves an order's
// first line and adds what its other lines were measured to add. The measurement places the
// order's lines one by one on a reference vehicle; the order list asks for it whenever it
// derives an order's lines.

class COrder;
class IDecodingSteps;
struct TCheckScope;

// The stops of an order served line by line: every line's customer in turn, or in a cost-only
// evaluation outside plans by days the first line and then the order's measured line route at
// once. homeRow is the driver's own pair row. 0 when the first line could not be served.
int ServeOrderLines(TCheckScope& scope, IDecodingSteps& steps, int homeRow, const COrder& order,
                    int& reference);
// The figures of the order's measured line route, added as if its later lines were served.
void AddLineRouteFigures(TCheckScope& scope, int homeRow, const COrder& order);

// The optimiser answers the order list's measurement from now on.
void InstallLineRouteMeasurement();
// The order list measures nothing any more (its figures stay as they are).
void RemoveLineRouteMeasurement();
