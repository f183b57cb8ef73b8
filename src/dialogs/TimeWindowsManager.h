#pragma once

#include <string>
#include <vector>

class CGeneralListCtrl;
class CTimeTable;
class QWidget;

// The opening times of a page: its time table in a two-column list, and adding, editing and
// deleting windows through the time-window editor. Not a window: the page owns it, sets the
// table it shows and binds it to its list. Each command takes the wording: true for delivery
// (customers and locations), false for warehouses. Before Init every command does nothing.
class CTimeWindowsManager
{
  public:
    // The table shown (the page's own copy, not owned); set before Fill.
    CTimeTable* m_timeTable = nullptr;

    // Binds the list (columns "DeliveryTimeFrom" and "DeliveryTimeTo"), the minutes' format of
    // its rows and the parent of the editor.
    void Init(CGeneralListCtrl* list, const std::string& timeFormat, QWidget* parent);
    bool IsInitialised() const { return m_initialised; }

    // One row per window, in table order.
    void Fill();
    // 1 when a window was added.
    int AddWindow(bool deliveryWording);
    // True when the selected window was changed.
    bool EditWindow(bool deliveryWording);
    // 1 when windows were deleted, after the question.
    int DeleteWindows(bool deliveryWording);

  private:
    std::vector<int> SelectedRows() const;
    bool Ready() const { return m_initialised && m_timeTable != nullptr && m_list != nullptr; }

    QWidget* m_parent = nullptr;
    CGeneralListCtrl* m_list = nullptr;
    std::string m_timeFormat;
    bool m_initialised = false;
};
