#pragma once

#include "platform/OleDate.h"

#include <string>

// The document's one choice of a date: the planning day with its period, a date alone, a pair's
// starting day or a report's day; and a report's period. The dialog only chooses; the document
// stores the answer (StoreDateChoice, document/DateChoice.h). The shell installs the dialog;
// without it the choice is headless.
class CDlgSetDate
{
  public:
    enum class EMode
    {
        schedulingDate, // the planning day and the period
        pickOnly,       // a date alone
        startingDay,    // the day a pair starts
        reportDate,     // the one day a report covers
    };

    struct TChoice
    {
        trv::OleDate date;
        int periodDays = 0;
        // Pick only: whether the dialog's check box was ticked.
        bool checked = false;
    };

    virtual ~CDlgSetDate() = default;

    // Shows the choice captioned `caption`, proposing `choice`; false when cancelled (`choice`
    // unchanged), else `choice` holds the answer.
    virtual bool DoModal(EMode mode, const std::string& caption, TChoice& choice) = 0;

    // The From and To of a period, proposing `from` and `to`; false when cancelled (both
    // unchanged). Without a window of its own a choice takes the proposal.
    virtual bool DoModalPeriod(trv::OleDate& from, trv::OleDate& to);
};

// Answers OK at once: the date proposed when it is set, else today.
class CHeadlessDlgSetDate : public CDlgSetDate
{
  public:
    bool DoModal(EMode mode, const std::string& caption, TChoice& choice) override;
};
