// The shipped dictionaries hold a text, in both languages, for every key the order editor
// shows: its forms' captions and the captions and messages set while it runs.

#include "ShippedDictionaries.h"
#include "WidgetTest.h"
#include "dialogs/DlgLocationTab.h"
#include "dialogs/DlgOrderLine.h"
#include "dialogs/DlgOrderLineTabDetails.h"
#include "dialogs/OrdersTabDetails.h"
#include "dialogs/OrdersTabDetailsLines.h"
#include "dialogs/OrdersTabProducts.h"
#include "dialogs/OrdersTabTimes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include <set>
#include <string>
#include <vector>

namespace {

using OrderEditorTextsTest = trv::test::WidgetTest;

TEST_F(OrderEditorTextsTest, EveryKeyOfTheOrderEditorIsInBothLanguages)
{
    std::set<std::string> keys = {"FieldRequired",
                                  "ErrorDuplicateOrder",
                                  "IntegerOutOfRange",
                                  "InvalidCharsNumber",
                                  "CustomerDetailsGroupDelivery",
                                  "CustomerDetailsGroupCollection",
                                  "FactoryDetailsGroupLoading",
                                  "FactoryDetailsGroupUnloading",
                                  "Delivery",
                                  "Collection",
                                  "CollectionSuelta",
                                  "DeliverySuelta",
                                  "CollectionExclusiva",
                                  "NotCongruentTime",
                                  "InvalidFromToDateFormat",
                                  "InvalidTimeFormat",
                                  "CollectionDays",
                                  "CollectionTimes",
                                  "Details",
                                  "DeliveryPoint",
                                  "CollectionPoint",
                                  "ServiceDetails",
                                  "Service",
                                  "QuestionDeleteOrder",
                                  "QuestionSaveNewOrder",
                                  "QuestionSaveOrder",
                                  "QuestionSaveProtectedOrder",
                                  "QuestionLoseNew",
                                  "QuestionLoseChanges",
                                  "Customer",
                                  "Factory",
                                  "Products",
                                  "Quantity",
                                  "Day",
                                  "Total",
                                  "IncompatibleIF",
                                  "IncompatibleTHEN",
                                  "InfoParticiones",
                                  "InfoParticionesDosCantidades",
                                  "AddOrderLine",
                                  "EditOrdertLine",
                                  "SplitOrderLine",
                                  "EditIt",
                                  "ErrorOnlyOneOrderLine",
                                  "ErrorAddDuplicateOrderLine",
                                  "ErrorEditDuplicateOrderLine",
                                  "QuestionDeleteLine",
                                  "QuestionDeleteLines",
                                  "ErrorPartirCantidadesPorDia",
                                  "WantToSplitQuantity",
                                  "AreYouSureSplit"};
    for (auto* build :
         {BuildOrdersTabDetailsForm, BuildOrdersTabTimesForm, BuildOrderLineForm,
          BuildOrderLineTabDetailsForm, BuildLocationTabForm, BuildLocationTabTimesForm,
          BuildOrdersTabDetailsLinesForm, BuildOrdersTabProductsForm}) {
        QDialog dialog;
        build(dialog);
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            keys.insert(label->text().toStdString());
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            keys.insert(button->text().toStdString());
        for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
            keys.insert(group->title().toStdString());
        keys.insert(dialog.windowTitle().toStdString());
    }
    keys.erase("");
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
