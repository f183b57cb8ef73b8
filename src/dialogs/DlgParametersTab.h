#pragma once

#include "controls/GeneralPageContainerDlg.h"

#include <string>

class CDlgParametersTabProfiles;
class CDlgUserParameters;
class CDlgUserParametersExtended;
class CMultiDayParams;
class CTrevantorDoc;

// The planning parameters dialog: the weighting, routing, horizon and profile pages on the page
// container, and one OK that checks every page before anything is written, then writes each
// block once to the files the plan state calls for (the plan's own copy, the company's file).
class CdlgParametersTab : public CGeneralPageContainerDlg
{
    Q_OBJECT

  public:
    explicit CdlgParametersTab(CTrevantorDoc& document, QWidget* parent = nullptr);

    void Create2015Dialogs();
    void CreatePages() override { Create2015Dialogs(); }
    void OnOK() override;
    void OnCancel() override;

    // The plan's parameters copy; empty when the plan was not loaded from a plan file.
    const std::string& PlanParametersFile() const { return m_planParametersFile; }
    bool IsSaveLocalTicked() const;
    // The free parameter editor is offered: Config.ini's "ParametersExtended" or the allowed-keys
    // file's editor switch.
    static bool ExtendedPageEnabled();

  protected:
    bool OnInitDialog() override;

  private:
    void HideRecordControls();
    // With the free editor and a plan file's box clear, whether its rows (and the full set) also
    // go into the company's file; the answer ticks or clears the box.
    void AskSaveLocal();
    // Every page's values into the parameters and each file written once.
    void StoreAll();

    CTrevantorDoc& m_document;
    std::string m_planParametersFile;
    CDlgUserParameters* m_details = nullptr;
    CTab* m_routing = nullptr;
    CMultiDayParams* m_horizon = nullptr;
    CDlgParametersTabProfiles* m_profiles = nullptr;
    CDlgUserParametersExtended* m_extended = nullptr;
    // Pages hand their OK and Cancel back to the dialog: the first one decides.
    bool m_ending = false;
};
