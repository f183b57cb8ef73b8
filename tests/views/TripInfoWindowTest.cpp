// The trip information window painted offscreen: the compartments filled by the loads, the seats
// taken by the passengers, the customers and products lists, and nothing drawn for a zero size.

#include "ViewsFixture.h"
#include "controls/DrawingUtils.h"
#include "controls/GeneralListCtrl.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"
#include "views/DlgInfoResourceTrip.h"
#include "views/PlanDialogForms.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <deque>
#include <string>
#include <vector>

namespace {

// Builds a trip by hand, shows it in the trip information dialog offscreen, and checks the painted
// pixels and the list texts. A test first sets the parameters that choose the tank or seat picture
// and the trailer's capacities, then adds orders, stops and loads, and calls Show last, because
// Show turns the plan into the dialog's content. Orders live in the program-wide model and are
// linked by index, so an order must exist before a stop or load names it. To find the pixels to
// probe, tests run the layout functions again with the rendered image's size. The last test skips
// the dialog and calls layout and painting directly.
class TripInfoWindowTest : public ViewsTest
{
  protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        RegisterPlanDialogForms();
        trailer = Resources().trailers.GetOrAdd("R1");
        lorry = Resources().lorries.Add(nullptr, trailer);
        // Emptying the plan first makes the new trip number 0, the one Show asks for.
        plan.ClearTrips();
        trip = &plan.AddTrip();
        // The depot carries the vehicle too, so a trip without orders still shows its trailer.
        AddStop(-1);
    }

    // An order of the customer with one line per product: name and volume.
    int AddOrder(const std::string& customer, float passengers,
                 const std::vector<std::pair<std::string, float>>& lines = {})
    {
        COrders& orders = ModelContext().orders;
        COrder& order = *orders.AddOrder();
        // The index is the order's position in the model's list, read after it was appended: the
        // first order gets 0. Stops and loads use this number to find the order again.
        order.plan.index = orders.GetSize() - 1;
        order.customer.location.name = customer;
        // The seat tests give a passenger count and no lines; the tank tests pass 0 and describe
        // the order by its lines.
        order.lines.header.totalQuantity = passengers;
        for (const auto& [product, volume] : lines) {
            auto* line = new COrderLine;
            line->productName = product;
            line->volume = volume;
            order.lines.Add(line);
        }
        return order.plan.index;
    }

    // A negative order makes a depot stop, and 0 or more a delivery. SetUp has already put a depot
    // at position 0, so the first stop a test adds is at position 1. The returned reference lets a
    // test change the type afterwards.
    CStopPoint& AddStop(int order)
    {
        CStopPoint& stop = trip->AddStop();
        stop.type = order >= 0 ? STOP_DELIVERY : STOP_DEPOT;
        stop.order = order;
        stop.lorry = lorry;
        return stop;
    }

    // Loads tank `tank` with a line of the order.
    void Load(int tank, int order, int line, float volume)
    {
        // Tanks may be loaded in any order: the list is padded with nulls up to the wanted index,
        // and the tank's object is made on its first load. A second load of the same tank only
        // adds a line.
        while (trip->productsInTanks.GetSize() <= tank)
            trip->productsInTanks.Add(nullptr);
        if (trip->productsInTanks[tank] == nullptr)
            trip->productsInTanks[tank] = new CProductsInTank();
        trip->productsInTanks[tank]->tankPosition = tank;
        trip->productsInTanks[tank]->AddLine(ModelContext().orders[order]->lines[line], volume);
    }

    // The window shown with the trip, its drawing area rendered into an image.
    QImage Show(CDlgInfoResourceTrip& dialog)
    {
        // A test may have created the dialog already; a second Create is expected to return true
        // as well.
        EXPECT_TRUE(dialog.Create());
        dialog.show();
        // The picture kind comes from the program's settings at this moment, so a test must set
        // its parameters before calling Show.
        dialog.SetTrip(0, BuildTripInfo(plan, 0, {}, TripPictureKindOfProgram()));
        CTripPictureArea* area = dialog.DrawingArea();
        QImage image(area->size(), QImage::Format_RGB32);
        area->render(&image);
        return image;
    }

    // Rows from the bottom of the bar, one pixel inside its left edge, that are not white.
    static int FilledHeight(const QImage& image, const TPictureRect& bar)
    {
        // Counting goes up from the bottom row and stops at the first white pixel, three pixels to
        // the right of the bar's edge and so clear of its outline. A bar at y 10 with height 100
        // is read from row 109 up to row 11; half filled, it gives about 50.
        int filled = 0;
        const int x = bar.x + 3;
        for (int y = bar.y + bar.height - 1; y > bar.y; --y, ++filled)
            if (image.pixelColor(x, y) == Qt::white)
                break;
        return filled;
    }

