/*
 * Accepts date proposals without showing a window.
 */
#include "document/DlgSetDate.h"

#include <cmath>

bool CHeadlessDlgSetDate::DoModal(EMode, const std::string&, TChoice& choice)
{
    // A zero date counts as unset too; the floor drops the time, leaving today's midnight.
    if (!choice.date.IsValid() || choice.date.GetValue() == 0.0)
        choice.date = trv::OleDate(std::floor(trv::OleDate::GetCurrentTime().GetValue()));
    return true;
}

bool CDlgSetDate::DoModalPeriod(trv::OleDate&, trv::OleDate&)
{
    return true;
}
