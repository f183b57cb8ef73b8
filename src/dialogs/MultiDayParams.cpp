/*
 * Lets the planner choose one-day or multi-day planning and the two date options that go with it.
 * The form builder creates the controls under the ids the page class uses. OnInitDialog fills them
 * from the shared user parameters, and StoreOptions reads them back into the same object.
 * Registration ties the builder to the template id that the constructor passes on, so it has to
 * come before a page needs its form.
 */
#include "dialogs/MultiDayParams.h"

#include "controls/FormPlacement.h"
#include "params/Parameters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

namespace {

using HorizonPage = CMultiDayParams;

// The planning horizon value of multi-day planning; any other value plans one day.
constexpr int kMultiDay = 1;

void BuildMultiDayParamsForm(QDialog& dialog)
{
    dialog.setWindowTitle("SchedulingTime");
    Placed(dialog, 0, QRect(10, 10, 300, 80), new QGroupBox("SchedulingTime"));
    Placed(dialog, HorizonPage::kDailyId, QRect(24, 32, 260, 20), new QRadioButton("Daily"));
    Placed(dialog, HorizonPage::kMultiDayId, QRect(24, 58, 260, 20), new QRadioButton("MultiDay"));
    Placed(dialog, 0, QRect(10, 100, 300, 80), new QGroupBox("OutOfDateOrders"));
    Placed(dialog, HorizonPage::kOutOfDateNoId, QRect(24, 122, 260, 20), new QRadioButton("No"));
    Placed(dialog, HorizonPage::kOutOfDateYesId, QRect(24, 148, 260, 20), new QRadioButton("Yes"));
    Placed(dialog, HorizonPage::kAskForDateId, QRect(10, 192, 300, 20),
           new QCheckBox("AskForDate"));
    // Each pair of radios is its own choice.
    for (const auto& [first, second] :
         {std::pair{HorizonPage::kDailyId, HorizonPage::kMultiDayId},
          std::pair{HorizonPage::kOutOfDateNoId, HorizonPage::kOutOfDateYesId}}) {
        // In Qt, radio buttons under one parent exclude one another, so without the groups picking
        // "No" would clear "Daily". The dialog owns each group.
        auto* group = new QButtonGroup(&dialog);
        for (int id : {first, second})
            group->addButton(dialog.findChild<QRadioButton*>(QString::number(id)));
    }
    dialog.resize(330, 225);
}

// A missing control, or one that is not a button, reads as unchecked, so StoreOptions then stores
// 0 for that box.
bool IsChecked(const CTab& page, int id)
{
    const auto* button = qobject_cast<const QAbstractButton*>(page.GetDlgItem(id));
    return button != nullptr && button->isChecked();
}

void SetChecked(const CTab& page, int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id)))
        button->setChecked(checked);
}

} // namespace

void RegisterMultiDayParamsForm()
{
    RegisterDialogForm(CMultiDayParams::kTemplateId, BuildMultiDayParamsForm);
}

CMultiDayParams::CMultiDayParams() : CTab(kTemplateId) {}

bool CMultiDayParams::OnInitDialog()
{
    CTab::OnInitDialog();
    const CUserParameters& parameters = UserParameters();
    const bool multiDay = parameters.SchedulingTime == kMultiDay;
    SetChecked(*this, multiDay ? kMultiDayId : kDailyId, true);
    // The stored value is the reverse of the caption: nonzero checks "No", zero checks "Yes".
    // StoreOptions writes it back the same way.
    SetChecked(*this, parameters.OutOfDate != 0 ? kOutOfDateNoId : kOutOfDateYesId, true);
    SetChecked(*this, kAskForDateId, parameters.AskForDate != 0);
    // Watching "Daily" alone is enough, because picking either radio of the pair toggles it. The
    // connection comes after the first SetChecked, hence the explicit UpdateControls below.
    if (auto* daily = qobject_cast<QAbstractButton*>(GetDlgItem(kDailyId)))
        connect(daily, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    UpdateControls();
    return true;
}

// Disabling the box keeps its tick, so StoreOptions still saves the choice made for daily
// planning.
void CMultiDayParams::UpdateControls()
{
    // The planning date is asked for a single day only.
    if (QWidget* ask = GetDlgItem(kAskForDateId))
        ask->setEnabled(IsChecked(*this, kDailyId));
}

bool CMultiDayParams::StoreOptions()
{
    CUserParameters& parameters = UserParameters();
    // Read before the parameter is overwritten. A stored 1 with "Daily" picked becomes 0 and
    // returns true; a stored 2 counts as daily, becomes 0 and returns false.
    const bool wasMultiDay = parameters.SchedulingTime == kMultiDay;
    const bool multiDay = IsChecked(*this, kMultiDayId);
    parameters.SchedulingTime = multiDay ? kMultiDay : 0;
    parameters.OutOfDate = IsChecked(*this, kOutOfDateNoId) ? 1 : 0;
    parameters.AskForDate = IsChecked(*this, kAskForDateId) ? 1 : 0;
    return multiDay != wasMultiDay;
}

// Drops the horizon result of StoreOptions; a caller that must react to the switch has to call
// that method itself.
bool CMultiDayParams::SaveOptions()
{
    StoreOptions();
    return true;
}
