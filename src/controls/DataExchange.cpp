/*
 * Moves values between a dialog's controls and the caller's variables, and checks them on the way.
 * The flag saveAndValidate picks the direction for every exchange: set, it reads the controls;
 * clear, it shows the variables. Each function finds its control through PrepareCtrl, and one that
 * is absent is traced and skipped, not treated as an error. A refusal shows its message, marks the
 * exchange as failed and throws, so the exchanges after it in the same pass do not run. What was
 * stored before the refusal stays stored, which makes the order of calls matter.
 */
#include "controls/DataExchange.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "controls/GeneralDlg.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMinutesPerDay = 1440;

// Passes the length along, so the view needs no terminating zero.
QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the empty string for null or for a control of no listed kind, so callers can't tell those
// from an empty field. Date and time edits are read through the QAbstractSpinBox branch, and a
// spin box's text includes its prefix and suffix.
std::string ControlText(const QWidget* control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text().toStdString();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText().toStdString();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(control))
        return edit->toPlainText().toStdString();
    if (const auto* edit = qobject_cast<const QTextEdit*>(control))
        return edit->toPlainText().toStdString();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text().toStdString();
    return {};
}

// Spin boxes have no branch here and end in the trace; numbers reach them through ExchangeNumber.
// A null control is ignored without a trace.
void SetControlText(QWidget* control, std::string_view text)
{
    const QString shown = ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(shown);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentText(shown);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        edit->setPlainText(shown);
    else if (auto* edit = qobject_cast<QTextEdit*>(control))
        edit->setPlainText(shown);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(shown);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(shown);
    else if (control != nullptr)
        TRV_TRACE(1, "DDX_Text", "El control %s no muestra textos",
                  control->objectName().toStdString().c_str());
}

// The first item beginning with the text (case ignored, as the combo box's own search); when
// none does, the text in the combo's edit, or no selection when it has none.
void SelectComboText(QComboBox* combo, std::string_view text)
{
    // The first match in list order wins, even over an exact one further down: with the items
    // "100" and "10", the text "10" selects "100".
    const int item = combo->findText(ToQString(text), Qt::MatchStartsWith);
    if (item >= 0)
        combo->setCurrentIndex(item);
    else if (combo->isEditable())
        combo->setEditText(ToQString(text));
    else
        combo->setCurrentIndex(-1);
}

// Shows the refusal as a plain box and ends the pass.
[[noreturn]] void Refuse(CDataExchange& exchange, std::string_view key, const std::string& text)
{
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Plain);
    // Fail throws, which is what makes the noreturn promise hold; callers rely on it and write no
    // return after a refusal.
    exchange.Fail();
}

[[noreturn]] void RefuseWithKey(CDataExchange& exchange, std::string_view key)
{
    Refuse(exchange, key, Translate(key));
}

// The length test every maximum-length check shares; `key` names the message for the prompt.
void CheckLength(CDataExchange& exchange, int controlId, int maxChars, std::string_view key,
                 const std::string& message)
{
    // Works in both directions: saving compares the length, showing hands the limit to the line
    // edit so that the user can't type past it.
    QWidget* control = exchange.PrepareCtrl(controlId);
    if (control == nullptr)
        return;
    if (exchange.saveAndValidate) {
        // Compared without sign: a negative maximum never refuses.
        if (trv::Length(ControlText(control)) > static_cast<unsigned>(maxChars))
            Refuse(exchange, key, message);
        return;
    }
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    // A combo box that isn't editable has no line edit, so nothing is limited while showing.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        edit = combo->lineEdit();
    // A maximum of 0 sets no limit here, yet on saving it refuses any text that isn't empty.
    // Setting the limit also cuts a longer text already in the edit.
    if (edit != nullptr && maxChars > 0)
        edit->setMaxLength(maxChars);
}

