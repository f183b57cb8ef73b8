// One set of figures: the program plans the sample headless and prints its totals, then the window
// opens that plan; the status bar, the statistics window and the web service's vehicles show the
// same late minutes, km, plan value and money cost as the printed summary, to the minute and to
// the cent.

#include "PlannerWindowFixture.h"
#include "ShownTexts.h"
#include "app/MainFrm.h"
#include "app/RibbonBar.h"
#include "app/RoutingWindows.h"
#include "app/TrevantorApp.h"
#include "dialogs/DlgParametersTab.h"
#include "dialogs/DlgRoutingMapGuide.h"
#include "dialogs/DlgUserParametersExtended.h"
#include "document/PlanSnapshot.h"
#include "document/TripInfoPicture.h"
#include "model/StopPoint.h"
#include "reports/DlgStatistics.h"
#include "services/ResourcesXml.h"
#include "views/DlgInfoResourceTrip.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <tinyxml.h>

// Named: the unity build puts this file beside the planner's other tests.
namespace plan_figures {

using namespace planner_window;

// "HH:MM" (hours past 24) as minutes; -1 for another text.
long long ClockMinutes(const std::string& text)
{
    std::smatch match;
    static const std::regex clock(R"(^(\d+):(\d\d))");
    if (!std::regex_search(text, match, clock))
        return -1;
    return std::stoll(match[1].str()) * 60 + std::stoll(match[2].str());
}

std::string TwoDecimals(const std::string& number)
{
    return trv::FormatC("%.2f", std::atof(number.c_str()));
}

// The pair and the trip (within the pair) of the published plan's first trip that serves exactly
// one order; -1 and -1 when none does.
std::pair<int, int> FirstTripServingOneOrder(const TPlanSnapshot& plan)
{
    for (std::size_t pair = 0; pair < plan.pairs.size(); ++pair)
        for (int trip = 0; trip < plan.pairs[pair].tripCount; ++trip) {
            const TSnapshotTrip& read =
                plan.trips[static_cast<std::size_t>(plan.pairs[pair].firstTrip + trip)];
            std::set<int> orders;
            for (int stop = read.firstStop; stop < read.firstStop + read.stopCount; ++stop) {
                const TSnapshotStop& at = plan.stops[static_cast<std::size_t>(stop)];
                if (at.order >= 0 && IsOrderStopType(at.kind))
                    orders.insert(at.order);
            }
            if (orders.size() == 1)
                return {static_cast<int>(pair), trip};
        }
    return {-1, -1};
}

using PlanFiguresTest = PlannerWindowFixture;

TEST_F(PlanFiguresTest, TheStatusBarAndTheStatisticsShowTheBatchsPrintedTotals)
{
    ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, "Demo.opt", printed), 0) << printed;
    const std::string km = PrintedFigure(printed, "Total km");
    const std::string late = PrintedFigure(printed, "Late minutes");
    const std::string value = PrintedFigure(printed, "Plan value");
    const std::string cost = PrintedFigure(printed, "Total cost");
    ASSERT_FALSE(km.empty() || late.empty() || value.empty() || cost.empty()) << printed;
    // The sample is late somewhere: a zero would not tell the two counts apart.
    EXPECT_GT(std::stoll(late), 0) << printed;

    ASSERT_NO_FATAL_FAILURE(StartApplication());
    // Before any plan, zeros: never a placeholder of digits.
    EXPECT_EQ(frame->StatusPane(0)->text().toStdString().find("0000000000"), std::string::npos);
    RunFileCommand(kOpenCommand, program.File("Demo.opt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusKm(*frame) == km; }, 60000))
        << frame->StatusPane(1)->text().toStdString() << " for " << km;
    EXPECT_EQ(ClockMinutes(PaneValue(*frame->StatusPane(2))), std::stoll(late))
        << frame->StatusPane(2)->text().toStdString();
    EXPECT_EQ(TwoDecimals(PaneValue(*frame->StatusPane(0))), value)
        << frame->StatusPane(0)->text().toStdString();

    // The statistics window shows the same plan: its value, money cost, km and late time.
    CStatisticsPage* statistics = frame->ToolWindows().StatisticsPage();
    ASSERT_NE(statistics, nullptr);
    ASSERT_NE(statistics->Window(), nullptr);
    frame->Ribbon()->ActionsOf(kStatisticsCommand).front()->trigger();
    const CDlgStatisticsWindow& window = *statistics->Window();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return TwoDecimals(window.ControlText(1071)) == value; }, 15000))
        << window.ControlText(1071) << " for " << value;
    EXPECT_EQ(TwoDecimals(window.ControlText(1193)), cost);
    EXPECT_EQ(OneDecimal(window.ControlText(1286)), km) << window.ControlText(1286);
    EXPECT_EQ(ClockMinutes(window.ControlText(1202)), std::stoll(late)) << window.ControlText(1202);
    // The web service's vehicles of the same published plan: their late times and km add up to
    // the plan's, and their costs to its money cost.
    const TPlanSnapshotPtr published = app->Document()->PlanSnapshot();
    ASSERT_NE(published, nullptr);
    TiXmlDocument vehicles;
    vehicles.Parse(GeneraXMLVehiculos("", false, published.get()).c_str());
    ASSERT_FALSE(vehicles.Error());
    long long vehiclesLate = 0;
    double vehiclesKm = 0;
    double vehiclesCost = 0;
    int vehicleCount = 0;
    for (const TiXmlElement* resource =
             vehicles.RootElement()->FirstChildElement("Resources")->FirstChildElement("Resource");
         resource != nullptr; resource = resource->NextSiblingElement("Resource")) {
        const TiXmlElement* figures = resource->FirstChildElement("OPT_DATA");
        vehiclesLate +=
            ClockMinutes(figures->FirstChildElement("TIME_OUT_OF_TIME_WINDOWS")->GetText());
        vehiclesKm += std::atof(figures->FirstChildElement("TOTAL_KM")->GetText());
        vehiclesCost += std::atof(
            resource->FirstChildElement("SHOW_DATA")->FirstChildElement("TOTAL_COST")->GetText());
        ++vehicleCount;
    }
    ASSERT_GT(vehicleCount, 0);
    EXPECT_EQ(vehiclesLate, std::stoll(late));
    // Each vehicle's figure is written to the cent.
    EXPECT_NEAR(vehiclesKm, std::atof(km.c_str()), 0.05 + 0.005 * vehicleCount);
    EXPECT_NEAR(vehiclesCost, std::atof(cost.c_str()), 0.005 * (vehicleCount + 1));

    // The trip information of the first trip that serves one order: every product with a
    // quantity, and the compartments filled with them. (A trip of several orders can show a
    // product at 0: its tank record keeps the loading of one of them.)
    const auto [pair, oneOrderTrip] = FirstTripServingOneOrder(*published);
    ASSERT_GE(oneOrderTrip, 0);
    frame->ToolWindows().ShowToolWindow(TDocumentWindow::tripInfo, true);
    frame->ToolWindows().ShowTrip(pair, oneOrderTrip);
    const CDlgInfoResourceTrip* trip = frame->ToolWindows().TripWindow();
    ASSERT_NE(trip, nullptr);
    const TTripInfoContent& content = trip->Content();
    EXPECT_FALSE(content.products.empty());
    for (const TTripProductRow& product : content.products)
        EXPECT_GT(product.total, 0.0f) << product.product;
    bool filled = false;
    for (const TTankBar& bar : LayOutTanks(content, 600, 190))
        filled = filled || !bar.fills.empty();
    EXPECT_TRUE(filled) << "the occupation picture";

    // Two costs, two names.
    EXPECT_NE(frame->StatusPane(0)->text().toStdString().find(Translate("PlanValue")),
              std::string::npos);
    EXPECT_NE(Translate("PlanValue"), Translate("TotalCost"));
    CloseApplication();
}

