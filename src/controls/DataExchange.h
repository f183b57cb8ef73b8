#pragma once

#include "platform/OleDate.h"

#include <string>

class CGeneralDlg;
class QWidget;

// One pass of a dialog's data exchange (CGeneralDlg::DoDataExchange). Loading fills the controls
// from the members; saving reads the controls into the members and validates them. A check that
// refuses a value shows its message and calls Fail, which ends the pass: UpdateData catches it,
// gives the prepared control the focus and returns false, so the dialog stays open. Members
// stored before the failing control keep their new values.
class CDataExchange
{
  public:
    // Thrown by Fail; only UpdateData catches it.
    struct Failure
    {
    };

    CDataExchange() = default;
    CDataExchange(CGeneralDlg* dialog, bool saveAndValidate)
        : saveAndValidate(saveAndValidate), m_dialog(dialog)
    {
    }

    bool saveAndValidate = false; // true: controls to members
    bool failed = false;          // a check refused the data

    // The control of the id becomes the one in hand (it takes the focus when the pass fails);
    // null, traced, when the dialog has none.
    QWidget* PrepareCtrl(int controlId);
    QWidget* GetPreparedControl() const { return m_prepared; }
    CGeneralDlg* GetDialog() const { return m_dialog; }
    [[noreturn]] void Fail();

  private:
    CGeneralDlg* m_dialog = nullptr;
    QWidget* m_prepared = nullptr;
};

// ---- Checks that refuse a value with a message ----------------------------------------------

// Saving: a text of more than `maxChars` characters shows `message` and fails; loading: the edit
// accepts at most `maxChars` characters. Lengths count characters, the whole text is read.
void CheckMaxTextLength(CDataExchange& exchange, int controlId, int maxChars,
                        const std::string& message);
void DDV_MaxCharsWithMessage(CDataExchange& exchange, int controlId, int maxChars,
                             const std::string& message);
// CheckMaxTextLength with "InvalidDigitsNumber" / "InvalidCharsNumber" formatted with the maximum.
void DDV_MaxDigits(CDataExchange& exchange, int controlId, int maxChars);
void DDV_MaxChars(CDataExchange& exchange, int controlId, int maxChars);
// The same for a combo box's text; its edit is limited when it has one.
void DDV_ComboMaxChars(CDataExchange& exchange, int comboId, int maxChars);

// The text trimmed at both ends, stored and shown again trimmed.
void DDX_TrimmedText(CDataExchange& exchange, int controlId, std::string& text);
// An empty text fails with "FieldRequired" and leaves `text` as it was.
void DDV_FieldRequired(CDataExchange& exchange, int controlId, std::string& text);
// Loading selects the first item beginning with the text (else shows the text in the combo's
// edit); saving stores the combo's text, then an empty one fails with "FieldRequired".
void DDX_ComboRequired(CDataExchange& exchange, int comboId, std::string& text);

// A date edit (QDateEdit or QDateTimeEdit) and its date.
void DDX_DateTime(CDataExchange& exchange, int controlId, trv::OleDate& date);
// A time edit and minutes from midnight. Loading brings the minutes into the day once (writing
// them back); saving refuses an invalid time with "InvalidTimeFormat".
void DDX_TimeMinutes(CDataExchange& exchange, int controlId, int& minutes);
// A date edit and a time edit: the date at 00:00:00 and the minutes of the time. An invalid date
// fails with "InvalidDateFormat" in both directions; loading clamps the minutes to the day.
void DDX_DateTimeChecked(CDataExchange& exchange, int dateId, int timeId, trv::OleDate& date,
                         int& minutes);
// Saving: both times set (not kUnsetTime) and from later than to fails with
// "InvalidFromToTimeFormat".
void DDV_FromToTime(CDataExchange& exchange, int controlId, int fromMinutes, int toMinutes);
// Saving: with both in use and neither the zero date, a to-date before the from-date fails with
// "InvalidFromToDateFormat".
void DDV_FromToDate(CDataExchange& exchange, int controlId, const trv::OleDate& from,
                    const trv::OleDate& to, bool fromInUse, bool toInUse);

// ---- Plain exchanges -------------------------------------------------------------------------

// An edit, label or combo box's text.
void DDX_Text(CDataExchange& exchange, int controlId, std::string& text);
// Numbers in an edit (or a spin box); saving refuses a text that is no number with
// "ItsValueMustBeANumber".
void DDX_Text(CDataExchange& exchange, int controlId, int& value);
void DDX_Text(CDataExchange& exchange, int controlId, double& value);
// A check box: 0 clear, 1 checked, 2 partly checked.
void DDX_Check(CDataExchange& exchange, int controlId, int& value);
// A radio group: the radio button of the id and the radio buttons after it beside it (same
// parent, in creation order); the index of the checked one, -1 when none.
void DDX_Radio(CDataExchange& exchange, int firstRadioId, int& index);
// A combo box's current index (-1: none) and its text.
void DDX_CBIndex(CDataExchange& exchange, int comboId, int& index);
void DDX_CBString(CDataExchange& exchange, int comboId, std::string& text);
