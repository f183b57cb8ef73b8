#pragma once

#include "controls/GeneralDlg.h"

class CGeneralPageContainerDlg;
class QAbstractSpinBox;

// A page that edits part of one record. It knows whether the user changed anything on it and
// whether a change touches data a running optimisation reads. Derived pages override Load and
// Save and mark the controls that matter to the optimiser with SetRelevantControl.
class CTab : public CGeneralDlg
{
    Q_OBJECT

  public:
    // The id of the control whose click counts as a change on every page.
    static constexpr int kChangeButtonId = 1064;

    CTab();
    explicit CTab(unsigned templateId);

    // Fills the controls from the record (may be null) and clears both flags.
    virtual void Load(void* record);
    // Reads and checks the controls without writing any record: hosts check every page before
    // the first one writes, so a refusal leaves the record as it was. A refusing page shows its
    // own message.
    virtual bool Check();
    // Reads and checks the controls into the record (may be null). A refusing page shows its
    // own message and returns false, keeping its flags.
    virtual bool Save(void* record);
    // Pages that word their captions by the order kind (delivery or collection) override it.
    virtual void SetOrderKindCaptions(bool delivery) { Q_UNUSED(delivery); }

    // The container that hosts the page (two levels up), null when the host is of another kind.
    CGeneralPageContainerDlg* GetContainer() const;

    bool IsModified() const { return m_modified != 0; }
    bool HasRelevantChange() const { return m_relevantChange != 0; }
    void SetModified(bool modified) { m_modified = modified ? 1 : 0; }
    void ClearFlags() { m_modified = m_relevantChange = 0; }

  protected:
    bool OnInitDialog() override;
    // A change of this control also sets the relevant-change flag. Call after the base
    // initialisation; a control may be marked before or after.
    void SetRelevantControl(int controlId);
    // A change made by a command rather than typed, seen by the optimiser.
    void SetRelevantChange() { OnRelevantChange(); }

  private:
    // Sends every change of a child editor to the flags; `relevant` sets both flags.
    void WatchChanges(QWidget* control, bool relevant);
    template <class Changed> void WatchSpinBox(QAbstractSpinBox* spin, Changed changed);
    void OnChange() { m_modified = 1; }
    void OnRelevantChange() { m_modified = m_relevantChange = 1; }

    int m_modified = 0;
    int m_relevantChange = 0;
};
