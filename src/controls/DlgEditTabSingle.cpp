/*
 * Edits one record on tab pages that a derived class supplies through CreateTabs. OnInitDialog
 * joins the tab control to its frame, has the pages created and opens the first. OK gathers the
 * change flags, has every CTab page check its data and only then lets them save, and closes
 * through the base once all have agreed. A refusal at either stage brings the refusing page to the
 * front and leaves the dialog open.
 */
#include "controls/DlgEditTabSingle.h"

#include "controls/FormPlacement.h"
#include "controls/GeneralTabCtrl.h"
#include "controls/Tab.h"
#include "controls/TranslateWidgets.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>

#include <utility>
#include <vector>

CDlgEditTabSingle::CDlgEditTabSingle(std::string captionKey, QWidget* parent)
    : CGeneralPageContainerDlg(parent, kTemplateId), m_captionKey(std::move(captionKey))
{
}

void CDlgEditTabSingle::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    // OnInitDialog needs both pointers right after its base call; while either is null it creates
    // no pages.
    m_frame = GetDlgItem(kFrameId);
    m_tabs = qobject_cast<CGeneralTabCtrl*>(GetDlgItem(kTabId));
}

bool CDlgEditTabSingle::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (m_tabs == nullptr || m_frame == nullptr)
        return true;
    m_tabs->SetFrame(m_frame);
    CreateTabs();
    if (m_tabs->GetTabCount() > 0) {
        // Selecting a tab can move the focus, so a widget that already had it gets it back.
        QWidget* focus = QApplication::focusWidget();
        m_tabs->SelectTab(0);
        if (focus != nullptr)
            focus->setFocus();
        else if (CGeneralDlg* page = m_tabs->GetPage(0))
            page->setFocus();
    }
    SetTitleText(m_captionKey);
    TranslateDialog(this);
    return true;
}

void CDlgEditTabSingle::OnOK()
{
    // OK can be pressed again after a refusal, so each press gathers the flags afresh.
    m_anyPageModified = 0;
    m_anyRelevantChange = 0;
    // The tab index is kept because pages of another type are skipped: with CTab pages at 0 and 2,
    // the second entry must still select tab 2.
    std::vector<std::pair<int, CTab*>> pages; // tab index and page
    for (int index = 0; m_tabs != nullptr && index < m_tabs->GetTabCount(); ++index)
        if (auto* page = qobject_cast<CTab*>(m_tabs->GetPage(index))) {
            m_anyPageModified |= page->IsModified() ? 1 : 0;
            m_anyRelevantChange |= page->HasRelevantChange() ? 1 : 0;
            pages.emplace_back(index, page);
        }
    auto refuse = [this](int index) {
        if (index != m_tabs->GetCurrentTab())
            m_tabs->SelectTab(index);
    };
    // Every page checks its data before the first one writes.
    for (const auto& [index, page] : pages)
        if (!page->Check()) {
            refuse(index);
            return;
        }
    for (const auto& [index, page] : pages)
        if (!page->Save(nullptr)) {
            refuse(index);
            return;
        }
    CGeneralDlg::OnOK();
}

void BuildEditTabSingleForm(QDialog& dialog)
{
    dialog.resize(520, 400);
    Placed(dialog, CDlgEditTabSingle::kTabId, QRect(8, 8, 504, 28), new CGeneralTabCtrl);
    Placed(dialog, CDlgEditTabSingle::kFrameId, QRect(8, 36, 504, 318), new QFrame);
    Placed(dialog, IDOK, QRect(352, 366, 75, 25), new QPushButton("ButtonOK"))->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(437, 366, 75, 25), new QPushButton("ButtonCancel"));
}
