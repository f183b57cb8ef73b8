#pragma once

// Where every line of an order names its own customer, a cost-only evaluation serves an order's
// first line and adds what its other lines were measured to add. The measurement places the
// order's lines one by one on a reference vehicle; the order list asks for it whenever it
// derives an order's lines.

// The optimiser answers the order list's measurement from now on.
void InstallLineRouteMeasurement();
// The order list measures nothing any more (its figures stay as they are).
void RemoveLineRouteMeasurement();
