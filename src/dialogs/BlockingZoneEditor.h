#pragma once

#include "KLV/Geodesy.h"
#include "controls/GeneralDlg.h"
#include "document/DlgZonasBloqueo.h"
#include "model/NoCombinable.h"

// What the rule editor edits: two circles, the kind of rejection and whether the company keeps
// the rule ("ForeverNonCombinable").
struct TRuleEditorValues
{
    static constexpr double kUnset = 12345678.0;
    double longitude1 = kUnset;
    double latitude1 = kUnset;
    double radius1Km = kUnset;
    double longitude2 = kUnset;
    double latitude2 = kUnset;
    double radius2Km = kUnset;
    int rejectionType = 0; // 0 "ForbiddenCombination", 1 "PreferentForbiddenCombination"
    int forever = 0;
    bool operator==(const TRuleEditorValues&) const = default;
};

// The editor of one non-combinable rule. Owned by the rules window it changes an existing rule
// live (a centre may be picked on the map) and ends by its EditorMessage; modal, it proposes a
// new rule and gives the values back on OK.
class CBlockingZoneEditor : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 655;
    static constexpr int kLongitude1Id = 2038;
    static constexpr int kLatitude1Id = 2031;
    static constexpr int kRadius1Id = 2028;
    static constexpr int kChange1Id = 2196;
    static constexpr int kLongitude2Id = 2041;
    static constexpr int kLatitude2Id = 2040;
    static constexpr int kRadius2Id = 2042;
    static constexpr int kChange2Id = 2020;
    static constexpr int kForbiddenId = 2141;
    static constexpr int kPreferentId = 2142;
    static constexpr int kForeverId = 1906;
    static constexpr int kIdentifierId = 2039;
    // The editor's end, to its owner: parameter 0 apply the values, 1 nothing to apply.
    static constexpr int kEditorEndMessage = 1025;
    static constexpr int kApplyValues = 0;
    static constexpr int kNothingToApply = 1;

    explicit CBlockingZoneEditor(QWidget* parent = nullptr);

    // Owned mode: the rule the editor changes and restores on Cancel; its values are taken.
    void EditRule(TNoCombinableRule& rule);
    bool IsOwned() const { return m_rule != nullptr; }

    TRuleEditorValues m_values;
    int m_ruleId = -1;
    int m_permanent = 0;

    // A map click while the editor shows (null: none); picks the centre a "Cambiar" asked for.
    void OnMapPoint(const CDoublePoint* point);
    bool IsPicking() const { return m_pickFirst || m_pickSecond; }

    void OnOK() override;
    void OnCancel() override;

  Q_SIGNALS:
    void EditorMessage(int message, int parameter);
    // The rule took new values: the map shows it again.
    void RuleChanged();

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    bool OnCommand(int id) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowValues();
    void ReadEdits();
    void SetEdit(int id, const std::string& text);
    double EditValue(int id) const;
    void EnableChangeButtons(bool enable);
    void TakeValuesIntoRule();
    void End(int parameter);

    TNoCombinableRule* m_rule = nullptr;
    TNoCombinableRule m_backup;
    TRuleEditorValues m_atShow;
    bool m_pickFirst = false;
    bool m_pickSecond = false;
    bool m_ended = false;
};

// The document's rule editor: the editor run modally over the frame.
class CBlockingZoneDialog : public CDlgZonasBloqueo
{
  public:
    explicit CBlockingZoneDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    bool DoModal(TBlockingZoneRule& rule) override;

  private:
    QWidget* m_parent;
};

void RegisterBlockingZoneEditorForm();