// ---- The texts of a run: its questions, the Parameters page and the route dialog -------------

struct TLanguage
{
    const char* id; // "Config.ini" [Configuration] LanguageID
    bool english;
};

class PlanTextsTest : public PlanFiguresTest, public ::testing::WithParamInterface<TLanguage>
{
  protected:
    // Reads every box and dialog the run opens: the stop question is answered Yes (so the save
    // question follows), every other question No, the Parameters dialog read page by page and
    // cancelled.
    void ReadModals()
    {
        AnswerModal([this](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts.AddWindow(box);
                questions.push_back(box->text().toStdString());
                const bool yes = box->text().toStdString() == Translate("SureStopStop");
                QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
                if (button == nullptr)
                    button = box->escapeButton() ? box->escapeButton() : box->buttons().last();
                QTimer::singleShot(0, button, [button] { button->click(); });
            } else if (auto* parameters = qobject_cast<CdlgParametersTab*>(modal)) {
                ReadParameters(*parameters);
                parameters->OnCancel();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                texts.AddWindow(dialog);
                dialog->reject();
            }
            return false;
        });
    }

    void ReadParameters(CdlgParametersTab& parameters)
    {
        for (int page = 0; page < parameters.GetPageCount(); ++page) {
            parameters.ShowPage(page);
            QApplication::processEvents();
            texts.AddWindow(&parameters);
        }
        auto* extended = parameters.findChild<CDlgUserParametersExtended*>();
        if (extended == nullptr || extended->List()->model() == nullptr)
            return;
        const QAbstractItemModel& rows = *extended->List()->model();
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QString name = rows.index(row, 0).data().toString();
            texts.Add("parameter names", name);
            // A name without a text shows its key ("WTFrom", "Euclideas"), camel case or not.
            if (ParameterKeys().count(trv::test::LowerAscii(name.toStdString())) != 0 &&
                !InDictionary(name.toStdString()))
                rawParameterNames.push_back(name.toStdString());
        }
        parameterRows = rows.rowCount();
    }

    // The key has a line in the dictionary of the language shown ("Profile=Profile" has one).
    bool InDictionary(const std::string& key) const
    {
        const std::string dictionary = GetParam().english ? "Languages/English/Trevantor.eng"
                                                          : "Languages/Español/Trevantor.esp";
        return trv::GetProfileString("Strings", key, "\x01", program.File(dictionary)) != "\x01";
    }

    // The parameter keys the company lets the planner change, lower-cased.
    std::set<std::string> ParameterKeys() const
    {
        std::set<std::string> keys;
        std::ifstream in(program.Path() / "Demo" / "Configuration" / "ShowParams.ini");
        bool allowed = false;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with('['))
                allowed = line.starts_with("[Allowed Params]");
            else if (allowed && line.find('=') != std::string::npos && !line.starts_with(';'))
                keys.insert(trv::test::LowerAscii(line.substr(0, line.find('='))));
        }
        return keys;
    }

    bool Asked(const std::string& key) const
    {
        return std::find(questions.begin(), questions.end(), Translate(key)) != questions.end();
    }

    trv::test::ShownTexts texts;
    std::vector<std::string> questions;
    int parameterRows = 0;
    std::vector<std::string> rawParameterNames;
};

