#pragma once

#include "KLV/Utils.h"
#include "KLV/Variant.h"
#include "controls/GeneralDlg.h"

#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CListModel;
class CPopup;
class CPopUpEdit;
class CPopUpListBox;
class QDataStream;

// Edit kind of a cell: 0 not editable, 1 a Yes/No list, any other value an edit box.
using TEditType = int;

// What a row stores beyond its texts; made on demand by the operations that store something.
struct TListRowData
{
    // 0xFF000000: the list's text colour. A record made without colours starts black.
    ColorRef textColor = 0;
    // 0xFFFFFFFF (-1): no background of the row's own.
    ColorRef bkColor = 0xFFFFFFFF;
    // The index of the object the row shows; -1 when not set.
    int rowData = -1;
    // Sort keys by column; missing ones are empty.
    std::vector<trv::Variant> values;
    // Edit kinds by column; missing ones are 0.
    std::vector<TEditType> editKinds;
};

// A range of rows sorted apart from the others, first to last.
struct TPosiciones_Ordenar
{
    int first = 0;
    int last = 0;
};

// A column as SetColumn and SetColumns take it; the caption is a dictionary key.
struct TListColumn
{
    int width = 0;
    unsigned mask = 0;
    // 0 left, 1 right, 2 centred.
    int format = 0;
    std::string caption;
};
// A column's mask showing its format and text, its alignments (TListColumn::format), and a row's
// background left to the list's own (AddRowFromArray).
inline constexpr unsigned kColumnFormatAndText = 0x1 | 0x4;
inline constexpr int kColumnAlignLeft = 0;
inline constexpr int kColumnAlignRight = 1;
inline constexpr ColorRef kNoRowBackground = 0xFFFFFFFF;

// The records of a list's rows. The rows own them; FreeAll drops every one.
class CListItemDataPool
{
  public:
    explicit CListItemDataPool(CListModel& model) : m_model(model) {}
    void FreeAll();

  private:
    CListModel& m_model;
};

// The header of the list: captions drawn by the list's rules and the sort arrow of the sorted
// column; a tooltip per column.
class CArrowHeaderCtrl : public QHeaderView
{
    Q_OBJECT

  public:
    explicit CArrowHeaderCtrl(QWidget* parent = nullptr);

    // Direction 1 up, -1 down, 0 no arrow.
    void SetSortArrow(int column, int direction);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }

    void SetColumnTip(int column, const std::string& text);
    std::string GetColumnTip(int column) const;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;

  private:
    int m_sortColumn = -1;
    bool m_ascending = true;
    std::vector<std::string> m_tips;
};

// The report list of nearly every window: coloured rows, sorting by header clicks, collapsible
// groups, tooltips for clipped cells and row notes, in-place editing with a popup editor. Row
// indices of the operations are flat, groups or not. A view over its own model: rows are data,
// never widgets.
class CGeneralListCtrl : public QTreeView, public IListControl
{
    Q_OBJECT

  public:
    // The right-click menu of the header and the column chooser it opens.
    static constexpr unsigned kHeaderMenuId = 808;
    static constexpr unsigned kSelectColumnsCommand = 33338;
    // Notification codes of the Notify signal.
    static constexpr int kDoubleClickCode = -3;
    static constexpr int kEndEditCode = -100;
    // Ids of the popup editors.
    static constexpr int kPopupListBoxId = 666;
    static constexpr int kPopupEditId = 667;
    // Longest group header, in characters.
    static constexpr int kMaxGroupHeader = 511;

    explicit CGeneralListCtrl(QWidget* parent = nullptr);
    ~CGeneralListCtrl() override;

    // ---- Row data and the end of an in-place edit -------------------------------------------
    virtual void SetRowData(int row, int value);
    virtual int GetRowData(int row) const;
    // Writes the popup editor's result into the edited cell; the popup's accepted end calls it.
    virtual int EndInPlaceEdit();

    // ---- Columns ----------------------------------------------------------------------------
    int GetColumnCount() const;
    int AddColumn(bool translate, int width, unsigned mask, int format, const std::string& caption);
    // Drops every column; the rows keep their first cell only.
    void DeleteAllColumns();
    void SetColumn(int column, const TListColumn& descriptor);
    // The first descriptors redefine the existing columns, the others are appended.
    void SetColumns(const std::vector<TListColumn>& descriptors);
    int GetColumnFormat(int column) const;
    std::string GetColumnCaption(int column) const;
    // Scales the widths to fill the window less 4 pixels (22 with a vertical scroll bar); the
    // pixels left over before scaling.
    int FitColumnsToWidth();
    void AutoSizeFirstColumn();
    void EnsureColumnVisible(int column);
    // Column widths: a 32-bit count, then per column eight little-endian 32-bit fields (mask 2,
    // format, width, five zeros). Reading applies only a record of the present column count.
    void Serialize(QDataStream& archive, bool storing);

