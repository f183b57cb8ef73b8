/*
 * Checks a progress bar laid over one pane of a status bar, using a fake set of panes instead of a
 * real window. The fake is installed through a global pointer, from which the progress object gets
 * the pane's rectangle, font and text. The first test follows the bar from zero width to the full
 * pane, then beside a label, and finally hidden with the old text back. The second runs the same
 * calls with no panes installed.
 */
#include "controls/StatusBarProgress.h"

#include "WidgetTest.h"

#include <QFontMetrics>
#include <QProgressBar>

#include <map>

namespace {

// A status bar of five panes; the progress pane spans x 200 to 500, 20 pixels high.
class FakeStatusPanes : public IStatusPanes
{
  public:
    FakeStatusPanes() { bar.resize(600, 24); }
    QWidget* Widget() override { return &bar; }
    // Reading a pane that has no text yet throws, because of at(); only pane 4 starts with one.
    std::string GetPaneText(int pane) const override { return texts.at(pane); }
    void SetPaneText(int pane, const std::string& text) override { texts[pane] = text; }
    QRect GetPaneRect(int pane) const override
    {
        // Other panes get a null rectangle, so a bar placed in the wrong pane would fail the
        // geometry checks.
        return pane == 4 ? QRect(200, 2, 300, 20) : QRect();
    }
    QFont GetFont() const override { return bar.font(); }
    void Repaint() override { ++repaints; }

    QWidget bar;
    std::map<int, std::string> texts = {{4, "Progreso"}};
    int repaints = 0;
};

class StatusBarProgressTest : public trv::test::WidgetTest
{
  protected:
    FakeStatusPanes panes;
};

TEST_F(StatusBarProgressTest, TheBarGrowsAfterItsLabelInsideThePane)
{
    // The pointer is global, so the earlier value is kept and put back at the end. The inner block
    // destroys the progress object while the fake panes are still installed.
    IStatusPanes* previous = InstallStatusPanes(&panes);
    {
        CProgressBar progress;
        ASSERT_TRUE(progress.Show());
        QProgressBar* bar = progress.GetControl();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->parentWidget(), &panes.bar);
        // Zero width at the pane's left edge, inset a tenth of the height at top and bottom.
        EXPECT_EQ(bar->geometry(), QRect(200, 4, 0, 16));
        progress.ShowFullWidth();
        EXPECT_EQ(bar->geometry(), QRect(200, 4, 300, 16));

        progress.SetText("Calculando distancias");
        const QFontMetrics metrics(panes.bar.font());
        // The bar starts after the label and four spaces, and its right edge stays at 200 + 300 =
        // 500.
        const int left = 200 + metrics.horizontalAdvance("Calculando distancias") +
                         4 * metrics.horizontalAdvance(' ');
        EXPECT_EQ(bar->geometry(), QRect(left, 4, 500 - left, 16));
        EXPECT_EQ(panes.texts[4], "Calculando distancias");

        progress.SetRange(100);
        progress.SetPos(40);
        EXPECT_EQ(bar->value(), 40);
        progress.Hide();
        EXPECT_TRUE(bar->isHidden());
        // Hiding gives the pane back the text it had before SetText.
        EXPECT_EQ(panes.texts[4], "Progreso");
    }
    InstallStatusPanes(previous);
}

TEST_F(StatusBarProgressTest, WithoutAStatusBarNothingHappens)
{
    // The test depends on no other test having left its panes installed.
    ASSERT_EQ(GetStatusPanes(), nullptr);
    CProgressBar progress;
    EXPECT_FALSE(progress.Show());
    progress.SetText("Label");
    progress.ShowFullWidth();
    progress.SetRange(10);
    progress.SetPos(5);
    progress.Hide();
    EXPECT_EQ(progress.GetControl(), nullptr);
}

} // namespace
