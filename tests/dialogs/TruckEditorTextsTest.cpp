// The shipped dictionaries hold a text, in both languages, for every key the resource editor
// shows: its forms' captions and the captions, questions and messages set while it runs.

#include "ShippedDictionaries.h"
#include "WidgetTest.h"
#include "dialogs/DlgEditTank.h"
#include "dialogs/TrucksTabCosts.h"
#include "dialogs/TrucksTabDetails.h"
#include "dialogs/TrucksTabTanks.h"
#include "dialogs/TrucksTabTimes.h"
#include "dialogs/TrucksTabTransportCard.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include <set>
#include <string>
#include <vector>

namespace {

using TruckEditorTextsTest = trv::test::WidgetTest;

// The test gathers keys into one set from two sources and then looks up the whole set in a single
// pass. Keys that only appear while the editor runs are listed by hand, and the others are read
// from the widgets of each form, built without an editor or a stored record.
TEST_F(TruckEditorTextsTest, EveryKeyOfTheResourceEditorIsInBothLanguages)
{
    // A freshly built form never shows these keys, so one newly used at run time has to be added
    // here by hand. The set absorbs a key that a form also carries.
    std::set<std::string> keys = {"ResourceDetails",
                                  "Truck",
                                  "QuestionDeleteResource",
                                  "QuestionSaveNewResource",
                                  "QuestionSaveResource",
                                  "QuestionLoseNew",
                                  "QuestionLoseChanges",
                                  "ResourceAlreadyExists",
                                  "Details",
                                  "Times",
                                  "Costs",
                                  "Tanks",
                                  "TransportCardRejection",
                                  "InvalidCharsNumber",
                                  "InvalidTimeFormat",
                                  "InvalidFromToTimeFormat",
                                  "MinimumCost",
                                  "FixedResourceName",
                                  "FixedVehicleTrailer",
                                  "TankCapacity",
                                  "LastTransportedIncompatibility",
                                  "EditTank",
                                  "TooManyTanks",
                                  "ErrorOnlyOne",
                                  "OneMascLow",
                                  "TankLow",
                                  "EditIt",
                                  "QuestionDeleteTank",
                                  "QuestionDeleteTanks"};
    // The widget texts are taken as keys, so a builder must leave its captions untranslated. A
    // form missing from this list goes unchecked.
    for (auto* build :
         {BuildTrucksTabDetailsForm, BuildTrucksTabTimesForm, BuildTrucksTabCostsForm,
          BuildTrucksTabTanksForm, BuildEditTankForm, BuildTrucksTabTransportCardForm}) {
        // A new dialog for each form keeps the widgets of one apart from the next and frees them
        // at the end of the pass.
        QDialog dialog;
        build(dialog);
        // findChildren searches recursively, so labels nested inside group boxes are found too.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            keys.insert(label->text().toStdString());
        // The base class covers push buttons, check boxes and radio buttons alike.
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            keys.insert(button->text().toStdString());
        for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
            keys.insert(group->title().toStdString());
    }
    // Widgets without a caption put an empty text in the set, and that is no key to look up.
    keys.erase("");
    // Comparing with an empty list, not a count, makes a failure print the missing keys.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
