/*
 * Lets the user weigh the planning factors against each other, with one table, kRows, tying each
 * slider, value box and bar to a member of CUserParameters. Building the form, loading, showing
 * and storing each walk that table, and a row's index is also its place in m_values. Loading
 * copies the parameters into the sliders; from then on the sliders lead, and a move of one copies
 * them all into m_values and redraws the shares. The parameters change only in SaveOptions, which
 * OnOK runs before the base class closes the page.
 */
#include "dialogs/DlgUserParameters.h"

#include "KLV/Utils.h"
#include "controls/ColorProgressBar.h"
#include "controls/FormPlacement.h"
#include "params/Parameters.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>

using P = CUserParameters;

// The order here is the order on screen. The last row is invisible, yet its controls are created,
// loaded and stored like the others; it takes no height in the form and adds nothing to the share
// sum.
const std::array<CDlgUserParameters::WeightRow, 11> CDlgUserParameters::kRows = {{
    {"CostFactor:", 1125, 1154, 1196, &P::CostFactor, true},
    {"KmFactor:", 1121, 1152, 1192, &P::KmFactor, true},
    {"Late:", 1116, 1138, 1197, &P::PntLate, true},
    {"ExtraWork:", 1117, 1139, 1199, &P::PntWork, true},
    {"ExtraDrive:", 1118, 1143, 1201, &P::PntDrive, true},
    {"EqualizeWork:", 1120, 1145, 1689, &P::EqualizeHours, true},
    {"ASAP:", 1119, 1148, 1203, &P::PntASAP, true},
    {"ExtraPenalties:", 1127, 1149, 1691, &P::ExtraPenaltiesFactor, true},
    {"SameNode:", 1129, 1151, 1675, &P::ClosePointsFactor, true},
    {"NextDays:", 1132, 1155, 1919, &P::LoadBonusFactor, true},
    {"WorkingFactor:", 1124, 1141, 1272, &P::WorkingFactor, false},
}};

namespace {

using DetailsPage = CDlgUserParameters;

constexpr int kRowHeight = 26;
constexpr int kFirstRowTop = 30;

void BuildUserParametersForm(QDialog& dialog)
{
    dialog.setWindowTitle("Details");
    // Scale marks, the same in every language: no dictionary keys.
    Placed(dialog, 1134, QRect(160, 8, 20, 18), new QLabel(QStringLiteral("0")));
    Placed(dialog, 1135, QRect(300, 8, 20, 18), new QLabel(QStringLiteral("25")));
    Placed(dialog, 1156, QRect(380, 8, 30, 18), new QLabel(QStringLiteral("0%")));
    Placed(dialog, 1159, QRect(500, 8, 40, 18), new QLabel(QStringLiteral("100%")));
    int top = kFirstRowTop;
    for (const DetailsPage::WeightRow& row : DetailsPage::kRows) {
        auto* label = Placed(dialog, 0, QRect(10, top, 148, 20), new QLabel(row.labelKey));
        auto* slider =
            Placed(dialog, row.sliderId, QRect(160, top, 150, 22), new QSlider(Qt::Horizontal));
        auto* value = Placed(dialog, row.valueId, QRect(320, top, 40, 20), new QLineEdit);
        value->setReadOnly(true);
        auto* bar = Placed(dialog, row.barId, QRect(380, top, 160, 18), new CColorProgressBar);
        // The casts give the braces one common type, without which the loop over four different
        // widget classes would not compile.
        for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(slider),
                                static_cast<QWidget*>(value), static_cast<QWidget*>(bar)})
            widget->setVisible(row.visible);
        // A hidden row leaves no gap, as the next row reuses its top. Ten visible rows move top
        // from 30 to 30 + 10 * 26 = 290, so the two boxes below stand at 298 and 322 and the form
        // is 354 high.
        if (row.visible)
            top += kRowHeight;
    }
    Placed(dialog, DetailsPage::kRespectResourceId, QRect(10, top + 8, 400, 20),
           new QCheckBox("MenuRespectPrefixedResource"));
    Placed(dialog, DetailsPage::kRespectServiceDateId, QRect(10, top + 32, 400, 20),
           new QCheckBox("MenuRespectPrefixedServiceDate"));
    dialog.resize(560, top + 64);
}

} // namespace