    CTrailer* trailer = nullptr;
    CLorry* lorry = nullptr;
    CTruckTrips plan;
    CTrip* trip = nullptr;
};

// The colour a pastel leaves when laid over white with opacity 150 of 255, as the tank bars are
// expected to show it. Painting a real pixel in the same image format as Show gives Qt's own
// rounding. A channel of 100 becomes about 164.
QColor Blended(ColorRef pastel)
{
    const QColor colour = ToQColor(pastel);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, QColor(colour.red(), colour.green(), colour.blue(), 150));
    painter.end();
    return pixel.pixelColor(0, 0);
}

} // namespace

TEST_F(TripInfoWindowTest, ATankTripFillsItsBarsAndListsItsProducts)
{
    UserParameters().QuantitiesControl = 1;
    UserParameters().Tanks = 1;
    for (float capacity : {1000.0f, 2000.0f, 4000.0f})
        trailer->tanks.AddTank(capacity, 0);
    const int first = AddOrder("North", 0, {{"Gasoil", 1000}});
    // The Gasoil line of volume 0 adds nothing to the product's total of 1000, yet the customer's
    // product text must still name it.
    const int second = AddOrder("South", 0, {{"Gasolina", 2000}, {"Gasoil", 0}});
    AddStop(first);
    AddStop(second);
    // Tank 0 holds 500 of 1000, or 50 %; tank 1 holds 500 + 1000 of 2000, or 75 %; tank 2 holds
    // 1000 of 4000, or 25 %.
    Load(0, first, 0, 500);
    Load(1, first, 0, 500);
    Load(1, second, 0, 1000);
    Load(2, second, 0, 1000);

    CDlgInfoResourceTrip dialog;
    const QImage image = Show(dialog);
    const TTripInfoContent& content = dialog.Content();
    const std::vector<TTankBar> bars = LayOutTanks(content, image.width(), image.height());
    ASSERT_EQ(bars.size(), 3u);
    const float percents[] = {50, 75, 25};
    for (std::size_t tank = 0; tank < bars.size(); ++tank) {
        SCOPED_TRACE(tank);
        EXPECT_FLOAT_EQ(bars[tank].fillPercent, percents[tank]);
        // The cast drops the fraction, so one pixel of difference is allowed: 50 % of a height of
        // 101 gives 50.
        const int expected = static_cast<int>(bars[tank].bar.height * percents[tank] / 100);
        EXPECT_NEAR(FilledHeight(image, bars[tank].bar), expected, 1);
    }
    // The middle bar stacks its two loads, each in its product's colour.
    const TPictureRect& middle = bars[1].bar;
    const int bottom = middle.y + middle.height;
    // The first load fills the lowest quarter and the second the part from 25 % to 75 %. One
    // eighth and one half of the way up are the middles of these two parts, away from their
    // borders.
    EXPECT_EQ(image.pixelColor(middle.x + 3, bottom - middle.height / 8),
              Blended(TripPastelColor(0)));
    EXPECT_EQ(image.pixelColor(middle.x + 3, bottom - middle.height / 2),
              Blended(TripPastelColor(1)));

    CGeneralListCtrl* products = dialog.ProductsList();
    ASSERT_EQ(products->GetItemCount(), 2);
    EXPECT_EQ(products->GetItemText(0, 0), "Gasoil");
    EXPECT_EQ(products->GetItemText(0, 1), "1000");
    EXPECT_EQ(products->GetItemText(1, 0), "Gasolina");
    EXPECT_EQ(products->GetItemText(1, 1), "2000");
    CGeneralListCtrl* customers = dialog.CustomersList();
    ASSERT_EQ(customers->GetItemCount(), 2);
    EXPECT_EQ(customers->GetItemText(1, 0), "South");
    EXPECT_EQ(customers->GetItemText(1, 1), "Gasolina|Gasoil");
}

TEST_F(TripInfoWindowTest, ATripWithoutOrdersEmptiesTheListsAndDrawsEmptyBars)
{
    UserParameters().QuantitiesControl = 1;
    UserParameters().Tanks = 1;
    for (float capacity : {1000.0f, 2000.0f})
        trailer->tanks.AddTank(capacity, 0);
    // The wait for a closed customer's next open day names its order but serves it not.
    AddStop(AddOrder("Closed", 0, {{"Gasoil", 1000}})).type = STOP_DAY_OFF_CUSTOMER;
    CDlgInfoResourceTrip dialog;
    ASSERT_TRUE(dialog.Create());
    // Leftover rows are planted so that the zero counts below prove that SetTrip clears the lists.
    // The dialog has to be created before its lists are used.
    dialog.CustomersList()->AddRow({"old", "row"});
    dialog.ProductsList()->AddRow({"old", "1"});
    const QImage image = Show(dialog);
    EXPECT_EQ(dialog.CustomersList()->GetItemCount(), 0);
    EXPECT_EQ(dialog.ProductsList()->GetItemCount(), 0);
    const std::vector<TTankBar> bars = LayOutTanks(dialog.Content(), image.width(), image.height());
    ASSERT_EQ(bars.size(), 2u);
    for (const TTankBar& bar : bars) {
        EXPECT_EQ(FilledHeight(image, bar.bar), 0);
        // Outlined all the same.
        EXPECT_EQ(image.pixelColor(bar.bar.x, bar.bar.y + bar.bar.height / 3), Qt::black);
    }
}

