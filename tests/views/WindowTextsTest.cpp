// The shipped dictionaries hold a text, in both languages, for every key the trip information
// window, the legend, the country chooser and the vehicle tracking show.

#include "ShippedDictionaries.h"
#include "WidgetTest.h"
#include "views/DlgElegirPais.h"
#include "views/DlgInfoResourceTrip.h"
#include "views/DlgLegend.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>

#include <set>
#include <string>
#include <vector>

namespace {

// The caption and every non-empty label, button and group box title of a form.
void CollectFormKeys(void (*build)(QDialog&), std::set<std::string>& keys)
{
    QDialog dialog;
    build(dialog);
    keys.insert(dialog.windowTitle().toStdString());
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        keys.insert(label->text().toStdString());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        keys.insert(button->text().toStdString());
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
        keys.insert(box->title().toStdString());
    keys.erase("");
}

class WindowTextsTest : public trv::test::WidgetTest
{
};

} // namespace

TEST_F(WindowTextsTest, EveryKeyOfTheTripLegendCountryAndTrackingTextsIsInBothLanguages)
{
    std::set<std::string> keys = {
        // Columns set when the windows open, and the tracked route's name.
        "Cliente", "Productos", "Cantidades", "ColorFor ...", "RutaVehiculoX"};
    for (auto* build : {BuildInfoResourceTripForm, BuildLegendForm, BuildElegirPaisForm})
        CollectFormKeys(build, keys);
    for (const TLegendEntry& entry : LegendEntries(true)) {
        keys.insert(entry.textKey);
        keys.insert(std::string(entry.textKey) + "Explanation");
    }
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}
