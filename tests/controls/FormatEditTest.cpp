/*
 * Drives CFormatEdit in a real window with key clicks, the clipboard and focus changes, and
 * compares the text it shows and the values it signals. A second line edit serves to take the
 * focus away, which turns the plain focused text, such as 1234567.50, back into the grouped
 * 1,234,567.50. The fixture builds both edits afresh for each test and starts with the focus on
 * the second one. Focus calls need an active window, so set-up waits for that before a test runs.
 */
#include "controls/FormatEdit.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Two edits in a window: the number edit and another that takes the focus away.
class FormatEditTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        window.resize(300, 100);
        edit = new CFormatEdit(&window);
        edit->setGeometry(10, 10, 200, 24);
        other = new QLineEdit(&window);
        other->setGeometry(10, 50, 200, 24);
        // The last argument decides whether negative numbers are taken; the first test's table
        // switches it case by case.
        edit->SetFormat('.', ',', 2, true, false);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Starting here makes a test's first edit->setFocus() a real focus-in.
        other->setFocus();
    }

    // Focus in (the whole text selected), the keys, then focus out.
    void Enter(const QString& keys)
    {
        edit->setFocus();
        QTest::keyClicks(edit, keys);
    }

    QString Shown() const { return edit->text(); }

    QWidget window;
    // Both edits are children of the window, which deletes them; these pointers own nothing.
    CFormatEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

// A refused paste leaves the old text whole (1.2.3 over 7.00 keeps 7.00), while a refused key
// drops out alone: 1x2 gives 12, the third decimal of 12.345 is lost, and so is the eighteenth
// digit.
TEST_F(FormatEditTest, TypedAndPastedNumbersStayNumbers)
{
    struct Case
    {
        bool negative;
        double start;
        const char* clipboard; // pasted after the keys when set
        const char* keys;      // typed over the whole text
        const char* focused;   // the text while focused
    };
    const Case cases[] = {
        {false, 0, "1,234.50", "", "1234.50"},
        {false, 7, "1.2.3", "", "7.00"},
        {false, 7, "-5", "", "7.00"},
        {true, 7, "-5", "", "-5"},
        {false, 7, nullptr, "000", "0"},
        {true, 7, nullptr, "5--", "5"},
        {false, 7, nullptr, "5-", "5"},
        {false, 7, nullptr, "1234567890123456", "1234567890123456"},
        {false, 7, nullptr, "12345678901234567", "12345678901234567"},
        {false, 7, nullptr, "123456789012345678", "12345678901234567"},
        {false, 7, nullptr, "12.345", "12.34"},
        {false, 7, nullptr, "1x2", "12"},
    };
    for (const Case& c : cases) {
        // The clipboard may be null, which must not be appended to a std::string.
        SCOPED_TRACE(std::string(c.keys) + (c.clipboard ? c.clipboard : ""));
        edit->SetFormat('.', ',', 2, true, c.negative);
        edit->SetValueAndRemember(c.start);
        // With empty keys this just focuses, so the whole text is still selected and the paste
        // replaces it.
        Enter(c.keys);
        if (c.clipboard != nullptr) {
            QApplication::clipboard()->setText(c.clipboard);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(Shown(), c.focused);
        other->setFocus();
    }
}

TEST_F(FormatEditTest, TheFractionIsOverwrittenAndKeepsItsDecimals)
{
    edit->SetPlain(true);
    double value = 1.5;
    edit->SetValue(value);
    edit->setFocus();
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(Shown(), "1.70");
    edit->setCursorPosition(4);
    QTest::keyClick(edit, Qt::Key_9);
    EXPECT_EQ(Shown(), "1.70");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Shown(), "1.70");
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Shown(), "1.00");
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(Shown(), "1.00");
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_9, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::KeypadModifier);
    EXPECT_EQ(Shown(), "1.00");
}

TEST_F(FormatEditTest, TheOwnerHearsOnlyOfARealChange)
{
    QSignalSpy changes(edit, &CFormatEdit::ValueChanged);
    edit->SetValueAndRemember(1234567.5);
    EXPECT_EQ(Shown(), "1,234,567.50");
    edit->setFocus();
    EXPECT_EQ(Shown(), "1234567.50");
    other->setFocus();
    EXPECT_EQ(Shown(), "1,234,567.50");
    // Neither a value set by the program nor a mere visit of the focus is signalled.
    EXPECT_EQ(changes.count(), 0);

    Enter("123456789");
    other->setFocus();
    EXPECT_EQ(Shown(), "123,456,789.00");
    EXPECT_EQ(edit->GetValue(), 123456789.0);
    ASSERT_GT(changes.count(), 0);
    // Typing may signal more than once, so just the last value is compared.
    EXPECT_EQ(changes.last().at(0).toDouble(), 123456789.0);

    // A text changed past the keys (an undo, a drop) is taken only when it is a number.
    edit->setFocus();
    changes.clear();
    edit->selectAll();
    // insert() bypasses the key handling; the edit puts back the last number and stays silent.
    edit->insert("abc");
    EXPECT_EQ(Shown(), "123456789.00");
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
