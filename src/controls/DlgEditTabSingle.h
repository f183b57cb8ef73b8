#pragma once

#include "controls/GeneralPageContainerDlg.h"

#include <string>

class CGeneralTabCtrl;

// Edits one record on the tabs of a tab control, without navigation; OK only when every page
// accepts its data. Its owner reads the gathered flags to decide whether the plan needs an
// update.
class CDlgEditTabSingle : public CGeneralPageContainerDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 566;
    static constexpr int kTabId = 1261;
    static constexpr int kFrameId = 1809;

    explicit CDlgEditTabSingle(std::string captionKey, QWidget* parent = nullptr);

    bool AnyPageModifiedOnOK() const { return m_anyPageModified != 0; }
    bool AnyRelevantChangeOnOK() const { return m_anyRelevantChange != 0; }
    CGeneralTabCtrl* GetTabCtrl() const { return m_tabs; }

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    // Creates the pages and adds them to the tab control with translated captions.
    virtual void CreateTabs() = 0;

  private:
    int m_anyPageModified = 0;
    int m_anyRelevantChange = 0;
    CGeneralTabCtrl* m_tabs = nullptr;
    QWidget* m_frame = nullptr;
    std::string m_captionKey;
};

// Builds the form of the single-record tab editor.
void BuildEditTabSingleForm(QDialog& dialog);
