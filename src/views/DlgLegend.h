#pragma once

#include "controls/GeneralDlg.h"
#include "params/StateColors.h"

#include <array>
#include <string>
#include <vector>

class CColorBtn;
class CGeneralListCtrl;
class DocumentRunViews;

// What the legend changes: the document's user colours and the info panel that shows them.
class LegendHost
{
  public:
    virtual ~LegendHost() = default;
    virtual TStateColors& UserColors() = 0;
    // The info panel fills its lists again with the colours.
    virtual void RefillInfoPanel(const char* caller) = 0;
};

// The host of the program: the colours it is given and the document's windows' info panel.
class CDocumentLegendHost : public LegendHost
{
  public:
    CDocumentLegendHost(TStateColors& colors, DocumentRunViews* views)
        : m_colors(colors), m_views(views)
    {
    }
    TStateColors& UserColors() override { return m_colors; }
    void RefillInfoPanel(const char* caller) override;

  private:
    TStateColors& m_colors;
    DocumentRunViews* m_views;
};

// One legend row: its text key (the explanation's key adds "Explanation") and its colour slot.
struct TLegendEntry
{
    const char* textKey;
    int slot;
};

// The rows the legend shows, in order: 21 fixed ones, then "Cleaning" only with trip
// incompatibilities loaded, then "Overload" and "Underload".
std::vector<TLegendEntry> LegendEntries(bool tripIncompatibilities);

// Explains the colours with which the info panel marks lorries, trips and orders, and lets the
// planner change them. Modeless; the edits are a working copy until applied.
class CDlgLegend : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 169;
    static constexpr int kListId = 1805;
    static constexpr int kExplanationId = 1829;
    static constexpr int kNameId = 1844;
    static constexpr int kColorButtonId = 1182;
    static constexpr int kChangeId = 1389;
    static constexpr int kDefaultsId = 1421;
    static constexpr int kApplyId = 1180;

    explicit CDlgLegend(LegendHost& host, QWidget* parent = nullptr);

    CGeneralListCtrl* List() const;
    CColorBtn* ColorButton() const;
    const TStateColors& WorkingColors() const { return m_working; }
    bool IsModified() const { return m_modified != 0; }
    // The row of an optional entry ("Cleaning", "Overload", "Underload"), -1 when not shown.
    int OptionalRow(int index) const { return m_optionalRows[static_cast<std::size_t>(index)]; }

    bool OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;

  private:
    void FillList();
    void OnSelectionChanged();
    void ChangeSelection();
    void Apply();
    int SelectedRow() const;

    LegendHost& m_host;
    TStateColors m_working;
    int m_modified = 0;
    std::vector<TLegendEntry> m_entries;
    std::vector<std::string> m_explanations;
    std::array<int, 3> m_optionalRows{-1, -1, -1};
};

void BuildLegendForm(QDialog& dialog);