// Null means either no such control, traced by PrepareCtrl, or one of another class, traced here;
// callers just return on both.
template <typename Control> Control* Prepare(CDataExchange& exchange, int controlId)
{
    QWidget* widget = exchange.PrepareCtrl(controlId);
    auto* control = qobject_cast<Control*>(widget);
    if (widget != nullptr && control == nullptr)
        TRV_TRACE(1, "CDataExchange::PrepareCtrl", "El control %d no es un %s", controlId,
                  Control::staticMetaObject.className());
    return control;
}

QDateTime ToQDateTime(const trv::OleDate& date)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // A date without parts becomes an invalid QDateTime, which the caller has to test for before
    // showing it.
    if (!date.GetParts(year, month, day, hour, minute, second))
        return {};
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

trv::OleDate FromQDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return trv::OleDate::Invalid();
    const QDate date = value.date();
    const QTime time = value.time();
    // Whole seconds only; the milliseconds of the edit are dropped.
    return trv::OleDate(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                        time.second());
}

// A time of day shown on the zero date, as the time edits of the program hold it.
void ShowMinutes(QDateTimeEdit* edit, int minutes)
{
    // The remainder keeps the sign in C++, hence the second step: -30 gives -30, then 1410, shown
    // as 23:30. 1500 gives 60, shown as 01:00.
    const int inDay = ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    edit->setDateTime(QDateTime(QDate(1899, 12, 30), QTime(inDay / 60, inDay % 60)));
}

// The minutes of a time edit; false when its time is not a valid time of day.
bool ReadMinutes(const QDateTimeEdit* edit, int& minutes)
{
    const QTime time = edit->time();
    if (!time.isValid() || time.hour() < 0 || time.hour() > 23 || time.minute() < 0 ||
        time.minute() > 59)
        return false;
    // Seconds are dropped: 18:45:30 gives 18 * 60 + 45 = 1125. On failure the caller's minutes are
    // left untouched.
    minutes = time.hour() * 60 + time.minute();
    return true;
}

bool IsZeroDate(const trv::OleDate& date)
{
    // A default-constructed date stands for "not set" in DDV_FromToDate.
    return date == trv::OleDate();
}

// The radio buttons of a group: the first one and the radio buttons after it under its parent.
std::vector<QRadioButton*> RadioGroup(QRadioButton* first)
{
    std::vector<QRadioButton*> group;
    QObject* parent = first->parent();
    if (parent == nullptr)
        return {first};
    bool started = false;
    for (QObject* child : parent->children()) {
        // Children come in the order they were added to the parent, and every radio button from
        // the first one on is taken. A second group under the same parent would be counted in, so
        // each group needs its own parent or must come earlier.
        started = started || child == first;
        if (auto* radio = qobject_cast<QRadioButton*>(child); started && radio != nullptr)
            group.push_back(radio);
    }
    return group;
}

// A number in a spin box of its kind, or as text in any other control; saving refuses a text
// that is no number.
template <typename Spin, typename Number, typename Format, typename Parse>
void ExchangeNumber(CDataExchange& exchange, int controlId, Number& value, Format format,
                    Parse parse)
{
    QWidget* control = exchange.PrepareCtrl(controlId);
    if (control == nullptr)
        return;
    // Spin must match the control's class exactly enough for the cast: a QDoubleSpinBox given to
    // the int overload is handled as a text control.
    auto* spin = qobject_cast<Spin*>(control);
    if (!exchange.saveAndValidate) {
        if (spin != nullptr)
            spin->setValue(value);
        else
            SetControlText(control, format(value));
        return;
    }
    if (spin != nullptr) {
        value = spin->value();
        return;
    }
    // Parsed into a local first, so a refused text leaves the caller's value as it was. Blanks
    // around the number are trimmed before parsing.
    Number read{};
    if (!parse(trv::Trim(ControlText(control)), read))
        RefuseWithKey(exchange, "ItsValueMustBeANumber");
    value = read;
}

} // namespace

