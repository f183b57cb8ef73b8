// The conditioning zones window through its widgets, on zones kept in an embedded database:
// its three steps, zones made from a drawn shape, deleting and switching them.

#include "model/ConditioningZones.h"

#include "EmbeddedZonesTable.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "OptimiserFixture.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "WindowWatch.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgZonaCondicionante.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCrane = 1; // the second requirement

// What the map is asked to draw.
class CRecordingShapeCanvas : public MapShapeCanvas
{
  public:
    void DrawCircle(const CCirculo&, ColorRef colour) override { colours.push_back(colour); }
    void DrawPolygon(const std::vector<CDoublePoint>&, ColorRef colour) override
    {
        colours.push_back(colour);
    }
    void DrawText(const CDoublePoint&, const std::string&, int) override {}
    std::vector<ColorRef> colours;
};

// Builds a plan with two orders and two requirements, points the zones at a database in a
// temporary folder and opens the real window on them. The helpers act through its widgets, except
// where the map would deliver a shape, which Draw puts in by hand.
class ConditioningZonesTest : public trv::test::WidgetTest
{
  protected:
    ConditioningZonesTest() : table(folder.File("zones.db"))
    {
        // The order of creation fixes the indices: CRANE comes second and so matches kCrane.
        for (const char* name : {"SMALL_TRUCK", "CRANE"}) {
            CCondicionante* definition = ModelContext().requirementDefinitions.NewElement();
            definition->name = name;
            definition->type = REQ_TYPE_EQUAL;
        }
        plan.AddPair();
        // Order 0 at (2, 40), order 1 far away.
        for (const double longitude : {2.0, 3.0}) {
            COrder& order = *ModelContext().orders[plan.AddOrder(0, 0, 0)];
            order.customer.location.coordinates.longitude = longitude;
            order.customer.location.coordinates.latitude = 40.0;
            // Two slots, one for each definition created above.
            order.requirements.Init(2);
        }
        // The zones get their definition file, and the forms are registered, before the window is
        // created.
        zones().SetDefinitionFile(folder.Write("Zones.ini", table.Definitions()));
        trv::SetCompanyName("Demo");
        RegisterConditioningZoneForms();
        window = std::make_unique<CDlgZonaCondicionante>(nullptr);
        EXPECT_TRUE(window->Create());
        window->show();
        PumpMessages();
    }
    ~ConditioningZonesTest() override
    {
        // The window is destroyed first, while the global state it works on still exists; left to
        // the member's own destruction, it would go after the resets below.
        window.reset();
        trv::ResetAppGlobals();
        CFetch::ResetDefinitionFiles();
    }

    static CZonaCondicionante& zones() { return ModelContext().zones; }
    static int Crane(int order)
    {
        return ModelContext().orders[order]->requirements.GetInt(kCrane);
    }
    QWidget* Item(int id) { return window->GetDlgItem(id); }
    void Click(int id)
    {
        // A click on a disabled button does nothing in Qt, so this also depends on the window
        // being in the right step. Events are then processed so that queued work is finished
        // before the checks.
        qobject_cast<QAbstractButton*>(Item(id))->click();
        PumpMessages();
    }
    // "Crear", then the shape as the map completes it.
    void Draw(std::unique_ptr<CFiguraGeometrica> shape, int kind)
    {
        Click(CDlgZonaCondicionante::kCreateId);
        // After the click the window waits for a shape. Filling in kind and shape, clearing the
        // flag and moving on to the next step stands for the user finishing the drawing.
        TZoneShapeEditing& editing = window->Editing();
        ASSERT_TRUE(editing.drawingShape);
        editing.shapeKind = kind;
        editing.shape = std::move(shape);
        editing.drawingShape = false;
        window->ShowSetZoneStep();
    }
    static std::unique_ptr<CFiguraGeometrica> Circle()
    {
        return std::make_unique<CCirculo>(2.0, 40.0, 1.0);
    }
    // A square reaching 0.01 degrees to each side of (2, 40), so order 0 is at its centre and
    // order 1, a whole degree away, is outside.
    static std::unique_ptr<CFiguraGeometrica> Square()
    {
        auto square = std::make_unique<CPoligono>();
        ParsePolygonText("1.99,39.99|2.01,39.99|2.01,40.01|1.99,40.01|", square->vertices);
        return square;
    }
    // "Establecer" with the crane value, empty for none.
    void Set(const std::string& crane)
    {
        // The value goes into column 1 of the requirement's row; an empty string leaves the list
        // untouched.
        if (!crane.empty())
            window->RequirementsList()->SetItemText(kCrane, 1, crane);
        Click(CDlgZonaCondicionante::kSetId);
    }
    // The state of "Crear", "Borrar", "Activar_Desactivar", "Establecer" (enabled, visible).
    std::vector<bool> Buttons()
    {
        std::vector<bool> state;
        for (int id : {CDlgZonaCondicionante::kCreateId, CDlgZonaCondicionante::kDeleteId,
                       CDlgZonaCondicionante::kSwitchId, CDlgZonaCondicionante::kSetId})
            state.push_back(Item(id)->isEnabled());
        state.push_back(Item(CDlgZonaCondicionante::kSetId)->isVisible());
        state.push_back(window->RequirementsList()->isEnabled());
        return state;
    }
    void SelectZone(int row)
    {
        // The handler is called directly after the row is selected, so the buttons are up to date
        // when the checks run.
        window->ZonesList()->SelectOnlyRow(row);
        window->OnZoneSelected();
    }