TEST_F(TripInfoWindowTest, SeatsFillWholeBoxesInStopOrder)
{
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
    trailer->capacity[0] = 8;
    // The 2.5 passengers take three whole boxes, while the list's label shows 2. Seat values are
    // stop positions, so Ann is 1 and Bob 2, and -1 marks a free seat.
    AddStop(AddOrder("Ann", 2.5f));
    AddStop(AddOrder("Bob", 1));
    CDlgInfoResourceTrip dialog;
    const QImage image = Show(dialog);
    EXPECT_EQ(dialog.Content().seats, (std::vector<int>{1, 1, 1, 2, -1, -1, -1, -1}));
    const std::vector<TSeatBox> boxes =
        LayOutSeats(dialog.Content(), image.width(), image.height());
    ASSERT_EQ(boxes.size(), 8u);
    const auto inside = [&](int box) {
        const TPictureRect& rect = boxes[static_cast<std::size_t>(box)].rect;
        return image.pixelColor(rect.x + rect.width / 2, rect.y + rect.height / 2);
    };
    // Seats show the plain pastel of their stop position, without the blending used for the tank
    // bars.
    EXPECT_EQ(inside(2), ToQColor(TripPastelColor(1)));
    EXPECT_EQ(inside(3), ToQColor(TripPastelColor(2)));
    EXPECT_EQ(inside(4), QColor(Qt::white));
    CGeneralListCtrl* customers = dialog.CustomersList();
    ASSERT_EQ(customers->GetItemCount(), 2);
    EXPECT_EQ(customers->GetItemText(0, 0), "Ann (PAX 2)");
    EXPECT_EQ(customers->GetRowBkColor(1), TripPastelColor(2));
    EXPECT_FALSE(dialog.ProductsList()->isVisible());
}

TEST_F(TripInfoWindowTest, TheThirteenthCustomerRepeatsTheFirstColour)
{
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
    trailer->capacity[0] = 20;
    for (int customer = 0; customer < 13; ++customer)
        AddStop(AddOrder("C" + std::to_string(customer), 1));
    CDlgInfoResourceTrip dialog;
    // Only the lists matter here, so the image is dropped.
    Show(dialog);
    CGeneralListCtrl* customers = dialog.CustomersList();
    ASSERT_EQ(customers->GetItemCount(), 13);
    // The depot holds stop position 0: the customers sit at positions 1 to 13.
    EXPECT_EQ(customers->GetRowBkColor(12), customers->GetRowBkColor(0));
    // Twelve colours repeat: position 13 (row 12) takes the same one as position 1 (row 0), while
    // position 12 (row 11) takes colour 0.
    EXPECT_NE(customers->GetRowBkColor(11), customers->GetRowBkColor(0));
    EXPECT_EQ(TripPastelColor(12), TripPastelColor(0));
}

// A zero capacity or seat count draws nothing for it instead of dividing by zero.
TEST_F(TripInfoWindowTest, ZeroSizesDrawNothing)
{
    TTripInfoContent tanks;
    tanks.kind = TTripPictureKind::tanks;
    tanks.tanks = {{0, {}}, {0, {}}};
    EXPECT_TRUE(LayOutTanks(tanks, 300, 200).empty());
    tanks.tanks = {{0, {{0, 10}}}, {1000, {{0, 500}}}};
    const std::vector<TTankBar> bars = LayOutTanks(tanks, 300, 200);
    // The tank without capacity gets no bar even though it has a load, so a bar's index need not
    // equal its tank's. The other one holds 500 of 1000.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0].fillPercent, 50);

    TTripInfoContent seats;
    seats.kind = TTripPictureKind::seats;
    EXPECT_TRUE(LayOutSeats(seats, 300, 200).empty());
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    // No pixels are read: these calls only have to return, once with no seats and once with an
    // area of no size.
    PaintTripPicture(painter, seats, 300, 200);
    PaintTripPicture(painter, tanks, 0, 0);
    painter.end();
}
