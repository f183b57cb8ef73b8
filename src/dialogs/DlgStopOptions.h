#pragma once

#include "controls/GeneralDlg.h"
#include "document/StopOptionsOffer.h"

#include <functional>
#include <utility>

// The finish options window: which results a save at the end of a run produces. It offers only
// what the plan and the installation can produce and remembers the choices at OK.
class CStopOptionsWindow : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 402;
    static constexpr int kNotToAllId = 10;
    static constexpr int kSaveScheduleId = 1402;
    static constexpr int kUpdateReportsId = 1403;
    static constexpr int kUpdateRoutesId = 1405;
    static constexpr int kUpdateOutputId = 1406;
    static constexpr int kSaveScheduleWebId = 1407;
    static constexpr int kUpdateGpsId = 1408;
    static constexpr int kProductStocksId = 1409;
    static constexpr int kIntermediateOutputId = 2198;

    // `conditions` are asked once, when the window opens.
    explicit CStopOptionsWindow(std::function<TStopConditions()> conditions,
                                QWidget* parent = nullptr);

    const TStopOptions& GetOptions() const { return m_options; }

    void OnOK() override;
    bool OnCommand(int id) override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void NotToAll();

    std::function<TStopConditions()> m_conditions;
    TStopOptions m_options;
};

// The finish options the document asks, through the window.
class CStopOptionsDialog : public CDlgStopOptions
{
  public:
    CStopOptionsDialog(std::function<TStopConditions()> conditions, QWidget* parent = nullptr)
        : m_conditions(std::move(conditions)), m_parent(parent)
    {
    }
    std::optional<TStopOptions> DoModal() override;

  private:
    std::function<TStopConditions()> m_conditions;
    QWidget* m_parent;
};

void RegisterStopOptionsForm();
