#pragma once

// How a window is tested (controls, views, dialogs, the shell): through the real widgets on Qt's
// offscreen platform, in the test binary's own process (CTest runs each case alone).
//
// - Derive the fixture from WidgetTest: the application object exists before the fixture's
//   members (widgets may be members), the dictionary starts empty and SetTexts gives the few
//   keys a case reads, so a check of translated texts never depends on the shipped dictionaries.
// - Windows are built from the forms registered for their template ids (controls/GeneralDlg.h);
//   a test registers small forms of its own under ids no real template uses (9000 and up).
// - HiddenControls registers entries of the hidden-controls table as the application does at
//   start-up, and removes them again.
// - Drive the window as a user would: QTest::keyClick / mouseClick on the control, button
//   clicks, setCurrentIndex. Focus moves only in the active window: show it, then
//   QApplication::setActiveWindow and QTest::qWaitForWindowActive.
// - UpdateControls and other queued work run when events are pumped: call PumpMessages()
//   (controls/WindowUtils.h) before checking their effect.
// - A check whose outcome is a picture belongs to the screenshot checks (ScreenshotCheck.h).

#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "containers/IntTree.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace trv::test {

// Entries of the hidden-controls table, removed again with the object.
class HiddenControls
{
  public:
    HiddenControls() = default;
    HiddenControls(const HiddenControls&) = delete;
    HiddenControls& operator=(const HiddenControls&) = delete;
    ~HiddenControls()
    {
        for (unsigned templateId : templates_)
            if (auto* node = GetHiddenControlsTree().FindNode(static_cast<int>(templateId)))
                GetHiddenControlsTree().RemoveNode(node);
    }

    // The control of the template is hidden when a window of it initialises.
    void Add(unsigned templateId, int controlId)
    {
        templates_.push_back(templateId);
        if (CSimpleList<int>* controls = FindInIntTree(static_cast<int>(templateId))) {
            controls->AddTail(controlId);
            return;
        }
        CSimpleList<int> controls;
        controls.AddTail(controlId);
        InsertInIntTree(static_cast<int>(templateId), controls);
    }

    // The template is not shown at all: containers and tab controls leave its page out.
    void HideTemplate(unsigned templateId)
    {
        templates_.push_back(templateId);
        InsertInIntTree(static_cast<int>(templateId), CSimpleList<int>());
    }

  private:
    std::vector<unsigned> templates_;
};

class WidgetTest : public ::testing::Test
{
  protected:
    WidgetTest() { EnsureApplication(); }

    void SetUp() override { trv::ResetDictionary(); }
    void TearDown() override { trv::ResetDictionary(); }

    // Dictionary texts of the keys, over an otherwise empty dictionary.
    static void SetTexts(std::initializer_list<std::pair<const char*, const char*>> texts)
    {
        for (const auto& [key, text] : texts)
            SetTranslation(key, text);
    }
};

} // namespace trv::test
