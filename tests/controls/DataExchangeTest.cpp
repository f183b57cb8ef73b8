/*
 * Runs the exchange and check functions between dialog controls and variables on a real dialog. A
 * test stores its DDX and DDV calls in the dialog's exchange function; UpdateData(false) then runs
 * them to load the controls and UpdateData(true) to save and check them. A refusal makes
 * UpdateData return false and leaves its message in the recording prompt, which the tests compare
 * in order. The form has to be registered before the dialog is created.
 */
#include "controls/DataExchange.h"

#include "ControlsFixture.h"
#include "KLV/Utils.h"
#include "controls/WindowUtils.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <functional>
#include <string>

using namespace trv::test;

namespace {

constexpr unsigned kExchangeTemplate = 9120;
constexpr int kTimeId = 2001;
constexpr int kFirstEditId = 2002;
constexpr int kRequiredEditId = 2003;
constexpr int kDateId = 2004;
constexpr int kSecondTimeId = 2005;
constexpr int kExchangeLastEditId = 2006;
constexpr int kCheckId = 2007;
constexpr int kFirstRadioId = 2008;
constexpr int kSecondRadioId = 2009;
constexpr int kExchangeComboId = 2010;

// Only registers the builder; the controls come into being when a dialog with this template id is
// created.
void RegisterExchangeForm()
{
    RegisterDialogForm(kExchangeTemplate, [](QDialog& dialog) {
        dialog.resize(320, 260);
        AddControl(dialog, kTimeId, QRect(10, 10, 100, 22), new QTimeEdit);
        AddControl(dialog, kFirstEditId, QRect(10, 40, 150, 22), new QLineEdit);
        AddControl(dialog, kRequiredEditId, QRect(10, 70, 150, 22), new QLineEdit);
        AddControl(dialog, kDateId, QRect(10, 100, 120, 22), new QDateEdit);
        AddControl(dialog, kSecondTimeId, QRect(140, 100, 100, 22), new QTimeEdit);
        AddControl(dialog, kExchangeLastEditId, QRect(10, 130, 150, 22), new QLineEdit);
        AddControl(dialog, kCheckId, QRect(10, 160, 150, 22), new QCheckBox("Check"));
        AddControl(dialog, kFirstRadioId, QRect(10, 190, 80, 22), new QRadioButton("A"));
        AddControl(dialog, kSecondRadioId, QRect(100, 190, 80, 22), new QRadioButton("B"));
        auto* combo = AddControl(dialog, kExchangeComboId, QRect(170, 10, 120, 22), new QComboBox);
        // Two entries begin with "Se", so the order here decides which one a short prefix selects.
        combo->addItems({"Madrid", "Sevilla", "Segovia"});
        // Editable, so that the box can hold a text that isn't among its entries and has a line
        // edit to limit.
        combo->setEditable(true);
        AddControl(dialog, IDOK, QRect(230, 225, 70, 25), new QPushButton("ButtonOK"));
    });
}

// A dialog whose exchange is the case's.
class ExchangeDialog : public CGeneralDlg
{
  public:
    ExchangeDialog() : CGeneralDlg(kExchangeTemplate) {}
    // Runs for loading and for saving alike; empty, it exchanges nothing. The tests' lambdas
    // capture their locals by reference, so UpdateData must not run once those are gone.
    std::function<void(CDataExchange&)> exchange;

  protected:
    void DoDataExchange(CDataExchange& dx) override
    {
        if (exchange)
            exchange(dx);
    }
};

class DataExchangeTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        RegisterExchangeForm();
        SetTexts({{"FieldRequired", "Campo obligatorio"},
                  {"InvalidCharsNumber", "Como mucho %d caracteres"},
                  {"InvalidFromToTimeFormat", "Horas al revés"},
                  {"InvalidFromToDateFormat", "Fechas al revés"},
                  {"InvalidDateFormat", "Fecha no válida"},
                  {"ItsValueMustBeANumber", "Debe ser un número"}});
        // Needs the form registered above. A fatal failure here keeps the test body from running
        // on a dialog without controls.
        ASSERT_TRUE(dialog.Create());
    }

    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
    QTimeEdit* Time(int id) { return qobject_cast<QTimeEdit*>(dialog.GetDlgItem(id)); }

    // The texts the checks showed, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& call : prompt.calls)
            texts.push_back(call.text);
        return texts;
    }

    // Collects each message instead of waiting for a user. The calls add up over a test, so loops
    // clear them before each case.
    trv::RecordingUserPrompt prompt;
    ExchangeDialog dialog;
};

