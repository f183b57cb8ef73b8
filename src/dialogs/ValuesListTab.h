#pragma once

#include "controls/Tab.h"

#include <cstdint>
#include <vector>

class CCondicionantesListCtrl;
class QDialog;

// The controls of the value pages' forms.
struct TValuesListIds
{
    static constexpr int kFindNextId = 12;
    static constexpr int kFindFirstId = 1328;
    static constexpr int kSearchEditId = 1881;
    static constexpr int kGroupId = 2174;
};

// A page's form: its list, its heading and whether it holds the search edit and its buttons.
struct TValuesListForm
{
    int listId = 0;
    const char* heading = "";
    bool search = false;
};

// A page of named values edited in place in a requirements list: an entity's requirement
// values, additional information or catalogue variables. One implementation for the order and
// resource editors' pages (Base is their page base); the pages define only which values the
// list shows and stores. A double click marks the page modified and its row as changed; the
// search edit finds rows by text, Enter pressing whichever of its buttons is the default.
template <class Base> class TValuesListTab : public Base, public TValuesListIds
{
  public:
    void Load(void* record) override;
    bool Save(void* record) override;

    CCondicionantesListCtrl* List() const;
    // Rows double-clicked since the last load: bit i of word i / 32.
    const std::vector<uint32_t>& ChangedRows() const { return m_changedRows; }

  protected:
    TValuesListTab(unsigned templateId, int listId, bool serveSearch);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The columns for the page's definitions.
    virtual void InitList(CCondicionantesListCtrl& list) = 0;
    // The record's values into the list / the list's values into the record.
    virtual void Show(CCondicionantesListCtrl& list, void* record) = 0;
    virtual void Store(const CCondicionantesListCtrl& list, void* record) = 0;

  private:
    void FindNext();
    // Makes the button the page's default (0: neither search button, Enter is the editor's OK).
    void SetDefaultButton(int id);
    void MarkRow(int row);

    int m_listId;
    bool m_serveSearch;
    std::vector<uint32_t> m_changedRows;
};

void BuildValuesListForm(QDialog& dialog, const TValuesListForm& form);
// The forms of both editors' value pages.
void RegisterValuesListForms();
