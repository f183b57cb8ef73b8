#pragma once

#include "controls/GeneralDlg.h"
#include "platform/OleDate.h"

class CTrevantorDoc;

// The default service times of orders, a date range and the automatic pull of new orders; each
// value can be given at once to every order. OK keeps the load and unload times and the pull in
// the parameters and re-arms the pull timer.
class CDlgOrderOptions : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 348;
    static constexpr int kLoadTimeId = 1167;
    static constexpr int kUnloadTimeId = 1165;
    static constexpr int kParkingTimeId = 1166;
    static constexpr int kFromId = 1728;
    static constexpr int kToId = 1483;
    static constexpr int kPullId = 2043;
    static constexpr int kPullMinutesId = 1169;
    static constexpr int kAssignLoadId = 1220;
    static constexpr int kAssignUnloadId = 1214;
    static constexpr int kAssignParkingId = 1215;
    static constexpr int kAssignFromId = 1216;
    static constexpr int kAssignToId = 1219;
    static constexpr int kHeaderId = 1373;

    explicit CDlgOrderOptions(CTrevantorDoc& document, QWidget* parent = nullptr);

    void OnOK() override;
    // Takes the size of the area, keeping its top-left corner.
    void FitToRect(const QRect& area) override;
    void OnCancel() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void Assign(int buttonId);

    CTrevantorDoc& m_document;
    int m_loadTime = 0;
    int m_unloadTime = 0;
    int m_parkingTime = 0;
    trv::OleDate m_from;
    trv::OleDate m_to;
    int m_pull = 0;
    int m_pullMinutes = 0;
    // The defaults as they were at opening: the buttons change them in memory, Cancel puts them
    // back so that no later save writes a cancelled value.
    int m_openedLoadTime = 0;
    int m_openedUnloadTime = 0;
};

void RegisterOrderOptionsForm();