TEST_F(DataExchangeTest, TimeMinutesBringsLoadedMinutesIntoTheDayAndSavesHourAndMinute)
{
    struct Case
    {
        int stored;
        const char* shown;
        int writtenBack;
    };
    // Minutes outside the day wrap by 1440: 1500 gives 60 and -60 gives 1380. An unset time is
    // shown as midnight and becomes 0.
    for (const Case& c :
         {Case{1500, "01:00", 60}, Case{-60, "23:00", 1380}, Case{615, "10:15", 615},
          Case{0, "00:00", 0}, Case{kUnsetTime, "00:00", 0}}) {
        SCOPED_TRACE(c.stored);
        // A fresh copy for each case, because loading also writes the corrected minutes back to
        // the variable.
        int minutes = c.stored;
        dialog.exchange = [&](CDataExchange& dx) { DDX_TimeMinutes(dx, kTimeId, minutes); };
        ASSERT_TRUE(dialog.UpdateData(false));
        EXPECT_EQ(Time(kTimeId)->time().toString("HH:mm"), c.shown);
        EXPECT_EQ(minutes, c.writtenBack);
    }

    int minutes = 0;
    dialog.exchange = [&](CDataExchange& dx) { DDX_TimeMinutes(dx, kTimeId, minutes); };
    Time(kTimeId)->setTime(QTime(10, 15));
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(minutes, 615);
}

TEST_F(DataExchangeTest, TrimmedTextStoresAndShowsTheTrimmedText)
{
    std::string city = "old";
    dialog.exchange = [&](CDataExchange& dx) { DDX_TrimmedText(dx, kFirstEditId, city); };
    // Blanks at both ends and a tab; saving cleans the variable and also rewrites the edit.
    Edit(kFirstEditId)->setText("  Madrid \t");
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(city, "Madrid");
    EXPECT_EQ(Edit(kFirstEditId)->text(), "Madrid");
}

TEST_F(DataExchangeTest, ARefusedFieldKeepsTheDialogOpenWithTheFocusOnIt)
{
    std::string before = "old", required = "kept", after = "untouched";
    // The order is the point: the field before the refused one is already stored, the refused one
    // keeps its old value and the one after it is never reached.
    dialog.exchange = [&](CDataExchange& dx) {
        DDX_Text(dx, kFirstEditId, before);
        DDV_FieldRequired(dx, kRequiredEditId, required);
        DDX_Text(dx, kExchangeLastEditId, after);
    };
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Edit(kFirstEditId)->setText("new");
    Edit(kExchangeLastEditId)->setText("never read");
    // Puts the focus on another field first, so that finding it on the required edit later shows
    // that the refusal moved it.
    Edit(kExchangeLastEditId)->setFocus();

    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(IDOK)), Qt::LeftButton);

    EXPECT_TRUE(dialog.isVisible());
    // The click on OK ran the saving exchange, and its refusal kept the dialog from being
    // accepted.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Campo obligatorio"});
    EXPECT_EQ(prompt.calls.at(0).key, "FieldRequired");
    EXPECT_EQ(before, "new");
    EXPECT_EQ(required, "kept");
    EXPECT_EQ(after, "untouched");
    EXPECT_EQ(QApplication::focusWidget(), Edit(kRequiredEditId));

    // Filled in, the same OK closes the dialog.
    Edit(kRequiredEditId)->setText("Sevilla");
    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(IDOK)), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(required, "Sevilla");
    EXPECT_EQ(after, "never read");
}

