#pragma once

#include <string>
#include <vector>

// The info panel's context menus as data, for those that show them elsewhere: the web service
// answers with the entries of the trucks and trips menus as the panel would show them. The plan
// views supply the panel; tests install a fake.

struct TMenuItem
{
    int id = 0; // 0 for a submenu or a separator
    std::string key;
    std::string text; // the key until translated
    bool enabled = true;
    bool separator = false;
    std::vector<TMenuItem> items;
};

struct TMenu
{
    std::vector<TMenuItem> items;

    // The item with the id (submenus searched too); null when absent, e.g. filtered out.
    TMenuItem* Find(int id) { return Find(items, id); }
    const TMenuItem* Find(int id) const
    {
        return Find(const_cast<std::vector<TMenuItem>&>(items), id);
    }

  private:
    static TMenuItem* Find(std::vector<TMenuItem>& items, int id)
    {
        for (TMenuItem& item : items) {
            if (item.id == id && !item.separator)
                return &item;
            if (TMenuItem* found = Find(item.items, id))
                return found;
        }
        return nullptr;
    }
};

class PlanMenus
{
  public:
    virtual ~PlanMenus() = default;

    // The trucks menu filtered, translated and arranged for the pair.
    virtual TMenu LoadTrucksPopupMenu(int pair) = 0;

    // The orders menu translated and filtered as the panel's right click prepares it, before it
    // is arranged for a row.
    virtual TMenu LoadOrdersPopupMenu() = 0;

    // Arranges a loaded orders or trips menu for the clicked row: a warehouse row of the trip at
    // `trip` (-1: none), or the order; the pair is the one the list shows.
    virtual void ArrangeOrdersPopupMenu(TMenu& menu, bool warehouseRow, int order, int trip,
                                        int pair) = 0;
};
