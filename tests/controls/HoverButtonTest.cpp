/*
 * Sends mouse events to a hover button and compares the corner pixels of its drawn frame, then
 * writes registry strings and reads them back. The frame is judged by two corners: light and dark
 * while the mouse is over it, swapped while it is pressed. The registry test works in a temporary
 * configuration folder, which has to be set before the first write.
 */
#include "controls/HoverButton.h"

#include "ControlsFixture.h"
#include "KLV/FileTypes.h"
#include "TempFolder.h"
#include "controls/RegistryString.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QWidget>

namespace {

class HoverButtonTest : public ControlsTest
{
};

// The colours of the frame's top-left and bottom-right corners.
std::pair<QRgb, QRgb> FrameCorners(CHoverButton& button)
{
    // grab draws the widget anew, so the pixels show its state at the time of the call.
    const QImage image = button.grab().toImage();
    return {image.pixel(0, 0), image.pixel(image.width() - 1, image.height() - 1)};
}

TEST_F(HoverButtonTest, TheFrameRisesWhileTheMouseIsOverIt)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* button = new CHoverButton("Open", &parent);
    button->setGeometry(10, 10, 80, 30);
    button->MakeOwnerDrawn();
    parent.show();
    const QRgb light = button->palette().color(QPalette::Light).rgb();
    const QRgb dark = button->palette().color(QPalette::Dark).rgb();
    const auto idle = FrameCorners(*button);
    EXPECT_NE(idle.first, light);

    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    // sendEvent delivers at once, so the state can be checked on the next line.
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->IsHovering());
    EXPECT_EQ(FrameCorners(*button), std::make_pair(light, dark));

    // The button is pressed while the mouse is still over it; being down wins over hovering.
    button->setDown(true);
    EXPECT_EQ(FrameCorners(*button), std::make_pair(dark, light));
    button->setDown(false);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsHovering());
    EXPECT_EQ(FrameCorners(*button), idle);
}

TEST(RegistryStringTest, ValuesAndTheDefaultValueReadBack)
{
    trv::test::TempFolder folder;
    trv::test::EnvironmentOverride environment("XDG_CONFIG_HOME", folder.File("config"));
    const std::string key = "software\\Company\\Trevantor\\Paths";
    EXPECT_EQ(WriteRegistryString(key, "/home/plans/a.opt", "LastPlan"), 1);
    // Without a name the text becomes the key's default value, next to "LastPlan".
    EXPECT_EQ(WriteRegistryString(key, "Planner"), 1);
    std::string value;
    EXPECT_TRUE(ReadRegistryValue(trv::RegistryRoot::CurrentUser, key, "LastPlan", value, true));
    EXPECT_EQ(value, "/home/plans/a.opt");
    EXPECT_TRUE(ReadRegistryValue(trv::RegistryRoot::CurrentUser, key, "", value, true));
    EXPECT_EQ(value, "Planner");

    // A store that cannot be written reports the failure.
    folder.Write("blocked", "a file, not a folder");
    // The configuration folder is now a plain file, so nothing can be created beneath it and the
    // write returns 0.
    environment.Set("XDG_CONFIG_HOME", folder.File("blocked"));
    EXPECT_EQ(WriteRegistryString(key, "x", "LastPlan"), 0);
}

} // namespace
