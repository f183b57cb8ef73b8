#pragma once

// The upload of the plan's stops to the fleet service: what is sent is copied from the published
// plan first, then the requests run on a thread of their own while a progress-and-log view
// follows them.

#include "KLV/Utils.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTrevantorDoc;

inline constexpr ColorRef kFleetLogRed = MakeRgb(255, 0, 0);
inline constexpr ColorRef kFleetLogBlue = MakeRgb(0, 0, 255);
inline constexpr ColorRef kFleetLogGreen = MakeRgb(35, 150, 75);
inline constexpr ColorRef kFleetLogBlack = MakeRgb(0, 0, 0);

// Three bars (vehicles, trips of the vehicle, orders of the trip) and a coloured log. The upload
// calls the members from its own thread.
class CFleetUploadView
{
  public:
    virtual ~CFleetUploadView() = default;
    // Bar 1 to 3 counts `count` steps under the caption.
    virtual void SetBarTask(int bar, int count, const std::string& caption) = 0;
    virtual void StepBar(int bar) = 0;
    virtual void SetLabel(int bar, const std::string& text) = 0;
    virtual void AddLogLine(ColorRef colour, const std::string& text) = 0;
    // Runs `upload` and returns once it has ended and, when it answered true, once the planner
    // has read the log and closed the view.
    virtual void Run(const std::function<bool()>& upload) = 0;
};

// Without a window: the log lines go to the trace log, nothing waits for anybody.
class CTracedFleetUploadView : public CFleetUploadView
{
  public:
    void SetBarTask(int, int, const std::string&) override {}
    void StepBar(int) override {}
    void SetLabel(int, const std::string&) override {}
    void AddLogLine(ColorRef colour, const std::string& text) override;
    void Run(const std::function<bool()>& upload) override { upload(); }
};

using FleetUploadViewFactory = std::function<std::unique_ptr<CFleetUploadView>()>;
// The shell's windowed view; an empty factory puts the traced one back.
void InstallFleetUploadViewFactory(FleetUploadViewFactory factory);
// The installed view, or the traced one in batch mode or without a factory.
std::unique_ptr<CFleetUploadView> MakeFleetUploadView(const CTrevantorDoc& document);

// ---- What is sent ---------------------------------------------------------------------------

// The account as one upload sends it, with its day (the stored one is the environment options'
// TFleetAccount).
struct TFleetUploadAccount
{
    std::string host;
    std::string account;
    std::string user;
    std::string password;
    std::string apiKey;
    std::string country; // also the language of the requests
    std::string day;     // "yyyy-mm-dd" of the planning date
};

// One stop that serves an order, with the values of its request.
struct TFleetOrder
{
    bool located = false; // an unlocated stop is counted, not sent
    int realTimeServed = 0;
    std::string orderId;
    std::string orderType;
    std::string latitude;
    std::string longitude;
    std::string city;
    std::string street;
    std::string zip;
    std::string text;
    std::string time;
    std::string contact;
};

struct TFleetTrip
{
    std::string label; // "trip/trips"
    // Delivery and Collection stops: the steps of the orders' bar.
    int deliveryOrCollectionStops = 0;
    std::vector<TFleetOrder> orders;
};

struct TFleetVehicle
{
    std::string id;
    // Empty when the pair has nothing worth sending: its day is still cleared.
    std::vector<TFleetTrip> trips;
};

struct TFleetUpload
{
    TFleetUploadAccount account;
    std::vector<TFleetVehicle> vehicles; // the selected pairs that have an identifier
};

// Copies what goes to the service: pair `row` (-1 every pair), trip `trip` (-1 every trip).
TFleetUpload CollectFleetUpload(CTrevantorDoc& document, int row, int trip);

// Makes the requests and logs them; true when the planner is to read the log before it closes
// (no connection, or an order refused).
bool SendFleetUpload(const TFleetUpload& upload, CFleetUploadView& view);
