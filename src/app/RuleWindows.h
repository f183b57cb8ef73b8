#pragma once

#include "dialogs/BlockingZoneEditor.h"
#include "dialogs/DlgNoCombinable.h"
#include "dialogs/DlgZonaCondicionante.h"
#include "dialogs/RejectionsGridWindow.h"
#include "document/DocumentRunViews.h"

#include <memory>

class CTrevantorDoc;
class QWidget;

// The windows of rejections and rules the main frame holds for the document: the rejections
// grid the document toggles and docks, the non-combinable rules window with its rule editor
// and the conditioning zones window, both made hidden with the frame.
class CRuleWindows
{
  public:
    CRuleWindows(QWidget* frame, CTrevantorDoc& document);
    ~CRuleWindows();
    CRuleWindows(const CRuleWindows&) = delete;
    CRuleWindows& operator=(const CRuleWindows&) = delete;

    // Makes the tool windows, hidden.
    void Create();

    CRejectionsGridDialog& RejectionsGrid() { return m_rejectionsGrid; }
    CBlockingZoneDialog& BlockingZoneEditor() { return m_blockingZoneEditor; }
    CDlgNoCombinable* RulesWindow() const { return m_rulesWindow.get(); }
    void RefillRules();
    CDlgZonaCondicionante* ZonesWindow() const { return m_zonesWindow.get(); }
    void RefillZones();

    // The grid calls of the document for the rejections grid; the entity grids answer elsewhere.
    bool IsGridShown(TGridKind grid) const;
    void HideGrid(TGridKind grid);
    void FillGrid(TGridKind grid);

  private:
    QWidget* m_frame;
    CTrevantorDoc& m_document;
    CRejectionsGridDialog m_rejectionsGrid;
    CBlockingZoneDialog m_blockingZoneEditor;
    std::unique_ptr<CDlgNoCombinable> m_rulesWindow;
    std::unique_ptr<CDlgZonaCondicionante> m_zonesWindow;
};
