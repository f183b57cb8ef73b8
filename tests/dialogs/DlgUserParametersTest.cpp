// The "Details" page through its widgets: weights shown on sliders 0..25 with their values and
// shares, moved with the keyboard, and put back into the parameters.

#include "dialogs/DlgUserParameters.h"

#include "ShippedDictionaries.h"
#include "WidgetTest.h"
#include "controls/ColorProgressBar.h"
#include "controls/ControlsForms.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using DetailsPage = CDlgUserParameters;

class DetailsPageTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterControlsForms();
        RegisterUserParametersForm();
        ResetUserParameters();
    }
    void TearDown() override
    {
        ResetUserParameters();
        WidgetTest::TearDown();
    }

    // Every weight set to `weights` in row order, then the page opened.
    std::unique_ptr<DetailsPage> OpenWith(const std::vector<int>& weights)
    {
        for (std::size_t i = 0; i < weights.size(); ++i)
            UserParameters().*DetailsPage::kRows[i].weight = weights[i];
        auto page = std::make_unique<DetailsPage>();
        EXPECT_TRUE(page->Create());
        page->show();
        return page;
    }
    template <typename Widget> static Widget& Control(const DetailsPage& page, int id)
    {
        auto* widget = qobject_cast<Widget*>(page.GetDlgItem(id));
        EXPECT_NE(widget, nullptr) << id;
        return *widget;
    }
    static float Share(const DetailsPage& page, std::size_t row)
    {
        return Control<CColorProgressBar>(page, DetailsPage::kRows[row].barId).GetFraction();
    }
    static std::string ValueBox(const DetailsPage& page, std::size_t row)
    {
        return Control<QLineEdit>(page, DetailsPage::kRows[row].valueId).text().toStdString();
    }
};

// Shown values, shares and what OK stores: an out-of-range weight shows and stores the top of
// the range, a zero sum leaves every bar empty, and the hidden working factor counts in no sum.
TEST_F(DetailsPageTest, WeightsSharesAndStore)
{
    struct Case
    {
        const char* name;
        std::vector<int> stored;
        std::vector<int> shown;
        std::vector<float> shares;
    };
    const Case cases[] = {
        {"above the range",
         {30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
         {25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
         {1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2f}},
        {"all zero",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
         std::vector<float>(11, 0.0f)},
        {"one at 25",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 25, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 25, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0}},
        {"spread",
         {5, 5, 10, 0, 0, 0, 0, 0, 0, 0, 0},
         {5, 5, 10, 0, 0, 0, 0, 0, 0, 0, 0},
         {0.25f, 0.25f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = OpenWith(c.stored);
        for (std::size_t row = 0; row < DetailsPage::kRows.size(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(ValueBox(*page, row), std::to_string(c.shown[row]));
            EXPECT_FLOAT_EQ(Share(*page, row), c.shares[row]);
        }
        ResetUserParameters();
        ASSERT_TRUE(page->SaveOptions());
        for (std::size_t row = 0; row < DetailsPage::kRows.size(); ++row)
            EXPECT_EQ(UserParameters().*DetailsPage::kRows[row].weight, c.shown[row]) << row;
    }
}

// Moving a slider updates its value box and every bar at once.
TEST_F(DetailsPageTest, MovingASliderUpdatesItsBoxAndEveryBar)
{
    auto page = OpenWith({10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    QSlider& slider = Control<QSlider>(*page, DetailsPage::kRows[2].sliderId);
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.value(), DetailsPage::kMaxWeight);
    EXPECT_EQ(ValueBox(*page, 2), "25");
    EXPECT_FLOAT_EQ(Share(*page, 0), 10.0f / 45);
    EXPECT_FLOAT_EQ(Share(*page, 1), 10.0f / 45);
    EXPECT_FLOAT_EQ(Share(*page, 2), 25.0f / 45);
}

// The service-date box exists for multi-day planning only; both boxes are stored.
TEST_F(DetailsPageTest, RespectBoxes)
{
    for (const int scheduling : {0, 1}) {
        SCOPED_TRACE(scheduling);
        ResetUserParameters();
        UserParameters().SchedulingTime = scheduling;
        UserParameters().RespectPreFixedResource = 0;
        UserParameters().RespectPreFixedServiceDate = 1;
        auto page = OpenWith({});
        auto& resource = Control<QCheckBox>(*page, DetailsPage::kRespectResourceId);
        auto& serviceDate = Control<QCheckBox>(*page, DetailsPage::kRespectServiceDateId);
        EXPECT_EQ(serviceDate.isVisible(), scheduling == 1);
        EXPECT_FALSE(resource.isChecked());
        resource.setChecked(true);
        serviceDate.setChecked(false);
        ASSERT_TRUE(page->SaveOptions());
        EXPECT_EQ(UserParameters().RespectPreFixedResource, 1);
        EXPECT_EQ(UserParameters().RespectPreFixedServiceDate, 0);
    }
}

} // namespace

namespace {

// Every text the page shows is in both shipped dictionaries.
TEST(DetailsPageTextsTest, KeysAreShipped)
{
    std::set<std::string> keys = {"Details", "MenuRespectPrefixedResource",
                                  "MenuRespectPrefixedServiceDate"};
    for (const DetailsPage::WeightRow& row : DetailsPage::kRows)
        keys.insert(row.labelKey);
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
