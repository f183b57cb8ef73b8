// The driver chooser's window offscreen: which rows it shows, the preset, the crane row and
// Cancel.

#include "views/DriverChooser.h"

#include "KLV/Translate.h"
#include "ViewsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs the real CDriverChooserWindow over a small fixed set of pairs. The window asks a callback
// for its input, so a case changes the rows by changing one captured variable. Fill is checked on
// its own first, then DoModal, where a zero timer queued beforehand acts inside the dialog's own
// event loop.
class DriverChooserTest : public ViewsTest
{
};

TDriverChoiceInput Input(double lowerDeck)
{
    TDriverChoiceInput input;
    // For pair 0 just one driver row remains: E1 is that pair's own driver, E3 has its first flag
    // set, and the second E2 repeats a driver already listed.
    input.pairs = {{false, true, "E1", "Ana"},
                   {false, true, "E2", "Bea"},
                   {true, true, "E3", "Fict"},
                   {false, true, "E2", "Bea"}};
    input.lowerDeckLength = lowerDeck;
    return input;
}

TEST_F(DriverChooserTest, RowsPresetCraneAndCancel)
{
    double lowerDeck = 0;
    CDriverChooserWindow chooser(nullptr, [&lowerDeck](int) { return Input(lowerDeck); });
    struct Case
    {
        double lowerDeck;
        std::string preset;
        int rows;
        int selected; // -1: none
    };
    // The last case must stay last: it leaves lowerDeck at 1, so the checks below find the crane
    // row above E2.
    for (const Case& c : {Case{0, "E2", 1, 0}, Case{0, "E9", 1, -1}, Case{1, "", 2, -1}}) {
        lowerDeck = c.lowerDeck;
        chooser.Fill(0, c.preset);
        EXPECT_EQ(chooser.List().topLevelItemCount(), c.rows);
        const auto selected = chooser.List().selectedItems();
        EXPECT_EQ(selected.isEmpty() ? -1 : chooser.List().indexOfTopLevelItem(selected.front()),
                  c.selected)
            << c.preset;
    }
    // The crane row leads and answers an empty driver, closing with OK.
    ASSERT_EQ(chooser.List().topLevelItemCount(), 2);
    EXPECT_EQ(chooser.List().topLevelItem(0)->text(0).toStdString(), Translate("GruaSinEscoba"));
    // A value that no row gives, so the empty answer of the crane row shows that DoModal wrote to
    // it.
    std::string chosen = "x";
    QTimer::singleShot(0, [&chooser] {
        chooser.List().topLevelItem(0)->setSelected(true);
        chooser.Dialog().accept();
    });
    EXPECT_TRUE(chooser.DoModal(0, "", chosen));
    EXPECT_EQ(chosen, "");

    QTimer::singleShot(0, [&chooser] {
        chooser.List().topLevelItem(1)->setSelected(true);
        chooser.Dialog().accept();
    });
    EXPECT_TRUE(chooser.DoModal(0, "", chosen));
    EXPECT_EQ(chosen, "E2");

    // Cancel empties the answer although a row is selected, a preset is given and chosen still
    // holds E2.
    QTimer::singleShot(0, [&chooser] {
        chooser.List().topLevelItem(1)->setSelected(true);
        chooser.Dialog().reject();
    });
    EXPECT_FALSE(chooser.DoModal(0, "E2", chosen));
    EXPECT_EQ(chosen, "");
}

} // namespace
