// The program started with windows answers the locations reader's choice among several rows
// through its location chooser, and gives the headless one back when its windows go.

#include "BatchCompany.h"
#include "QtTestApplication.h"
#include "WindowWatch.h"
#include "app/DlgStarting.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgChooseLocation.h"
#include "model/ModelDialogs.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace {

// Starts the program with its windows over a company whose places table holds two rows of one
// code, and checks who answers the choice between them. InitInstance puts the window chooser in
// place, ReadLocationByCode then opens it as a modal dialog, and the test's watch picks the second
// row. After ExitInstance and the end of the start-up object, the headless chooser must be back.
// The environment class makes the Qt application before the tests run.
class LocationChoiceWidgets : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
// Registered during static initialisation, ahead of the test run. GoogleTest owns the environment
// and deletes it, so nothing here may.
const auto* const locationChoiceWidgets =
    ::testing::AddGlobalTestEnvironment(new LocationChoiceWidgets);

// type;code;name;id;city;cp;suburb;street;nr;country;lon;lat;node;time;park;fb;phone;s;e
constexpr const char* kTwinLocations =
    "TYPE;CODE;NAME;ID;CITY;CP;SUBURB;STREET;NR;COUNTRY;LON;LAT;NODE;TIME;PARK;FB;PHONE;S;E\n"
    "0;TWIN;FIRST TWIN;1;SEVILLA;41001;;FERIA;2;34;-5.9;37.3;;10;0;;;;\n"
    "0;TWIN;SECOND TWIN;2;CADIZ;11001;;ANCHA;3;34;-6.2;36.5;;10;0;;;;\n";

using LocationChoiceTest = BatchCompanyTest;

TEST_F(LocationChoiceTest, TheStartedProgramAsksThePlannerWhichLocationToTake)
{
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
    // The company names its own places table, beside its files.
    program.Write("ACME/Locations.csv", kTwinLocations);
    CTrevantorApp app;
    {
        // Lives in this inner block so that it is destroyed before app and before the last check.
        QtStartupUi ui(app);
        // The start without a plan: the starting dialog is cancelled.
        QTimer starting;
        // A repeating timer, since the moment the dialog opens is not known. Ticks that find no
        // starting dialog do nothing.
        QObject::connect(&starting, &QTimer::timeout, [] {
            if (auto* dialog = dynamic_cast<CDlgStarting*>(QApplication::activeModalWidget()))
                dialog->OnCancel();
        });
        starting.start(20);
        ASSERT_TRUE(app.InitInstance({}, ui));
        starting.stop();
        ASSERT_NE(dynamic_cast<CQtLocationChooser*>(&GetLocationChooser()), nullptr);

        UserParameters().ShowDuplicatedLocations = 1;
        std::vector<std::string> offered;
        // Set before the read, which does not return until the modal chooser is answered.
        auto watch = WhenShown(ShownWindow::Modal, [&offered](QWidget* shown) {
            auto* chooser = dynamic_cast<CDlgChooseLocation*>(shown);
            ASSERT_NE(chooser, nullptr);
            auto* list =
                qobject_cast<CGeneralListCtrl*>(chooser->GetDlgItem(CDlgChooseLocation::kListId));
            for (int row = 0; row < list->GetItemCount(); ++row)
                offered.push_back(list->GetItemText(row, 2));
            // Rows count from 0, so this is the CADIZ row. Taking the second one shows that the
            // answer was used and not simply the first match.
            list->SelectOnlyRow(1);
            chooser->OnOK();
        });
        TLocationData place;
        EXPECT_TRUE(ModelContext().locations.ReadLocationByCode(0, "TWIN", &place, LOCATION_COPY, 0,
                                                                0, nullptr));
        EXPECT_EQ(offered, (std::vector<std::string>{"FIRST TWIN", "SECOND TWIN"}));
        EXPECT_EQ(place.city, "CADIZ");
        EXPECT_EQ(place.name, "SECOND TWIN");

        // The cast gives null when there is no frame or it is no widget, and the close is skipped.
        if (QWidget* frame = dynamic_cast<QWidget*>(app.Frame()))
            frame->close();
        app.ExitInstance();
    }
    EXPECT_NE(dynamic_cast<CHeadlessLocationChooser*>(&GetLocationChooser()), nullptr);
}

} // namespace
