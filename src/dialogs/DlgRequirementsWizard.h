#pragma once

#include "controls/GeneralDlg.h"
#include "model/Condicionantes.h"
#include "model/RequirementChanges.h"

#include <string>
#include <vector>

class CCondicionantesListCtrl;
class QPlainTextEdit;

// The requirements wizard: adds, renames, retypes and deletes the requirement definitions and
// edits the values each one accepts. It works on a copy, so nothing the program or the plan
// uses changes until OK has checked and stored the definitions; the document then moves every
// entity's values to the positions the wizard answers. Cancel writes nothing.
class CDlgRequirementsWizard : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 305;
    static constexpr int kListId = 1234;
    static constexpr int kValuesId = 211;
    static constexpr int kDeleteId = 1236;
    // The longest value list the editor takes.
    static constexpr int kMaxValueText = 255;

    // Read-only shows the definitions only: no OK, no delete, Cancel captioned "Close".
    explicit CDlgRequirementsWizard(bool editable = true, QWidget* parent = nullptr);

    // After OK: for every definition at opening, its new position or -1 when it was deleted.
    std::vector<int> NewPositions() const { return m_changes.NewPositions(); }
    const CRequirementChanges& Changes() const { return m_changes; }
    // The copy being edited.
    const CListaCondicionantes& Edited() const { return m_edited; }

    CCondicionantesListCtrl* List() const;
    QPlainTextEdit* ValueEditor() const;

    // Button 1236: deletes the selected definition from the copy.
    void OnDelete();
    // A click in the list or the end of an in-place edit: shows the selected definition's values.
    void OnSelectDefinition();
    // The editor lost the focus: its lines become the shown definition's values. False when an
    // empty list was refused.
    bool StoreValueList();
    // Stores the values being typed, checks the copy and saves it; stays open on any refusal.
    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RecordPendingChanges();
    void FillList();
    void ShowValues(int index);
    // Keeps the editor within kMaxValueText: longer input is refused, not cut.
    void LimitValueText();
    bool SaveEdited() const;

    bool m_editable;
    CListaCondicionantes m_edited;
    CRequirementChanges m_changes;
    // The definition whose values the editor shows, or -1, and the text it was filled with.
    int m_shownDefinition = -1;
    std::string m_shownText;
    QString m_acceptedText;
};

// Registers template 305.
void RegisterRequirementsWizardForm();