    COptimiserFixture plan;
    // The folder must be declared before the table, since members are built in this order and the
    // table's file path comes from the folder.
    trv::test::TempFolder folder;
    trv::test::EmbeddedZonesTable table;
    std::unique_ptr<CDlgZonaCondicionante> window;
};

// Only the create button is usable at first. In the set step it is the other way round: creating,
// deleting and switching are locked, while the set button and the list are open.
const std::vector<bool> kInitialStep{true, false, false, false, false, false};
const std::vector<bool> kSetStep{false, false, false, true, true, true};

} // namespace

TEST_F(ConditioningZonesTest, SetWithoutAValueMakesNoZoneButAppliesTheZonesAndRebuilds)
{
    EXPECT_EQ(Buttons(), kInitialStep);
    // A zone already in the list, never written: "Establecer" gives its value to the order.
    TZonaCondicionante kept;
    kept.kind = ZONE_CIRCLE;
    kept.shape = Circle();
    kept.requirementName = "CRANE";
    kept.values.Init(2);
    kept.values.SetValue(kCrane, 7);
    // The zone is added in memory only, so this test needs no database and is not skipped without
    // the driver.
    zones().AppendZone(kept);
    Draw(Circle(), ZONE_CIRCLE);
    EXPECT_EQ(Buttons(), kSetStep);
    Set("");
    // No zone is added for the drawn circle, but the one already listed is applied and gives order
    // 0 its value 7.
    EXPECT_EQ(zones().GetCount(), 1);
    EXPECT_EQ(Crane(0), 7);
    // The rejection model was rebuilt and covers both orders of the plan.
    EXPECT_EQ(ModelContext().rejectionModel.GetOrderCount(), 2);
    EXPECT_EQ(Buttons(), kInitialStep);
}

TEST_F(ConditioningZonesTest, DeleteAndSwitchDoNothingWithoutASelection)
{
    if (!table.Available())
        GTEST_SKIP() << "the SQLite ODBC driver and sqlite3 come with tools/install-deps.sh";
    Draw(Circle(), ZONE_CIRCLE);
    Set("4");
    ASSERT_EQ(zones().GetCount(), 1);
    int shown = 0;
    // Counts every modal dialog and closes it at once, because an unexpected one would otherwise
    // block the test.
    const auto watch = WhenShown(ShownWindow::Modal, [&shown](QWidget* dialog) {
        ++shown;
        dialog->close();
    });
    // The handlers are called directly, since without a selection the buttons are disabled and a
    // click would not reach them.
    window->OnDelete();
    window->OnSwitch();
    PumpMessages();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(zones().GetCount(), 1);
    EXPECT_EQ(zones().GetZone(0).active, 1);
    EXPECT_EQ(Crane(0), 4);
}