QWidget* CDataExchange::PrepareCtrl(int controlId)
{
    // The remembered control is replaced on every call, and is null after a failed lookup, so it
    // belongs to the latest exchange only.
    m_prepared = m_dialog != nullptr ? m_dialog->GetDlgItem(controlId) : nullptr;
    if (m_prepared == nullptr)
        TRV_TRACE(1, "CDataExchange::PrepareCtrl", "El dialogo %u no tiene el control %d",
                  m_dialog != nullptr ? m_dialog->GetTemplateId() : 0U, controlId);
    return m_prepared;
}

void CDataExchange::Fail()
{
    // Set before the throw, so the exchange still shows the failure once the exception has been
    // caught.
    failed = true;
    throw Failure{};
}

// ---- Checks ----------------------------------------------------------------------------------

void CheckMaxTextLength(CDataExchange& exchange, int controlId, int maxChars,
                        const std::string& message)
{
    // The empty key leaves the prompt with the caller's finished message alone.
    CheckLength(exchange, controlId, maxChars, {}, message);
}

void DDV_MaxCharsWithMessage(CDataExchange& exchange, int controlId, int maxChars,
                             const std::string& message)
{
    CheckLength(exchange, controlId, maxChars, {}, message);
}

void DDV_MaxDigits(CDataExchange& exchange, int controlId, int maxChars)
{
    // Counts characters, not digits: a sign or decimal point uses up the limit too, so "-12.5"
    // needs a maximum of 5.
    CheckLength(exchange, controlId, maxChars, "InvalidDigitsNumber",
                TranslateFormat("InvalidDigitsNumber", maxChars));
}

void DDV_MaxChars(CDataExchange& exchange, int controlId, int maxChars)
{
    CheckLength(exchange, controlId, maxChars, "InvalidCharsNumber",
                TranslateFormat("InvalidCharsNumber", maxChars));
}

void DDV_ComboMaxChars(CDataExchange& exchange, int comboId, int maxChars)
{
    // Only a test that the control is a combo box; CheckLength looks it up again for the work.
    if (Prepare<QComboBox>(exchange, comboId) == nullptr)
        return;
    CheckLength(exchange, comboId, maxChars, "InvalidCharsNumber",
                TranslateFormat("InvalidCharsNumber", maxChars));
}

void DDX_TrimmedText(CDataExchange& exchange, int controlId, std::string& text)
{
    QWidget* control = exchange.PrepareCtrl(controlId);
    if (control == nullptr)
        return;
    if (exchange.saveAndValidate) {
        text = std::string(trv::Trim(ControlText(control)));
        // Written back so that the screen agrees with the stored value: " ab " becomes "ab" in
        // both.
        SetControlText(control, text);
        return;
    }
    SetControlText(control, text);
}

void DDV_FieldRequired(CDataExchange& exchange, int controlId, std::string& text)
{
    QWidget* control = exchange.PrepareCtrl(controlId);
    if (control == nullptr)
        return;
    if (!exchange.saveAndValidate) {
        SetControlText(control, text);
        return;
    }
    // Not trimmed, so a field holding only blanks counts as filled. The caller's text changes only
    // once the test has passed.
    std::string value = ControlText(control);
    if (value.empty())
        RefuseWithKey(exchange, "FieldRequired");
    text = std::move(value);
}

void DDX_ComboRequired(CDataExchange& exchange, int comboId, std::string& text)
{
    auto* combo = Prepare<QComboBox>(exchange, comboId);
    if (combo == nullptr)
        return;
    if (exchange.saveAndValidate) {
        // Stored before the test, unlike in DDV_FieldRequired, so after a refusal the caller's
        // text is empty.
        text = combo->currentText().toStdString();
        if (text.empty())
            RefuseWithKey(exchange, "FieldRequired");
        return;
    }
    SelectComboText(combo, text);
}