TEST_F(DataExchangeTest, FromToChecksRefuseOnlyAReversedRangeOfSetValues)
{
    // A zero date counts as not set, so a range with it at either end passes.
    const trv::OleDate zero(0.0), monday(2025, 3, 17), friday(2025, 3, 21);
    struct Case
    {
        const char* name;
        std::function<void(CDataExchange&)> check;
        const char* refusal; // "" when it passes
    };
    const Case cases[] = {
        {"600 to 540", [](CDataExchange& dx) { DDV_FromToTime(dx, kTimeId, 600, 540); },
         "Horas al revés"},
        {"540 to 600", [](CDataExchange& dx) { DDV_FromToTime(dx, kTimeId, 540, 600); }, ""},
        {"unset from", [](CDataExchange& dx) { DDV_FromToTime(dx, kTimeId, kUnsetTime, 540); }, ""},
        {"unset to", [](CDataExchange& dx) { DDV_FromToTime(dx, kTimeId, 600, kUnsetTime); }, ""},
        {"reversed dates",
         [&](CDataExchange& dx) { DDV_FromToDate(dx, kDateId, friday, monday, true, true); },
         "Fechas al revés"},
        {"ordered dates",
         [&](CDataExchange& dx) { DDV_FromToDate(dx, kDateId, monday, friday, true, true); }, ""},
        {"from not in use",
         [&](CDataExchange& dx) { DDV_FromToDate(dx, kDateId, friday, monday, false, true); }, ""},
        {"to not in use",
         [&](CDataExchange& dx) { DDV_FromToDate(dx, kDateId, friday, monday, true, false); }, ""},
        {"zero to",
         [&](CDataExchange& dx) { DDV_FromToDate(dx, kDateId, friday, zero, true, true); }, ""},
        {"zero from",
         [&](CDataExchange& dx) {
             // Minus five days lies before the zero date, so this range would be reversed if zero
             // were taken as a real start.
             DDV_FromToDate(dx, kDateId, zero, trv::OleDate(-5.0), true, true);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.calls.clear();
        dialog.exchange = c.check;
        EXPECT_TRUE(dialog.UpdateData(false)); // nothing is checked when loading
        // An empty refusal text marks a case that must pass and show no message.
        const bool refused = *c.refusal != '\0';
        EXPECT_EQ(dialog.UpdateData(true), !refused);
        EXPECT_EQ(Messages(),
                  refused ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    }
}

TEST_F(DataExchangeTest, DateTimeCheckedRefusesAnInvalidDateAndSavesMidnightAndMinutes)
{
    // Starts with a date that can't be shown, which is refused already on loading, unlike the
    // range checks above.
    trv::OleDate date = trv::OleDate::Invalid();
    int minutes = 2000;
    dialog.exchange = [&](CDataExchange& dx) {
        DDX_DateTimeChecked(dx, kDateId, kSecondTimeId, date, minutes);
    };
    EXPECT_FALSE(dialog.UpdateData(false));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Fecha no válida"});

    date = trv::OleDate(2025, 3, 17, 9, 30, 0);
    ASSERT_TRUE(dialog.UpdateData(false));
    // Minutes past the end of the day are cut to 1439, that is 23:59. They don't wrap as in
    // DDX_TimeMinutes, where 2000 would give 560.
    EXPECT_EQ(minutes, 1439);
    EXPECT_EQ(Time(kSecondTimeId)->time(), QTime(23, 59));

    qobject_cast<QDateEdit*>(dialog.GetDlgItem(kDateId))->setDate(QDate(2025, 4, 2));
    Time(kSecondTimeId)->setTime(QTime(7, 5));
    ASSERT_TRUE(dialog.UpdateData(true));
    // The date is saved without its time of day; the time goes to minutes alone, 7 * 60 + 5 = 425.
    EXPECT_EQ(date.Format("%d/%m/%Y %H:%M:%S"), "02/04/2025 00:00:00");
    EXPECT_EQ(minutes, 425);
}

TEST_F(DataExchangeTest, MaximumLengthCountsCharactersAndLimitsTheEdit)
{
    struct Case
    {
        int limit;
        std::string text;
        bool refused;
    };
    const std::string long1000(1000, 'x');
    // Covers the limit itself and one character beyond it. "ñandú" has five characters but seven
    // bytes in UTF-8, so counting bytes would refuse it.
    for (const Case& c : {Case{5, "abcde", false}, Case{5, "abcdef", true}, Case{5, "ñandú", false},
                          Case{1000, long1000, false}, Case{1000, long1000 + "y", true}}) {
        SCOPED_TRACE(c.text.substr(0, 10));
        prompt.calls.clear();
        dialog.exchange = [&](CDataExchange& dx) {
            DDV_MaxChars(dx, kExchangeLastEditId, c.limit);
        };
        // setText cuts at the edit's own maximum length, so that is widened first to let a text
        // that is too long reach the check.
        Edit(kExchangeLastEditId)->setMaxLength(32767);
        Edit(kExchangeLastEditId)->setText(QString::fromStdString(c.text));
        EXPECT_EQ(dialog.UpdateData(true), !c.refused);
        const std::string message = "Como mucho " + std::to_string(c.limit) + " caracteres";
        EXPECT_EQ(Messages(),
                  c.refused ? std::vector<std::string>{message} : std::vector<std::string>{});
    }

    dialog.exchange = [&](CDataExchange& dx) {
        DDV_MaxCharsWithMessage(dx, kExchangeLastEditId, 5, "own message");
    };
    // Loading shows no message but sets the limit on the edit, so the user can't type past it.
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(Edit(kExchangeLastEditId)->maxLength(), 5);
}

TEST_F(DataExchangeTest, PlainExchangesRoundTripAndRefuseANonNumber)
{
    // The radio value is the zero-based position in the group, so 1 checks the second button.
    int count = 42, checked = 1, radio = 1;
    double weight = 12.5;
    dialog.exchange = [&](CDataExchange& dx) {
        DDX_Text(dx, kFirstEditId, count);
        DDX_Text(dx, kExchangeLastEditId, weight);
        DDX_Check(dx, kCheckId, checked);
        DDX_Radio(dx, kFirstRadioId, radio);
    };
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(Edit(kFirstEditId)->text(), "42");
    EXPECT_EQ(Edit(kExchangeLastEditId)->text(), "12.5");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.GetDlgItem(kCheckId))->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(kSecondRadioId))->isChecked());

    // Minus one stands for no button checked and must survive a load and a save.
    radio = -1;
    ASSERT_TRUE(dialog.UpdateData(false));
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(radio, -1);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(weight, 12.5);

    // Blanks around a number are accepted, so count becomes 7 before the next field fails.
    // "12,5kg" is no number and weight keeps 12.5.
    Edit(kFirstEditId)->setText(" 7 ");
    Edit(kExchangeLastEditId)->setText("12,5kg");
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(weight, 12.5);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Debe ser un número"});
}

