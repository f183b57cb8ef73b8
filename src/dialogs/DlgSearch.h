#pragma once

#include "controls/GeneralDlg.h"
#include "document/PlanSearch.h"

#include <string>

class InfoPanelSearch;
class QListWidget;

// The search window: finds an order (service) or a lorry-driver pair (resource) of the plan by
// a text and shows it in the info panel. Modeless; the shell makes it once and only shows and
// hides it after, so its mode, field, text and last hit last as long as the plan. It owns no
// setting and writes no file.
class CDlgSearch : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 345;
    static constexpr int kIconListId = 2166;
    static constexpr int kServiceId = 1323;
    static constexpr int kResourceId = 1325;
    static constexpr int kFieldIds[CPlanSearch::kFieldCount] = {1331, 1330, 1329, 1280};
    static constexpr int kFollowId = 1164;
    static constexpr int kTextId = 1327;
    static constexpr int kPreviousId = 1328;
    static constexpr int kNextId = 12;
    static constexpr int kCloseId = IDCANCEL;

    // `panel` is the info panel the hits go to; null shows nothing.
    explicit CDlgSearch(InfoPanelSearch* panel, QWidget* parent = nullptr);

    const CPlanSearch& Search() const { return m_search; }

    // Button 12, the default button: from after the last hit towards the end.
    void OnSearchNext();
    // Button 1328: from before the last hit towards the first element.
    void OnSearch();

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    bool OnCommand(int id) override;
    // Close: the panel stops following what was found; the window only hides.
    void OnCancel() override;

  private:
    void SetMode(CPlanSearch::TMode mode);
    void FillIconList();
    void ShowHit(int hit, bool forward);
    std::string EntityWord() const;
    QListWidget* IconList() const;

    InfoPanelSearch* m_panel;
    CPlanSearch m_search;
    // The exchanged control values; the search keeps the ones that steer it.
    int m_mode = -1;
    int m_field = -1;
    int m_follow = 0;
    std::string m_text;
};

// Registers template 345.
void RegisterSearchForm();
