// The running program's search window: command 32835 shows and hides it, a found order takes the
// info panel to the pair that serves it and to the order's row, a found pair is selected alone,
// and the window keeps its search between showings without writing any file.

#include "RunningFrameTest.h"
#include "app/MainFrm.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgSearch.h"
#include "document/IncumbentTrips.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "views/DlgInfo.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace {

constexpr unsigned kSearchCommand = 32835;

// Every file under the folder with its bytes.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().string()] = bytes.str();
        }
    return files;
}

class SearchWindowTest : public RunningFrameTest
{
  protected:
    // A planned order and the pair that serves it in the published plan.
    void PlannedOrder(int& order, int& pair)
    {
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(Engine(), "SearchWindowTest");
        for (int row = 0; row < Resources().pairs.GetSize(); ++row)
            for (int trip = 0; trip < PairTripsOf(incumbent, row)->GetTripCount(); ++trip)
                for (const CStopPoint& stop : PairTripsOf(incumbent, row)->GetTrip(trip)->stops)
                    if (stop.order >= 0) {
                        order = stop.order;
                        pair = row;
                    }
    }

    void Search(CDlgSearch& window, const std::string& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(window.GetDlgItem(CDlgSearch::kTextId));
        edit->setText(QString::fromStdString(text));
        qobject_cast<QPushButton*>(window.GetDlgItem(CDlgSearch::kNextId))->click();
    }
};

TEST_F(SearchWindowTest, AFoundOrderOrPairIsShownInTheInfoPanel)
{
    ASSERT_NE(document->Engine(), nullptr);
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    ASSERT_EQ(panel.FillData("SearchWindowTest"), 1);
    int order = -1;
    int pair = -1;
    PlannedOrder(order, pair);
    ASSERT_GE(order, 0);
    const auto before = FolderBytes(folder.Path());

    document->OnCmdMsg(kSearchCommand);
    CDlgSearch* window = frame->ToolWindows().SearchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(document->UpdateCommandUi(kSearchCommand).checked);

    Search(*window, ModelContext().orders[order]->Text(ORDER_CODE));
    EXPECT_EQ(window->Search().LastHit(), order);
    EXPECT_EQ(panel.CurrentLorry(), pair);
    const int row = panel.OrdersList()->GetFirstSelectedRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(panel.GetOrderOfRow(row), order);
    EXPECT_FALSE(panel.m_searchOrder);

    // A pair by its driver's employee number, selected alone.
    const int other = Resources().pairs.GetSize() - 1;
    qobject_cast<QListWidget*>(window->GetDlgItem(CDlgSearch::kIconListId))->setCurrentRow(1);
    qobject_cast<QAbstractButton*>(window->GetDlgItem(CDlgSearch::kFieldIds[2]))->click();
    Search(*window, Resources().pairs[other]->GetDriverCode());
    EXPECT_EQ(window->Search().LastHit(), other);
    EXPECT_EQ(panel.SelectedPairs(), std::vector<int>{other});

    // Hidden and shown again, the window keeps its mode, text and hit.
    document->OnCmdMsg(kSearchCommand);
    EXPECT_FALSE(window->isVisible());
    document->OnCmdMsg(kSearchCommand);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(frame->ToolWindows().SearchWindow(), window);
    EXPECT_EQ(window->Search().Mode(), CPlanSearch::TMode::resources);
    EXPECT_EQ(window->Search().LastHit(), other);
    EXPECT_EQ(FolderBytes(folder.Path()), before);
}

} // namespace
