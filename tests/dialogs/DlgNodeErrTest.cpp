/*
 * Exercises the dialog that lets a user replace unrecognised places with candidate nodes, in both
 * its modes. The fixture prepares two unresolved nodes, only the first with a candidate, and a
 * plan whose single delivery lies at that first node. In the mode for all nodes, choosing a
 * candidate and calling ChangeAll rewrites the matching location in the plan and marks the row as
 * done. In single-choice mode the plan stays as it was, and the chosen postcode and city are read
 * back from the dialog. Translations are registered before a dialog is created, because the
 * expected texts come from them.
 */
#include "dialogs/DlgNodeErr.h"

#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "controls/GeneralListCtrl.h"
#include "model/Locations.h"
#include "routing/PlanLocations.h"
#include "routing/SchNodesList.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Coordinates and code are optional, so unresolved nodes need only a postcode and a city, while a
// candidate can carry what a resolved location takes over.
CNode NodeAt(const std::string& postcode, const std::string& city, double x = 0, double y = 0,
             const std::string& code = "")
{
    CNode node;
    node.postcode = postcode;
    node.city = city;
    node.x = x;
    node.y = y;
    node.nodeCode = code;
    return node;
}

// One order delivered at the first node.
class OneOrderPlan : public CPlanLocations
{
  public:
    OneOrderPlan()
    {
        // Must equal the first node's postcode and city, since that match is how a change to the
        // node reaches this delivery.
        delivery.postcode = "28 001";
        delivery.city = "MADRID";
    }
    int GetOrderCount() const override { return 1; }
    void GetOrderDeliveries(int, std::vector<TLocationData*>& locations) override
    {
        // Hands out the address of the member itself, so a change made by the dialog can be read
        // afterwards in plan.delivery.
        locations.push_back(&delivery);
    }
    // No origin, pairs or warehouses are offered, which leaves the delivery as the only location
    // that can change.
    TLocationData* GetOrderOrigin(int) override { return nullptr; }
    int GetPairCount() const override { return 0; }
    TPairLocations GetPairLocations(int) override { return {}; }
    uint32_t GetRejectionMask(int, int) const override { return 0; }
    int GetWarehouseCount() const override { return 0; }
    TLocationData* GetWarehouseLocation(int) override { return nullptr; }
    TLocationData delivery;
};

class DlgNodeErrTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Qt needs an application object before any widget is constructed.
        trv::test::EnsureApplication();
        // Starts from an empty dictionary so only the two texts below are translated; TearDown
        // empties it again so they do not reach other tests.
        trv::ResetDictionary();
        SetTranslation("OK", "Hecho");
        SetTranslation("SelectOptionForAllNodes", "Elija para todos");
        RegisterNodeErrForm();
        *nodes.AddNewNode() = NodeAt("28 001", "MADRID");
        *nodes.AddNewNode() = NodeAt("41001", "SEVILLA");
        // The false flag leaves a node unresolved. The test that shows no dialog passes true
        // instead.
        checked.AppendChecked(nodes.GetNode(0), false);
        checked.AppendChecked(nodes.GetNode(1), false);
        auto candidates = std::make_unique<CSchNodesList>();
        *candidates->AddNewNode() = NodeAt("28.001", "MADRID CENTRO", -3.7, 40.4, "N1");
        // Ownership of the candidate list passes to checked, and the local pointer is empty
        // afterwards.
        checked.SetCandidates(0, std::move(candidates));
    }
    void TearDown() override { trv::ResetDictionary(); }

    CSchNodesList nodes;
    CCheckedNodesList checked;
    OneOrderPlan plan;
};

// With the only node already accepted the call returns true at once, and chosen keeps its initial
// false.
TEST_F(DlgNodeErrTest, NothingUnresolvedShowsNoDialog)
{
    CCheckedNodesList accepted;
    accepted.AppendChecked(nodes.GetNode(0), true);
    bool chosen = false;
    std::string postcode, city;
    EXPECT_TRUE(
        CDlgNodeErr::ChoosePossibleNodes(accepted, nodes, &plan, false, chosen, postcode, city));
    EXPECT_FALSE(chosen);
}