void DDX_DateTime(CDataExchange& exchange, int controlId, trv::OleDate& date)
{
    auto* edit = Prepare<QDateTimeEdit>(exchange, controlId);
    if (edit == nullptr)
        return;
    if (exchange.saveAndValidate) {
        // An invalid time in the edit is not refused but stored as an invalid date;
        // DDX_DateTimeChecked is the variant that refuses.
        date = FromQDateTime(edit->dateTime());
        return;
    }
    // An invalid date leaves the edit showing what it had.
    if (const QDateTime shown = ToQDateTime(date); shown.isValid())
        edit->setDateTime(shown);
}

void DDX_TimeMinutes(CDataExchange& exchange, int controlId, int& minutes)
{
    auto* edit = Prepare<QDateTimeEdit>(exchange, controlId);
    if (edit == nullptr)
        return;
    if (exchange.saveAndValidate) {
        int read = 0;
        if (!ReadMinutes(edit, read))
            RefuseWithKey(exchange, "InvalidTimeFormat");
        minutes = read;
        return;
    }
    // Corrects the caller's variable too, by one day at most: 1500 becomes 60 and -30 becomes
    // 1410. A value still negative after that, such as -2000, which gives -560, becomes 0.
    if (minutes >= kMinutesPerDay)
        minutes -= kMinutesPerDay;
    else if (minutes < 0)
        minutes += kMinutesPerDay;
    if (minutes < 0)
        minutes = 0;
    ShowMinutes(edit, minutes);
}

void DDX_DateTimeChecked(CDataExchange& exchange, int dateId, int timeId, trv::OleDate& date,
                         int& minutes)
{
    auto* dateEdit = Prepare<QDateTimeEdit>(exchange, dateId);
    if (dateEdit == nullptr)
        return;
    if (exchange.saveAndValidate) {
        const trv::OleDate read = FromQDateTime(dateEdit->dateTime());
        if (!read.IsValid())
            RefuseWithKey(exchange, "InvalidDateFormat");
        // Only the day is taken from the date edit; the time of day goes to the minutes. The date
        // is already stored if the time edit is then absent or refused.
        date = trv::OleDate(read.GetYear(), read.GetMonth(), read.GetDay());
        auto* timeEdit = Prepare<QDateTimeEdit>(exchange, timeId);
        if (timeEdit == nullptr)
            return;
        int readMinutes = 0;
        if (!ReadMinutes(timeEdit, readMinutes))
            RefuseWithKey(exchange, "InvalidTimeFormat");
        minutes = readMinutes;
        return;
    }
    // Refuses while showing as well, so a caller must give a valid date before the dialog is first
    // filled.
    if (!date.IsValid())
        RefuseWithKey(exchange, "InvalidDateFormat");
    dateEdit->setDateTime(ToQDateTime(date));
    auto* timeEdit = Prepare<QDateTimeEdit>(exchange, timeId);
    if (timeEdit == nullptr)
        return;
    // Clamped, not wrapped as in DDX_TimeMinutes: 1500 becomes 1439 and shows 23:59, and a
    // negative value shows 00:00. The caller's variable is changed with it.
    minutes = std::clamp(minutes, 0, kMinutesPerDay - 1);
    ShowMinutes(timeEdit, minutes);
}

void DDV_FromToTime(CDataExchange& exchange, int controlId, int fromMinutes, int toMinutes)
{
    // Called only to record the control and trace its absence; the comparison uses the values
    // passed in, so they must have been exchanged earlier in the pass.
    exchange.PrepareCtrl(controlId);
    if (!exchange.saveAndValidate || fromMinutes == kUnsetTime || toMinutes == kUnsetTime)
        return;
    // Equal times pass. A range over midnight is refused: from 1320 (22:00) to 360 (06:00) counts
    // as reversed.
    if (fromMinutes > toMinutes)
        RefuseWithKey(exchange, "InvalidFromToTimeFormat");
}