void RegisterUserParametersForm()
{
    RegisterDialogForm(CDlgUserParameters::kTemplateId, BuildUserParametersForm);
}

CDlgUserParameters::CDlgUserParameters() : CTab(kTemplateId) {}

bool CDlgUserParameters::OnInitDialog()
{
    CTab::OnInitDialog();
    const CUserParameters& parameters = UserParameters();
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const WeightRow& row = kRows[i];
        // A stored weight above the range shows, and is stored back, as the range's top.
        m_values[i] = std::clamp(parameters.*row.weight, 0, kMaxWeight);
        if (auto* bar = qobject_cast<CColorProgressBar*>(GetDlgItem(row.barId)))
            bar->SetColors(MakeRgb(0, 200, 255), MakeRgb(0, 0, 255));
        if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(row.sliderId))) {
            slider->setRange(0, kMaxWeight);
            // Range and value are set before the signal is connected, so loading does not run
            // OnSliderNotify once per row.
            slider->setValue(m_values[i]);
            connect(slider, &QSlider::valueChanged, this, [this] { OnSliderNotify(); });
        }
    }
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kRespectResourceId)))
        box->setChecked(parameters.RespectPreFixedResource != 0);
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kRespectServiceDateId))) {
        // A stored value other than 0 shows as ticked and is stored back as 1. The box keeps its
        // state while hidden, so SaveOptions writes it back in single-day planning too.
        box->setChecked(parameters.RespectPreFixedServiceDate != 0);
        // Only multi-day planning has service dates to respect.
        box->setVisible(parameters.SchedulingTime == 1);
    }
    // No slider was connected while its value was set, so the value boxes and bars get their first
    // contents here.
    OnSliderNotify();
    return true;
}

void CDlgUserParameters::OnSliderNotify()
{
    // Reads every slider instead of asking which one moved, since one change alters the shares of
    // all rows. A row without a slider keeps its loaded value.
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(kRows[i].sliderId)))
            m_values[i] = slider->value();
        if (auto* value = qobject_cast<QLineEdit*>(GetDlgItem(kRows[i].valueId)))
            value->setText(QString::number(m_values[i]));
    }
    UpdateShares();
}

void CDlgUserParameters::UpdateShares()
{
    int sum = 0;
    for (std::size_t i = 0; i < kRows.size(); ++i)
        sum += kRows[i].visible ? m_values[i] : 0;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        auto* bar = qobject_cast<CColorProgressBar*>(GetDlgItem(kRows[i].barId));
        if (bar == nullptr)
            continue;
        // With visible sliders at 10, 5 and 5 and the rest at 0 the sum is 20 and the bars get
        // 0.5, 0.25 and 0.25. The test for a zero sum avoids a division by zero. A hidden row is
        // not in the sum, so its own share can pass 1, as 25 / 20 = 1.25 does, and is cut to 1
        // below.
        const float share = sum > 0 ? static_cast<float>(m_values[i]) / sum : 0.0f;
        bar->SetFraction(std::min(share, 1.0f));
        bar->update();
    }
}

bool CDlgUserParameters::SaveOptions()
{
    // A parameter whose control is not on the form keeps its stored value.
    CUserParameters& parameters = UserParameters();
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(kRows[i].sliderId)))
            parameters.*kRows[i].weight = slider->value();
    }
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kRespectResourceId)))
        parameters.RespectPreFixedResource = box->isChecked() ? 1 : 0;
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kRespectServiceDateId)))
        parameters.RespectPreFixedServiceDate = box->isChecked() ? 1 : 0;
    return true;
}

void CDlgUserParameters::OnOK()
{
    SaveOptions();
    CTab::OnOK();
}