TEST_F(ConditioningZonesTest, DeletingOneOfTwoZonesKeepsTheirValueOnAnOrderInsideBoth)
{
    if (!table.Available())
        GTEST_SKIP() << "the SQLite ODBC driver and sqlite3 come with tools/install-deps.sh";
    Draw(Circle(), ZONE_CIRCLE);
    Set("3");
    Draw(Square(), ZONE_POLYGON);
    Set("3");
    ASSERT_EQ(zones().GetCount(), 2);
    // Each line gives a zone's type and its value: the circle is stored as 0 and the polygon as 1,
    // both with the value 3.
    EXPECT_EQ(table.Query("SELECT TIPO_ZONA || ' ' || VALOR_CONDICIONANTE_TXT FROM ZC"),
              "0 3\n1 3\n");
    EXPECT_EQ(Crane(0), 3);
    EXPECT_EQ(Crane(1), kAnyRequirementValue);

    SelectZone(0);
    // Selecting a zone opens deleting and switching next to creating, while setting stays locked.
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, false, false, false}));
    {
        // The watch must be in place before the click, because the modal confirmation runs inside
        // it and the click returns only once the dialog is closed.
        const auto confirm = WhenShown(ShownWindow::Modal, [](QWidget* dialog) {
            auto* confirmation = static_cast<CGeneralDlg*>(dialog);
            EXPECT_FALSE(confirmation->GetDlgItem(1906)->isVisible());
            qobject_cast<QAbstractButton*>(confirmation->GetDlgItem(IDOK))->click();
        });
        Click(CDlgZonaCondicionante::kDeleteId);
    }
    ASSERT_EQ(zones().GetCount(), 1);
    // The circle was in row 0, so the polygon has moved up to index 0. Order 0 is still inside it
    // and keeps the value 3, which would be lost if deleting simply cleared the orders of the
    // removed zone.
    EXPECT_EQ(zones().GetZone(0).kind, ZONE_POLYGON);
    EXPECT_EQ(table.Query("SELECT COUNT(*) FROM ZC"), "1\n");
    EXPECT_EQ(Crane(0), 3);
    EXPECT_EQ(Buttons(), kInitialStep);
}

TEST_F(ConditioningZonesTest, ASwitchedOffZoneIsRedInTheListAndOnTheMap)
{
    if (!table.Available())
        GTEST_SKIP() << "the SQLite ODBC driver and sqlite3 come with tools/install-deps.sh";
    Draw(Circle(), ZONE_CIRCLE);
    Set("2");
    SelectZone(0);
    CRecordingShapeCanvas active;
    window->DrawSelectedZone(active);
    // The comparison with a list of one element also proves that only the selected zone is drawn.
    EXPECT_EQ(active.colours, std::vector<ColorRef>{MakeRgb(0, 0, 0)});

    // Switching off has to reach four places: the zone in memory, its database row, the value of
    // the order inside it and the colour of its list row.
    Click(CDlgZonaCondicionante::kSwitchId);
    EXPECT_EQ(zones().GetZone(0).active, 0);
    EXPECT_EQ(table.Query("SELECT ACTIVADO FROM ZC"), "0\n");
    EXPECT_EQ(Crane(0), kAnyRequirementValue);
    EXPECT_EQ(window->ZonesList()->GetRowColor(0), MakeRgb(255, 0, 0));
    SelectZone(0);
    CRecordingShapeCanvas inactive;
    window->DrawSelectedZone(inactive);
    EXPECT_EQ(inactive.colours, std::vector<ColorRef>{MakeRgb(255, 0, 0)});
}

TEST_F(ConditioningZonesTest, AFailedWriteKeepsTheWindowInItsSetStepAndAddsNoZone)
{
    // The new definition file has an empty section, so the zones cannot be written. This replaces
    // the table of the fixture, and the test therefore runs without the database driver too.
    zones().SetDefinitionFile(folder.Write("Unreachable.ini", "[DEFAULT]\n"));
    // Records the messages instead of showing them, so no dialog waits for an answer.
    trv::RecordingUserPrompt prompt;
    Draw(Circle(), ZONE_CIRCLE);
    Set("5");
    // The failed write must leave no trace: no zone in the list and no value on the order.
    EXPECT_EQ(zones().GetCount(), 0);
    EXPECT_EQ(Crane(0), kAnyRequirementValue);
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls.back().key, "ErrorGuardarZonaCondicionante");
    // The window stays in the set step, so the drawn shape need not be drawn again for another
    // try.
    EXPECT_EQ(Buttons(), kSetStep);

    // "Establecer" before any shape was drawn says so and makes nothing.
    window->Editing().shape.reset();
    Set("5");
    EXPECT_EQ(prompt.calls.back().key, "ZonaSinForma");
    EXPECT_EQ(zones().GetCount(), 0);
}