TEST_F(DlgNodeErrTest, ChangeAllMovesTheLocationsAndMarksTheRow)
{
    CDlgNodeErr dialog(checked, nodes, &plan, false);
    ASSERT_TRUE(dialog.Create());
    auto* list = qobject_cast<CGeneralListCtrl*>(dialog.GetDlgItem(CDlgNodeErr::kNodesId));
    auto* candidates = qobject_cast<QListWidget*>(dialog.GetDlgItem(CDlgNodeErr::kCandidatesId));
    ASSERT_TRUE(list && candidates);
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CDlgNodeErr::kInstructionId))->text(),
              "Elija para todos");
    // The button for a single change is hidden in this mode, so changes go through ChangeAll.
    EXPECT_TRUE(dialog.GetDlgItem(CDlgNodeErr::kChangeId)->isHidden());
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetItemText(1, 2), "41001 SEVILLA");

    list->SelectOnlyRow(0);
    dialog.ShowCandidates(0);
    ASSERT_EQ(candidates->count(), 1);
    // The candidate was stored as "28.001" but is listed as "28 001", with the dot turned into a
    // space and a comma before the city.
    EXPECT_EQ(candidates->item(0)->text(), "28 001,MADRID CENTRO");
    candidates->setCurrentRow(0);
    dialog.ChangeAll();
    // The first column now shows the translation registered for "OK", which marks the row as
    // resolved.
    EXPECT_EQ(list->GetItemText(0, 0), "Hecho");
    EXPECT_EQ(plan.delivery.city, "MADRID CENTRO");
    // The location takes the candidate's node code as its id along with its city.
    EXPECT_EQ(plan.delivery.id, "N1");

    // The node without candidates cannot be resolved: not every row is.
    dialog.OnCancel();
    EXPECT_FALSE(dialog.AllResolved());
}

// Uses a list with one node, so a single ChangeAll resolves every row. The outcome depends on the
// rows and not on the button that closed the dialog.
TEST_F(DlgNodeErrTest, ResolvingEveryRowCountsEvenOnCancel)
{
    CCheckedNodesList one;
    one.AppendChecked(nodes.GetNode(0), false);
    auto candidates = std::make_unique<CSchNodesList>();
    *candidates->AddNewNode() = NodeAt("28.001", "MADRID CENTRO", -3.7, 40.4, "N1");
    one.SetCandidates(0, std::move(candidates));
    CDlgNodeErr dialog(one, nodes, &plan, false);
    ASSERT_TRUE(dialog.Create());
    auto* list = qobject_cast<CGeneralListCtrl*>(dialog.GetDlgItem(CDlgNodeErr::kNodesId));
    auto* candidateList = qobject_cast<QListWidget*>(dialog.GetDlgItem(CDlgNodeErr::kCandidatesId));
    list->SelectOnlyRow(0);
    dialog.ShowCandidates(0);
    candidateList->setCurrentRow(0);
    dialog.ChangeAll();
    dialog.OnCancel();
    EXPECT_TRUE(dialog.AllResolved());
}

TEST_F(DlgNodeErrTest, SingleChoiceHandsBackPostcodeAndCity)
{
    auto candidates = std::make_unique<CSchNodesList>();
    *candidates->AddNewNode() = NodeAt("28001 ", " Madrid, Centro");
    // Replaces the candidate set up by the fixture, so the count below is 1 and not 2.
    checked.SetCandidates(0, std::move(candidates));
    CDlgNodeErr dialog(checked, nodes, &plan, true);
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.GetDlgItem(CDlgNodeErr::kChangeId)->isHidden());
    auto* candidateList = qobject_cast<QListWidget*>(dialog.GetDlgItem(CDlgNodeErr::kCandidatesId));
    // The first row is selected and its candidates shown at once.
    ASSERT_EQ(candidateList->count(), 1);
    candidateList->setCurrentRow(0);
    // Clicking the real button also checks that it is connected to the change command.
    static_cast<QPushButton*>(dialog.GetDlgItem(CDlgNodeErr::kChangeId))->click();
    EXPECT_TRUE(dialog.IsChosen());
    EXPECT_EQ(dialog.ChosenPostcode(), "28001");
    // The blanks around both values are trimmed, and the comma inside the city survives even
    // though a comma also separates postcode from city in the list.
    EXPECT_EQ(dialog.ChosenCity(), "Madrid, Centro");
    EXPECT_EQ(plan.delivery.city, "MADRID"); // nothing moved
}

} // namespace
