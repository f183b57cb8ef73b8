#pragma once

#include "controls/Tab.h"

#include <array>

class CUserParameters;

// The "Details" page of the user parameters: the weighting factors on sliders 0..25, each with
// its value and its share of the visible factors' sum, and the two "respect prefixed" boxes.
// Its store only puts the values into the parameters; the dialog writes the files.
class CDlgUserParameters : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 168;
    static constexpr int kMaxWeight = 25;
    static constexpr int kRespectResourceId = 1906;
    static constexpr int kRespectServiceDateId = 1907;

    struct WeightRow
    {
        const char* labelKey;
        int sliderId;
        int valueId;
        int barId;
        int CUserParameters::*weight;
        // Shown and counted in the share sum.
        bool visible;
    };
    static const std::array<WeightRow, 11> kRows;

    CDlgUserParameters();

    // Every slider's position into its value box, and the shares recomputed.
    void OnSliderNotify();
    // Each bar gets its factor's fraction of the visible factors' sum; empty when that sum is 0.
    void UpdateShares();
    bool SaveOptions() override;
    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    std::array<int, 11> m_values{};
};

void RegisterUserParametersForm();
