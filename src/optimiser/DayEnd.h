#pragma once

// Planning by days: whether the vehicle should end its day before serving the next order.

class COrder;
class IDecodingSteps;
struct TCheckScope;

// Ends the day first (the trip closed, the night slept until the next day the driver and the
// customer both allow) when serving order today would pass the driver's window, his working or
// driving maximum, the week's rest, the order's last day or its customer's closing. 1 when the
// day ended; 0 without an order.
int NextDayStart(TCheckScope& scope, IDecodingSteps& steps, const COrder* order);
