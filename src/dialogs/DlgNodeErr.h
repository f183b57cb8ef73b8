#pragma once

#include "controls/GeneralDlg.h"

#include <string>
#include <vector>

class CCheckedNodesList;
class CPlanLocations;
class CSchNodesList;

// The unresolved nodes of a node check and their candidate points: every location at a node
// moves to a chosen candidate, or, in single choice, one candidate's postcode and city are
// handed back.
class CDlgNodeErr : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 158;
    static constexpr int kInstructionId = 1115;
    static constexpr int kCandidatesId = 1140;
    static constexpr int kNodesId = 1091;
    static constexpr int kChangeAllId = 1284;
    static constexpr int kChangeId = 1174;

    // `plan` takes the changes of "ChangeAll"; null leaves them out.
    CDlgNodeErr(CCheckedNodesList& checked, const CSchNodesList& nodes, CPlanLocations* plan,
                bool singleChoice, QWidget* parent = nullptr);

    // Shows the dialog when a node is unresolved. False when it was shown; `chosen` tells that
    // a candidate was picked in single choice or that every row was resolved.
    static bool ChoosePossibleNodes(CCheckedNodesList& checked, const CSchNodesList& nodes,
                                    CPlanLocations* plan, bool singleChoice, bool& chosen,
                                    std::string& postcode, std::string& city);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;

    void ShowCandidates(int row);
    void ChangeAll();
    void ChooseOne();

    bool IsChosen() const { return m_chosen; }
    bool AllResolved() const { return m_allResolved; }
    const std::string& ChosenPostcode() const { return m_chosenPostcode; }
    const std::string& ChosenCity() const { return m_chosenCity; }
    std::vector<std::string>& Messages() { return m_messages; }

  private:
    // The r-th unresolved node; -1 past the last.
    int NodeOfRow(int row) const;
    void Close();

    CCheckedNodesList& m_checked;
    const CSchNodesList& m_nodes;
    CPlanLocations* m_plan;
    bool m_singleChoice;
    bool m_chosen = false;
    bool m_allResolved = false;
    std::string m_chosenCity;
    std::string m_chosenPostcode;
    std::vector<std::string> m_messages;
};

void RegisterNodeErrForm();