    // ---- Rows ---------------------------------------------------------------------------------
    int GetItemCount() const override;
    std::string GetItemText(int row, int column) const override;
    bool SetItemText(int row, int column, const std::string& text);
    int AddRow(const std::vector<std::string>& texts);
    int AddColoredRow(ColorRef textColor, ColorRef bkColor, const std::vector<std::string>& texts);
    // The row, or -1 when there are more texts than columns; missing texts become " ".
    int AddRowFromArray(const std::vector<std::string>& texts, ColorRef textColor, ColorRef bkColor,
                        int image = 0, bool overwrite = false);
    // Refilling: each fill overwrites the row at the cursor (appends past the end) and advances.
    void ResetFillCursor() { m_fillCursor = 0; }
    int GetFillCursor() const { return m_fillCursor; }
    int FillColoredRow(ColorRef textColor, ColorRef bkColor, const std::vector<std::string>& texts);
    int FillRowFromArray(const std::vector<std::string>& texts, ColorRef textColor,
                         ColorRef bkColor, int image = 0);
    void DeleteRowsFrom();
    // A record is made only when a colour is not -1; rowData, when given, goes to SetRowData.
    int InsertRow(const std::string& text, int row, int image = 0, ColorRef textColor = 0xFFFFFFFF,
                  ColorRef bkColor = 0xFFFFFFFF, std::optional<int> rowData = std::nullopt);
    // Sets a cell's text (and, in column 0, its image); a colour other than -1 in column 0 gives
    // the row a new record with both colours.
    bool SetRowItem(int row, int column, const std::string& text, int image = 0,
                    ColorRef textColor = 0xFFFFFFFF, ColorRef bkColor = 0xFFFFFFFF,
                    std::optional<int> rowData = std::nullopt);
    bool DeleteRow(int row);
    void DeleteAllRows();
    void SetRowColor(int row, ColorRef color);
    ColorRef GetRowColor(int row) const;
    ColorRef GetRowBkColor(int row) const;
    void SetRowValue(int row, int column, const trv::Variant& value);
    trv::Variant GetRowValue(int row, int column) const;
    void SetCellData(int row, int column, TEditType kind);
    TEditType GetCellData(int row, int column) const;
    void SetRowTip(int row, const std::string& text);
    void ClearRowTips();
    int GetRowImage(int row) const;
    // First row at or after `firstRow` whose cell equals the text; -1.
    int FindRow(const std::string& text, int column, int firstRow = 0) const;
    CListItemDataPool& GetPool() { return m_pool; }

    // ---- Images -------------------------------------------------------------------------------
    // Row images (index 0 draws none) and the state images (1-based in a row's state).
    void SetImageList(std::vector<QPixmap> images);
    void SetStateImageList(std::vector<QPixmap> images);
    const std::vector<QPixmap>& GetStateImageList() const { return m_stateImages; }
    int GetItemStateImage(int row) const;
    void SetItemStateImage(int row, int image);

    // ---- Selection and scrolling --------------------------------------------------------------
    // A row outside the list clears the selection and gives 0.
    int SelectRow(int row);
    int SelectOnlyRow(int row);
    void SelectAllRows();
    int GetFirstSelectedRow() const;
    bool IsRowSelected(int row) const;
    void DeselectFirstSelectedRow() override;
    void ScrollRowTo(int row, int position);
    void SelectAndShowRow(int row) override { SelectAndShowRow(row, -1); }
    void SelectAndShowRow(int row, int position);
    // The row under a point of the viewport, -1 on none (or on a group header).
    int HitTestRow(const QPoint& point) const;
    int HitTestColumn(const QPoint& point) const;
    // The rectangle of a cell in viewport coordinates.
    QRect GetCellRect(int row, int column) const;
    int GetEditRow() const { return m_editRow; }
    int GetEditColumn() const { return m_editColumn; }

