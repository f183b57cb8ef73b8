// The shipped dictionaries hold a text, in both languages, for every key the time and date
// editors, the opening-times list, the address fields, the location chooser and the assignment
// question show.

#include "ShippedDictionaries.h"
#include "WidgetTest.h"
#include "dialogs/DlgChooseLocation.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/DlgEditTime.h"
#include "dialogs/DlgLocator.h"
#include "model/LocationLookup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include <set>
#include <string>
#include <vector>

namespace {

using EditorTextsTest = trv::test::WidgetTest;

// Collects dictionary keys into one set and checks that the shipped dictionaries lack none of
// them. The keys come from a fixed list, from the two functions that name a key for a location
// kind, and from the window forms themselves, which are built on bare dialogs so that their
// titles, labels and buttons still carry keys instead of translated texts.
TEST_F(EditorTextsTest, EveryKeyOfTheEditorWindowsIsInBothLanguages)
{
    std::set<std::string> keys = {// Captions, columns and messages set while the windows run.
                                  "NotCongruentTime",
                                  "NewDeliveryTime",
                                  "NewFactoryTime",
                                  "EditDeliveryTime",
                                  "EditFactoryTime",
                                  "ErrorOnlyOneDeliveryTime",
                                  "EditIt",
                                  "QuestionDeleteDeliveryTime",
                                  "QuestionDeleteDeliveryTimes",
                                  "QuestionDeleteWarehouseTime",
                                  "QuestionDeleteWarehouseTimes",
                                  "DeliveryTimeFrom",
                                  "DeliveryTimeTo",
                                  "ChooseLocation",
                                  "LocationType",
                                  "LocationCode",
                                  "LocationName",
                                  "ErrorSelectOneLocation",
                                  "WannaAssignLocation",
                                  "WannaAssignThisLocation",
                                  "NodeOK",
                                  "ErrorCheckingLocation",
                                  "InvalidCharsNumber",
                                  "InvalidTimeFormat"};
    // Covers kinds -1 to 2; kinds that share a key merge in the set.
    for (int kind = -1; kind < 3; ++kind) {
        keys.insert(LocationKindKey(kind));
        keys.insert(MissingCodeMessageKey(kind));
    }
    // The builders share one signature, so another window's form can be checked by adding its
    // builder here.
    for (auto* build :
         {BuildEditTimeForm, BuildEditDateForm, BuildChooseLocationForm, BuildExportLocationForm}) {
        // A new dialog for each builder keeps one form's controls apart from the next.
        // findChildren searches at every depth, so controls nested in other widgets count too.
        QDialog dialog;
        build(dialog);
        keys.insert(dialog.windowTitle().toStdString());
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            keys.insert(label->text().toStdString());
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            keys.insert(button->text().toStdString());
    }
    // A control without text adds an empty entry, which is no key to look up.
    keys.erase("");
    // Comparing with an empty vector makes a failure print the missing keys themselves.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
