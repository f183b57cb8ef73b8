#pragma once

#include "KLV/Fetch.h"
#include "controls/DlgWriteIf.h"

#include <string>
#include <vector>

class QStringListModel;
class QTreeView;

// The output condition window: every value the caller's variable takes in the plan, of which
// the planner moves the wanted ones to the second list; OK makes the condition that keeps
// exactly those.
class CDlgWriteIfTrevantor : public CDlgWriteIf
{
    Q_OBJECT

  public:
    static constexpr int kPossibleId = 2122;
    static constexpr int kSelectedId = 2123;
    static constexpr int kLabelId = 2124;
    static constexpr int kSelectAllId = 1040;
    static constexpr int kAddId = 2125;
    static constexpr int kRemoveId = 2126;
    static constexpr int kRemoveAllId = 1045;

    explicit CDlgWriteIfTrevantor(QWidget* parent = nullptr);

    int GetVariableKind() const { return m_kind; }
    const std::vector<std::string>& PossibleValues() const { return m_values; }
    const std::vector<std::string>& SelectedValues() const { return m_selected; }

    void AddSelectedValues();
    void RemoveSelectedValue();
    void ShowValues(bool selectAll);

    void OnOK() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;

  private:
    void FillPossibleValues();
    void ShowSelected();
    QTreeView* List(int id) const;

    int m_kind = 4; // text until the variable is found
    std::vector<std::string> m_values;
    std::vector<std::string> m_selected; // sorted, no repeats
    QStringListModel* m_possibleModel = nullptr;
    QStringListModel* m_selectedModel = nullptr;
};

// The engine's condition builder: runs the window for a definition with "BUILD_WRITE_IF".
class CWriteIfConditionBuilder : public CFetchConditionBuilder
{
  public:
    explicit CWriteIfConditionBuilder(QWidget* parent = nullptr) : m_parent(parent) {}

    void SetInputs(const std::string& name, const std::string& text,
                   const std::string& qualifier) override;
    bool DoModal() override;
    std::string GetCondition() const override { return m_condition; }

  private:
    QWidget* m_parent;
    std::string m_entityKind;
    std::string m_variable;
    std::string m_quote;
    std::string m_condition;
};