    // ---- Sorting ------------------------------------------------------------------------------
    void EnableSorting(bool on) { m_sortingOn = on; }
    bool IsSortingOn() const { return m_sortingOn; }
    // Sort by the typed values (SetRowValue) instead of the texts.
    void SetTypedSort(bool on) { m_typedSort = on; }
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }
    CArrowHeaderCtrl* GetArrowHeader() const { return m_header; }
    // Direction 1 ascending, -1 descending, 0 insertion order.
    void SetSortState(int column, int direction);
    TPosiciones_Ordenar& NewGroupRange();
    // A refill that writes rows in place records its ranges again.
    void ClearGroupRanges() { m_sortRanges.clear(); }
    void Resort();
    // Quicksorts of the rows first to last (first < 0: 0; last -1 or past the end: the last
    // row); `trackedRow` follows its row.
    void SortTextRange(int column, int direction, int first, int last, int& trackedRow);
    void SortTypedRange(int column, int direction, int first, int last, int& trackedRow);
    void SortByFirstColumn();
    void SortByTwoColumns(int firstColumn, int secondColumn);
    void SwapRows(int rowA, int rowB, int& trackedRow);

    // ---- Groups -------------------------------------------------------------------------------
    // Groups are shown only with the group view on; the operations do nothing with it off.
    void EnableGroupView(bool on);
    bool CanUseGroups() const { return m_groupView; }
    void AddGroup(int id, const std::string& name);
    bool RenameGroup(int id, const std::string& name);
    bool HasGroup(int id) const;
    void SetRowGroup(int row, int id);
    // The groups of rows first, first+1, ... in one regrouping, for a refill of many rows.
    void SetRowGroups(int firstRow, const std::vector<int>& ids);

    // ---- Tooltips -----------------------------------------------------------------------------
    // Up to 80 characters of the text, or of the column's caption when the text is empty.
    void AddHeaderTooltip(int column, const std::string& text = {});
    void UpdateHeaderTooltips();
    // What the tooltip of a cell says: its full text when it is clipped, then the row's note;
    // empty when neither.
    std::string GetCellTooltip(int row, int column) const;

    // ---- In-place editing ---------------------------------------------------------------------
    void FillYesNoList();
    void FitPopupList();
    CPopUpEdit* GetPopupEdit() const { return m_popupEdit; }
    CPopUpListBox* GetPopupListBox() const { return m_popupList; }
    // The popup of the edit in progress, or null.
    CPopup* GetOpenPopup() const;

    // Drawing of one cell of a row by the list's colours; the delegate calls it.
    void DrawItem(QPainter& painter, const QRect& rect, int row, int column, bool selected) const;
    void DrawGroupHeader(QPainter& painter, const QRect& rect, int group) const;

  Q_SIGNALS:
    // A double click (code -3: row, column, cell text) or the end of an in-place edit (code
    // -100: item, 0, text); the list's parent listens.
    void Notify(int code, int row, int column, const QString& text);

  protected:
    // Opens the popup editor of the cell when its edit kind asks for one, then notifies -3.
    virtual void OnDblClick(int row, int column);
    virtual void OnColumnClick(int column);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void ShowHeaderMenu(const QPoint& globalPosition);
    // A word a derived list keeps with each row; it follows the row when rows are sorted.
    std::uint16_t& RowFlags(int row);
    std::uint16_t RowFlags(int row) const;

  private:
    struct TRowColors
    {
        QColor background;
        QColor text;
    };
    TRowColors RowColors(int row, bool selected) const;
    int WriteRowFromArray(int row, bool append, const std::vector<std::string>& texts,
                          ColorRef textColor, ColorRef bkColor, int image);
    bool ValidRow(int row) const { return row >= 0 && row < GetItemCount(); }
    TListRowData& Record(int row);
    const TListRowData* FindRecord(int row) const;
    void RowChanged(int row);
    void AllRowsChanged();
    void SetSortArrowFromState();
    // Makes a change of the groups or of grouped rows and shows the groups again.
    void Regroup(const std::function<void()>& change, bool markSelection = true);
    // The selection kept in the rows while they move, and given back to the view.
    void MarkSelection();
    void SelectMarkedRows();
    void RestoreSelection(int trackedRow);
    void EnsureEditors();
    template <typename Key, typename Compare>
    void QuickSort(int first, int last, int& trackedRow, Key key, Compare before);

    // A child of the list, so that it outlives the view's own teardown.
    CListModel* m_model;
    CListItemDataPool m_pool;
    CArrowHeaderCtrl* m_header = nullptr;
    std::vector<TPosiciones_Ordenar> m_sortRanges;
    std::vector<QPixmap> m_images;
    std::vector<QPixmap> m_stateImages;
    int m_editRow = -1;
    int m_editColumn = -1;
    bool m_listEditing = false;
    CPopUpListBox* m_popupList = nullptr;
    CPopUpEdit* m_popupEdit = nullptr;
    QPointer<CPopup> m_popup;
    int m_fillCursor = 0;
    bool m_sortingOn = false;
    int m_sortColumn = -1;
    int m_sortDirection = 0;
    bool m_typedSort = false;
    bool m_groupView = false;
};