TEST_P(PlanTextsTest, TheStopQuestionsTheParametersPageAndTheRouteDialogShowNoKey)
{
    ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, "Demo.opt", printed), 0) << printed;
    const std::string km = PrintedFigure(printed, "Total km");
    SetKey("Config.ini", "Configuration", "LanguageID", GetParam().id);
    ASSERT_NO_FATAL_FAILURE(StartApplication());
    RunFileCommand(kOpenCommand, program.File("Demo.opt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusKm(*frame) == km; }, 60000));
    ReadModals();

    // The route dialog, and its Route pressed with no stop listed.
    constexpr unsigned kRoutingCommand = 33071;
    ASSERT_TRUE(app->Document()->OnCmdMsg(kRoutingCommand));
    CDlgRoutingTabMapGuide* route = frame->RoutingWindows().RouteDialog();
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([route] { return route->isVisible(); }, 5000));
    texts.AddWindow(route);
    route->RoutingPage()->OnRoute();
    EXPECT_TRUE(Asked("RouteNeedsTwoStops")) << "the planner is told why no route comes";
    route->close();

    constexpr unsigned kParametersCommand = 32811;
    app->Document()->OnCmdMsg(kParametersCommand);
    EXPECT_GE(parameterRows, 30) << "the Parameters page lists the planner's parameters";
    EXPECT_EQ(rawParameterNames, std::vector<std::string>{});

    constexpr unsigned kStopStopCommand = 33090;
    app->Document()->OnCmdMsg(kStopStopCommand);
    EXPECT_TRUE(QTest::qWaitFor([this] { return app->Document()->Engine() == nullptr; }, 30000));
    EXPECT_TRUE(Asked("SureStopStop"));
    EXPECT_TRUE(Asked("StopAndSave"));

    EXPECT_EQ(trv::test::UntranslatedTexts(texts.Texts(), GetParam().english),
              std::vector<std::string>{});
    EXPECT_EQ(trv::test::CutTexts(texts.Texts()), std::vector<std::string>{});
    CloseApplication();
}

INSTANTIATE_TEST_SUITE_P(Languages, PlanTextsTest,
                         ::testing::Values(TLanguage{"1", true}, TLanguage{"2", false}),
                         [](const auto& info) {
                             return std::string(info.param.english ? "English" : "Spanish");
                         });

} // namespace plan_figures