void DDV_FromToDate(CDataExchange& exchange, int controlId, const trv::OleDate& from,
                    const trv::OleDate& to, bool fromInUse, bool toInUse)
{
    exchange.PrepareCtrl(controlId);
    // The check applies only when both ends are in use and set; an open range passes. Equal dates
    // pass too.
    if (!exchange.saveAndValidate || !fromInUse || !toInUse || IsZeroDate(from) || IsZeroDate(to))
        return;
    if (to < from)
        RefuseWithKey(exchange, "InvalidFromToDateFormat");
}

// ---- Plain exchanges -------------------------------------------------------------------------

void DDX_Text(CDataExchange& exchange, int controlId, std::string& text)
{
    QWidget* control = exchange.PrepareCtrl(controlId);
    if (control == nullptr)
        return;
    if (exchange.saveAndValidate)
        text = ControlText(control);
    else
        SetControlText(control, text);
}

void DDX_Text(CDataExchange& exchange, int controlId, int& value)
{
    // Shown and parsed as a whole number when the control is not a QSpinBox.
    ExchangeNumber<QSpinBox>(
        exchange, controlId, value, [](int number) { return trv::FormatInt(number); },
        [](std::string_view text, int& number) { return trv::TryParseInt(text, number); });
}

void DDX_Text(CDataExchange& exchange, int controlId, double& value)
{
    // Fifteen significant digits show 0.1 as "0.1" instead of its binary tail; digits beyond them
    // are lost when the text is saved back.
    ExchangeNumber<QDoubleSpinBox>(
        exchange, controlId, value, [](double number) { return trv::FormatC("%.15g", number); },
        [](std::string_view text, double& number) { return trv::TryParseDouble(text, number); });
}

void DDX_Check(CDataExchange& exchange, int controlId, int& value)
{
    auto* check = Prepare<QCheckBox>(exchange, controlId);
    if (check == nullptr)
        return;
    if (exchange.saveAndValidate) {
        const Qt::CheckState state = check->checkState();
        // The values are 0 for unchecked, 1 for checked and 2 for the middle state; when showing,
        // any other number appears as unchecked.
        value = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
        return;
    }
    if (value == 2)
        check->setTristate(true);
    check->setCheckState(value == 1   ? Qt::Checked
                         : value == 2 ? Qt::PartiallyChecked
                                      : Qt::Unchecked);
}

void DDX_Radio(CDataExchange& exchange, int firstRadioId, int& index)
{
    auto* first = Prepare<QRadioButton>(exchange, firstRadioId);
    if (first == nullptr)
        return;
    const std::vector<QRadioButton*> group = RadioGroup(first);
    if (exchange.saveAndValidate) {
        // Stays -1 when no button is checked; otherwise it is the position among the radio buttons
        // alone, other widgets between them not counted.
        index = -1;
        for (std::size_t position = 0; position < group.size(); ++position)
            if (group[position]->isChecked()) {
                index = static_cast<int>(position);
                break;
            }
        return;
    }
    for (std::size_t position = 0; position < group.size(); ++position) {
        QRadioButton* radio = group[position];
        // Exclusive radios cannot all be cleared: lift it while setting them.
        const bool exclusive = radio->autoExclusive();
        radio->setAutoExclusive(false);
        // An index outside the group, such as -1, clears every button.
        radio->setChecked(static_cast<int>(position) == index);
        radio->setAutoExclusive(exclusive);
    }
}

void DDX_CBIndex(CDataExchange& exchange, int comboId, int& index)
{
    auto* combo = Prepare<QComboBox>(exchange, comboId);
    if (combo == nullptr)
        return;
    // Both ways -1 means no selection.
    if (exchange.saveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index);
}

void DDX_CBString(CDataExchange& exchange, int comboId, std::string& text)
{
    auto* combo = Prepare<QComboBox>(exchange, comboId);
    if (combo == nullptr)
        return;
    if (exchange.saveAndValidate) {
        // Accepts an empty text, where DDX_ComboRequired refuses it; showing works the same in
        // both.
        text = combo->currentText().toStdString();
        return;
    }
    SelectComboText(combo, text);
}
