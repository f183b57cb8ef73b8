#pragma once

#include "controls/GeneralListCtrl.h"

#include <QFont>

#include <cstdint>
#include <string>
#include <vector>

// A list whose rows may carry a check box, drawn as a state image. Each row keeps a flag word
// (has a check box, checked, may change) that follows it through sorting and insertion. A toggle
// tells the parent at once by a queued CheckChanged signal.
class CChkGeneralListCtrl : public CGeneralListCtrl
{
    Q_OBJECT

  public:
    // The parent's check-changed message.
    static constexpr int kCheckChangedMessage = 33349;
    // Flag bits of a row.
    static constexpr std::uint16_t kHasCheckBox = 1;
    static constexpr std::uint16_t kChecked = 2;
    static constexpr std::uint16_t kMayChange = 4;

    explicit CChkGeneralListCtrl(QWidget* parent = nullptr);

    // Column 0 inserts a row at `row` with its flags and state image; another column only sets
    // the cell's text. The row, or -1 for a cell outside the rows.
    int AddCheckRow(int row, int column, const std::string& text, bool withCheckBox, bool checked,
                    bool disabled, int rowData);
    // Changes a row the user may change and posts CheckChanged; std::out_of_range for a row
    // outside the list.
    virtual void ToggleCheck(int row);
    // A second click on the same row within the check column.
    virtual void OnCheckColumnClick(int row, int column)
    {
        Q_UNUSED(row);
        Q_UNUSED(column);
    }

    // The owner's check images; their count decides the image of a checked, locked row.
    void SetStateImages(std::vector<QPixmap> images);
    int GetStateImageCount() const { return m_stateImageCount; }
    std::uint16_t GetRowFlags(int row) const;
    bool IsChecked(int row) const { return (GetRowFlags(row) & kChecked) != 0; }
    int GetLastToggledRow() const { return m_lastToggledRow; }
    void SetCheckColumn(int column) { m_checkColumn = column; }
    void SetDisabledRowData(int value) { m_disabledRowData = value; }

  Q_SIGNALS:
    // Queued: the row and 1 when it became checked, 0 when unchecked.
    void CheckChanged(int row, int checked);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    QFont m_font;

  private:
    int StateImageOf(std::uint16_t flags) const;
    void PostCheckChanged(int row, int checked);

    int m_lastToggledRow = -1;
    int m_lastClickedRow = -1;
    int m_checkColumn = 0;
    int m_disabledRowData = 255;
    int m_stateImageCount = 3;
};
