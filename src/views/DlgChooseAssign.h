#pragma once

#include "KLV/Utils.h"
#include "controls/GeneralDlg.h"
#include "document/AssignmentChooser.h"

#include <cstdint>
#include <vector>

class CGeneralListCtrl;
class QModelIndex;

// The window in which the planner picks the pair (or several) for a manual decision on orders:
// every pair with why the orders would be rejected by it. It changes no data itself.
class CDlgChooseAssign : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 171;
    static constexpr int kListId = 1133;
    static constexpr int kTripId = 1128;
    static constexpr int kSubtripId = 1130;
    static constexpr int kTripLabelId = 1392;
    static constexpr int kSubtripLabelId = 1393;
    static constexpr int kCloseTripId = 1690;
    static constexpr int kInfoId = 2127;
    // Text colours of a rejected row: the planner's own rejection, any other.
    static constexpr ColorRef kUserRejectedColor = 0x004B9623;
    static constexpr ColorRef kRejectedColor = 0x000000FF;

    CDlgChooseAssign(int singleChoice, int wholeTrip, QWidget* parent = nullptr);

    // Inputs, set before the window runs.
    int m_chooseTripMode = 1; // 0: the pairs rejecting the orders are chosen
    int m_order = -1;         // -1: the orders are m_orders
    std::vector<int> m_orders;
    int m_preselected = 0;
    int m_servedTrip = 0; // the trip already holds an order served in real time
    int m_hideTripFields = 0;
    // In and out.
    int m_trip = 0;
    int m_subtrip = 0;
    int m_closeTrip = 0;
    // Outputs after OK.
    int m_chosen = -1;
    std::vector<int> m_chosenList;

    CGeneralListCtrl* GetList() const;
    // The rejection reasons of the pair for the orders (OR over them).
    std::uint32_t RejectionMaskOf(int pair) const;

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private Q_SLOTS:
    void OnTripEdited();
    void OnListClicked(const QModelIndex& index);
    void OnListNotify(int code, int row, int column, const QString& text);

  private:
    // The information line and the trip label for the pair; `served` keeps the served-trip text.
    void ShowRealLoadInfo(int pair, const char* poolKey, bool served);
    void SetItemText(int id, const std::string& text);

    int m_singleChoice;
    int m_wholeTrip;
};

// The chooser the document asks: the window set up for the kind of request.
class CAssignmentChooserDialog : public AssignmentChooser
{
  public:
    explicit CAssignmentChooserDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    bool DoModal(const TAssignmentRequest& request, TAssignmentChoice& choice) override;

  private:
    QWidget* m_parent;
};

void BuildChooseAssignForm(QDialog& dialog);