TEST_F(DataExchangeTest, ComboRequiredSelectsByPrefixAndRefusesAnEmptyText)
{
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(kExchangeComboId));
    std::string city;
    dialog.exchange = [&](CDataExchange& dx) {
        DDX_ComboRequired(dx, kExchangeComboId, city);
        DDV_ComboMaxChars(dx, kExchangeComboId, 7);
    };
    struct Case
    {
        const char* stored;
        int index;
        const char* shown;
    };
    // "se" picks the first entry with that beginning, whatever its case, while the full "Segovia"
    // reaches entry 2. "Toledo" matches none and is shown as plain text.
    for (const Case& c :
         {Case{"se", 1, "Sevilla"}, Case{"Segovia", 2, "Segovia"}, Case{"Toledo", -1, "Toledo"}}) {
        SCOPED_TRACE(c.stored);
        // Starts each case from "Madrid", so a selection left by the case before can't pass for a
        // match.
        combo->setCurrentIndex(0);
        city = c.stored;
        ASSERT_TRUE(dialog.UpdateData(false));
        if (c.index >= 0) {
            EXPECT_EQ(combo->currentIndex(), c.index);
        }
        EXPECT_EQ(combo->currentText(), c.shown);
    }
    EXPECT_EQ(combo->lineEdit()->maxLength(), 7);

    combo->setEditText("");
    EXPECT_FALSE(dialog.UpdateData(true));
    // The load above limited the edit to 7 characters and would cut the ten of "Valladolid", so
    // the limit is raised to let the check see them all.
    combo->lineEdit()->setMaxLength(100);
    combo->setEditText("Valladolid");
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(city, "Valladolid"); // stored before the length check refused it
    // One message for each refused save: the empty text stops at the first call, the long one
    // passes it and fails the length check.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Campo obligatorio", "Como mucho 7 caracteres"}));
}

} // namespace
