/*
 * Implements a list control on top of QTreeView whose callers address rows by flat number, whether
 * the rows are shown as a plain list or as a two-level tree of groups. The control edits the
 * model's vectors directly and then tells the view, through insert and remove notices, a reset or
 * RowsChanged. Group changes go through Regroup, which carries selection and collapsed groups
 * across the model reset. Sorting swaps whole rows, so marks set on them beforehand let the
 * selection be rebuilt afterwards. Painting asks the control for colours and texts by flat row,
 * and a double click may open a popup editor whose result is written back to the remembered cell.
 */
#include "controls/GeneralListCtrl.h"

#include "KLV/Translate.h"
#include "controls/ColumnWidthRecord.h"
#include "controls/DrawingUtils.h"
#include "controls/Popup.h"
#include "controls/TranslateWidgets.h"
#include "document/DocumentCommands.h"
#include "platform/Text.h"

#include <QAbstractItemModel>
#include <QDataStream>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// Stands for "no colour given": a row without a record reports it as background, and an insert
// with both colours at this value creates no record for them.
constexpr ColorRef kNoColor = 0xFFFFFFFF;
// Cuts header tips, and also the part of a cell's text that is measured to see whether it fits its
// column.
constexpr int kMaxCellTipCharacters = 80;
constexpr int kMaxTipCharacters = 511;

} // namespace

// ---- The model ------------------------------------------------------------------------------

// One row: its texts, its record, its note and what a derived list keeps with it. Sorting moves
// whole rows, so everything here follows its row.
struct TListRow
{
    // Holds one text per column slot and at least one. InsertRow, AddColumn and DeleteAllColumns
    // keep this size, and readers such as data() index it after checking against ColumnSlots
    // alone, so any new code that changes the columns must resize it too.
    std::vector<std::string> texts;
    // Created on the first write that needs it. Without one the getters answer with defaults: -1
    // as row data, the default text colour and no background.
    std::optional<TListRowData> record;
    std::string note;
    // Index into the list's images as it stands; DrawItem draws it when above 0, so 0 means no
    // picture.
    int image = 0;
    // Counts from 1: the value 1 draws the first state image, 0 draws none.
    int stateImage = 0;
    std::uint16_t flags = 0;
    // An id matched against TGroup::id, not a position in the group vector. A row whose id matches
    // no group is shown among the ungrouped ones.
    int group = -1;
    // Adding order, which direction 0 restores.
    std::uint64_t order = 0;
    // Set while sorting, so that the selection follows its rows.
    bool selected = false;
};

// The rows and columns of a list; with the group view on and groups present, the groups are
// the top-level items and their rows their children, ungrouped rows after them.
class CListModel : public QAbstractItemModel
{
  public:
    struct TGroup
    {
        int id = 0;
        std::string header;
        // Flat row numbers in ascending order. IndexOfRow searches them by bisection, so the order
        // must hold, and any change that shifts row numbers has to rebuild them.
        std::vector<int> members;
    };

    using QAbstractItemModel::QAbstractItemModel;

    std::vector<TListRow> rows;
    std::vector<TListColumn> columns;
    std::vector<TGroup> groups;
    // Flat rows that belong to no group, ascending like the members of a group. Empty while the
    // list is shown flat.
    std::vector<int> ungrouped;
    // Decides how every index of this model is read. Indexes made under one setting mean something
    // else under the other, so the list switches it in its own Regroup, which then resets the
    // model.
    bool grouped = false;
    // Goes up by one with each inserted row and is not set back when rows are deleted; sorting
    // uses just the relative size of the numbers.
    std::uint64_t nextOrder = 0;

    // At least 1, so that a row can keep its first text before any column exists. With no columns
    // and with one column the result is the same, which AddColumn relies on.
    int ColumnSlots() const { return std::max<int>(1, static_cast<int>(columns.size())); }

    // Membership of the groups from the rows, in row order.
    void Regroup()
    {
        ungrouped.clear();
        for (TGroup& group : groups)
            group.members.clear();
        if (!grouped)
            return;
        // Walking the rows upwards is what keeps the members of each group, and the ungrouped
        // rows, in ascending order.
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            const int group = FindGroup(rows[static_cast<std::size_t>(row)].group);
            if (group < 0)
                ungrouped.push_back(row);
            else
                groups[static_cast<std::size_t>(group)].members.push_back(row);
        }
    }
    int FindGroup(int id) const
    {
        for (std::size_t position = 0; position < groups.size(); ++position)
            if (groups[position].id == id)
                return static_cast<int>(position);
        return -1;
    }
    // Rebuilds the membership inside a model reset. The view drops its selection and its expanded
    // items on a reset, so the list's Regroup saves them before and puts them back after.
    void Restructure()
    {
        beginResetModel();
        Regroup();
        endResetModel();
    }

    // Flat row of an index; -1 for a group header.
    int RowOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return -1;
        if (!grouped)
            return index.row();
        // A child index carries its group's position plus one as internal id, and 0 marks a
        // top-level item. For example row 2 with id 2 is the third member of groups[1].
        if (index.internalId() != 0)
            return groups[index.internalId() - 1].members[static_cast<std::size_t>(index.row())];
        // Top-level items are the group headers first and the ungrouped rows after them. With 3
        // groups, top-level item 1 is a header and gives -1, while item 5 is ungrouped[2].
        const int groupCount = static_cast<int>(groups.size());
        if (index.row() < groupCount)
            return -1;
        return ungrouped[static_cast<std::size_t>(index.row() - groupCount)];
    }
    // Position of the group whose header this index is. Gives -1 for rows, for invalid indexes and
    // for the flat list, so callers use it to tell headers from rows.
    int GroupOf(const QModelIndex& index) const
    {
        if (!grouped || !index.isValid() || index.internalId() != 0 ||
            index.row() >= static_cast<int>(groups.size()))
            return -1;
        return index.row();
    }
    // The reverse of RowOf. It reads the membership lists, so in the group view they must already
    // match the rows: after rows have moved, Regroup has to run first.
    QModelIndex IndexOfRow(int row, int column) const
    {
        if (row < 0 || row >= static_cast<int>(rows.size()))
            return {};
        if (!grouped)
            return createIndex(row, column);
        const int group = FindGroup(rows[static_cast<std::size_t>(row)].group);
        const std::vector<int>& members =
            group < 0 ? ungrouped : groups[static_cast<std::size_t>(group)].members;
        // The search finds the row itself, because Regroup puts each row into exactly one of these
        // ascending lists.
        const auto found = std::lower_bound(members.begin(), members.end(), row);
        const int position = static_cast<int>(found - members.begin());
        if (group < 0)
            return createIndex(static_cast<int>(groups.size()) + position, column);
        return createIndex(position, column, static_cast<quintptr>(group + 1));
    }
    // Tells the view that rows first to last, both included, look different. It does not report
    // added or removed rows.
    void RowsChanged(int first, int last)
    {
        // An empty list arrives as 0 to -1 and ends here.
        if (first > last)
            return;
        if (!grouped) {
            Q_EMIT dataChanged(createIndex(first, 0), createIndex(last, ColumnSlots() - 1));
            return;
        }
        // Grouped rows of a range may lie in several groups.
        if (first == last)
            Q_EMIT dataChanged(IndexOfRow(first, 0), IndexOfRow(first, ColumnSlots() - 1));
        else
            Q_EMIT layoutChanged();
    }

    // The index keeps no pointer, just the parent's row plus one, which is enough for parent() to
    // rebuild the group's index.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (row < 0 || column < 0)
            return {};
        if (!grouped)
            return parent.isValid() ? QModelIndex() : createIndex(row, column);
        if (parent.isValid())
            return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!grouped || !child.isValid() || child.internalId() == 0)
            return {};
        // Undoes the encoding of index(): id 2 leads to top-level row 1. Column 0 is used because
        // the children of an item hang under its first column.
        return createIndex(static_cast<int>(child.internalId() - 1), 0);
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // In the flat list a valid parent has no rows, which keeps the view from seeing rows below
        // rows.
        if (!grouped)
            return parent.isValid() ? 0 : static_cast<int>(rows.size());
        if (!parent.isValid())
            return static_cast<int>(groups.size() + ungrouped.size());
        // Ungrouped rows and group members are not headers, so GroupOf gives -1 and they have no
        // children.
        const int group = GroupOf(parent);
        return group < 0 ? 0
                         : static_cast<int>(groups[static_cast<std::size_t>(group)].members.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return ColumnSlots(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Texts are the one thing served here. Colours, pictures and alignment reach the screen
        // through the list's own drawing methods instead.
        if (role != Qt::DisplayRole)
            return {};
        const int group = GroupOf(index);
        if (group >= 0)
            return index.column() == 0
                       ? QString::fromStdString(groups[static_cast<std::size_t>(group)].header)
                       : QVariant();
        const int row = RowOf(index);
        if (row < 0 || index.column() >= ColumnSlots())
            return {};
        return QString::fromStdString(
            rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(index.column())]);
    }
    // Bounded by the real columns and not by ColumnSlots, so the slot that exists before the first
    // column has no caption.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(columns.size()))
            return {};
        return QString::fromStdString(columns[static_cast<std::size_t>(section)].caption);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Group headers can be selected as well as rows. Code that walks the selection therefore
        // has to skip indexes for which RowOf gives -1.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // Notifications for the list, which changes the rows itself.
    using QAbstractItemModel::beginInsertColumns;
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::endInsertColumns;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
};

// Drops the record of each row, and with it colours, row data, typed values and edit kinds. The
// rows stay, with their texts, notes, pictures and groups, and are repainted because their colours
// fall back to the defaults.
void CListItemDataPool::FreeAll()
{
    for (TListRow& row : m_model.rows)
        row.record.reset();
    m_model.RowsChanged(0, static_cast<int>(m_model.rows.size()) - 1);
}

namespace {

// Draws whole rows by the list's colours, cell by cell.
class CListDelegate : public QStyledItemDelegate
{
  public:
    CListDelegate(CGeneralListCtrl& list, CListModel& model)
        : QStyledItemDelegate(&list), m_list(list), m_model(model)
    {
    }
    // During normal painting this serves the group view, as drawRow paints the rows of a flat list
    // without asking the delegate.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const int group = m_model.GroupOf(index);
        if (group >= 0) {
            m_list.DrawGroupHeader(*painter, option.rect, group);
            return;
        }
        const int row = m_model.RowOf(index);
        if (row >= 0)
            m_list.DrawItem(*painter, option.rect, row, index.column(),
                            option.state.testFlag(QStyle::State_Selected));
    }
    // The same height for any item, as the uniform row heights set on the list require. The width
    // is a fixed value and does not follow the texts.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(40, option.fontMetrics.height() + 3);
    }

  private:
    CGeneralListCtrl& m_list;
    CListModel& m_model;
};

Qt::Alignment AlignmentOfFormat(int format)
{
    // Just the two lowest bits count, so a format of 5 aligns right like 1. The value 3 falls to
    // the left alignment like 0.
    switch (format & 3) {
    case 1:
        return Qt::AlignRight;
    case 2:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

// ---- CArrowHeaderCtrl -----------------------------------------------------------------------

CArrowHeaderCtrl::CArrowHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setStretchLastSection(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    // Columns may be as narrow as their owners make them, down to hidden.
    setMinimumSectionSize(0);
}

void CArrowHeaderCtrl::SetSortArrow(int column, int direction)
{
    // Direction 0 means unsorted: -1 matches no section, so no arrow is drawn. Any direction other
    // than 1 or 0 counts as descending.
    m_sortColumn = direction == 0 ? -1 : column;
    m_ascending = direction == 1;
    viewport()->update();
}

void CArrowHeaderCtrl::SetColumnTip(int column, const std::string& text)
{
    if (column < 0)
        return;
    // Grows on demand, so columns skipped on the way hold empty tips, which viewportEvent treats
    // as none.
    if (static_cast<int>(m_tips.size()) <= column)
        m_tips.resize(static_cast<std::size_t>(column) + 1);
    m_tips[static_cast<std::size_t>(column)] = text;
}

std::string CArrowHeaderCtrl::GetColumnTip(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_tips.size()))
        return {};
    return m_tips[static_cast<std::size_t>(column)];
}

// Paints the section completely by itself, without the base class, so style settings of the header
// that are not read here have no effect on it.
void CArrowHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const QPalette& colours = palette();
    painter->save();
    painter->fillRect(rect, colours.color(QPalette::Button));
    painter->setPen(colours.color(QPalette::Light));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setPen(colours.color(QPalette::Mid));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const QAbstractItemModel* itemModel = model();
    const QString caption =
        itemModel != nullptr
            ? itemModel->headerData(logicalIndex, Qt::Horizontal).toString().left(255)
            : QString();
    // The header is a child of the list, which knows the column formats. Under any other parent
    // the format 0, left aligned, is used.
    const auto* list = qobject_cast<const CGeneralListCtrl*>(parentWidget());
    const Qt::Alignment alignment =
        AlignmentOfFormat(list != nullptr ? list->GetColumnFormat(logicalIndex) : 0);
    // The margin of 5 pixels is taken on the side the text leans on: the right one for
    // right-aligned captions, the left one for left and centred captions.
    const QRect textRect =
        alignment == Qt::AlignRight ? rect.adjusted(0, 0, -5, 0) : rect.adjusted(5, 0, 0, 0);
    painter->setPen(colours.color(QPalette::ButtonText));
    painter->drawText(textRect, alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
    if (logicalIndex == m_sortColumn)
        DrawSortArrow(*painter, rect.adjusted(0, 1, 0, 0), !m_ascending);
    painter->restore();
}

bool CArrowHeaderCtrl::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // Outside all sections the index is -1, for which GetColumnTip gives an empty text, and the
    // tip is hidden.
    const std::string tip = GetColumnTip(logicalIndexAt(help->pos()));
    if (tip.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport());
    return true;
}

// ---- Construction ---------------------------------------------------------------------------

CGeneralListCtrl::CGeneralListCtrl(QWidget* parent)
    : QTreeView(parent), m_model(new CListModel(this)), m_pool(*m_model)
{
    m_header = new CArrowHeaderCtrl(this);
    setHeader(m_header);
    setModel(m_model);
    setItemDelegate(new CListDelegate(*this, *m_model));
    setRootIsDecorated(false);
    // Lets the view measure one item for all. This holds because the delegate's height depends on
    // the font alone.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click is reported to the owner and may open an editor, so it must not fold or open
    // a group at the same time.
    setExpandsOnDoubleClick(false);
    setMouseTracking(true);
    // Set after the model: attaching one makes a tree's header unclickable.
    m_header->setSectionsClickable(true);
    connect(m_header, &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    // The signal's point is in header coordinates and the menu wants screen coordinates, hence the
    // mapping in the handler.
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { ShowHeaderMenu(m_header->mapToGlobal(point)); });
}

CGeneralListCtrl::~CGeneralListCtrl()
{
    // An edit still open gives its editor back before the list goes.
    if (m_popup != nullptr)
        m_popup->CancelMode();
}

// ---- Records --------------------------------------------------------------------------------

TListRowData& CGeneralListCtrl::Record(int row)
{
    // The row is not checked here, so callers test ValidRow first. The reference points into the
    // row vector and must not be kept across an insert, a delete or a sort.
    std::optional<TListRowData>& record = m_model->rows[static_cast<std::size_t>(row)].record;
    if (!record)
        record.emplace();
    return *record;
}

// Reads without creating a record, and gives null both for a bad row and for a row without one.
// The pointer is good until rows are added, removed or moved.
const TListRowData* CGeneralListCtrl::FindRecord(int row) const
{
    if (!ValidRow(row))
        return nullptr;
    const std::optional<TListRowData>& record = m_model->rows[static_cast<std::size_t>(row)].record;
    return record ? &*record : nullptr;
}

void CGeneralListCtrl::RowChanged(int row)
{
    m_model->RowsChanged(row, row);
}

void CGeneralListCtrl::AllRowsChanged()
{
    m_model->RowsChanged(0, GetItemCount() - 1);
}

// Sends no repaint, as row data is not drawn. SortTypedRange uses it as the key for direction 0.
void CGeneralListCtrl::SetRowData(int row, int value)
{
    if (ValidRow(row))
        Record(row).rowData = value;
}

int CGeneralListCtrl::GetRowData(int row) const
{
    const TListRowData* record = FindRecord(row);
    return record != nullptr ? record->rowData : -1;
}

void CGeneralListCtrl::SetRowColor(int row, ColorRef color)
{
    if (!ValidRow(row))
        return;
    Record(row).textColor = color;
    RowChanged(row);
}

ColorRef CGeneralListCtrl::GetRowColor(int row) const
{
    const TListRowData* record = FindRecord(row);
    return record != nullptr ? record->textColor : kDefaultColor;
}

// kNoColor tells RowColors to keep the background of the window.
ColorRef CGeneralListCtrl::GetRowBkColor(int row) const
{
    const TListRowData* record = FindRecord(row);
    return record != nullptr ? record->bkColor : kNoColor;
}

// Stores the typed value that SortTypedRange compares. It does not touch the cell's text, so a
// caller that wants both to agree sets both, and nothing is repainted.
void CGeneralListCtrl::SetRowValue(int row, int column, const trv::Variant& value)
{
    if (!ValidRow(row) || column < 0)
        return;
    std::vector<trv::Variant>& values = Record(row).values;
    // Setting column 3 of a fresh row makes four values, of which 0 to 2 are empty variants.
    if (static_cast<int>(values.size()) <= column)
        values.resize(static_cast<std::size_t>(column) + 1);
    values[static_cast<std::size_t>(column)] = value;
}

trv::Variant CGeneralListCtrl::GetRowValue(int row, int column) const
{
    const TListRowData* record = FindRecord(row);
    if (record == nullptr || column < 0 || column >= static_cast<int>(record->values.size()))
        return {};
    return record->values[static_cast<std::size_t>(column)];
}

// The kind decides what a double click on the cell opens: 0 no editor, 1 the Yes/No list, any
// other value the text field. Columns skipped while the vector grows get 0 and so stay closed to
// editing.
void CGeneralListCtrl::SetCellData(int row, int column, TEditType kind)
{
    if (!ValidRow(row) || column < 0)
        return;
    std::vector<TEditType>& kinds = Record(row).editKinds;
    if (static_cast<int>(kinds.size()) <= column)
        kinds.resize(static_cast<std::size_t>(column) + 1, 0);
    kinds[static_cast<std::size_t>(column)] = kind;
}

TEditType CGeneralListCtrl::GetCellData(int row, int column) const
{
    const TListRowData* record = FindRecord(row);
    if (record == nullptr || column < 0 || column >= static_cast<int>(record->editKinds.size()))
        return 0;
    return record->editKinds[static_cast<std::size_t>(column)];
}

// The note is read when a tooltip is asked for, so setting it needs no repaint.
void CGeneralListCtrl::SetRowTip(int row, const std::string& text)
{
    if (ValidRow(row))
        m_model->rows[static_cast<std::size_t>(row)].note = text;
}

void CGeneralListCtrl::ClearRowTips()
{
    for (TListRow& row : m_model->rows)
        row.note.clear();
}

// ---- Columns --------------------------------------------------------------------------------

int CGeneralListCtrl::GetColumnCount() const
{
    return static_cast<int>(m_model->columns.size());
}

// For a column that does not exist the answer is 0, which aligns left.
int CGeneralListCtrl::GetColumnFormat(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_model->columns[static_cast<std::size_t>(column)].format;
}

std::string CGeneralListCtrl::GetColumnCaption(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return {};
    return m_model->columns[static_cast<std::size_t>(column)].caption;
}

int CGeneralListCtrl::AddColumn(bool translate, int width, unsigned mask, int format,
                                const std::string& caption)
{
    const int column = GetColumnCount();
    const std::string text = translate ? Translate(caption) : caption;
    // The first column's slot exists for rows added before any column.
    if (column > 0)
        m_model->beginInsertColumns(QModelIndex(), column, column);
    // The width is stored as 0 on purpose of layout: the width in force lives in the header
    // section and is read from there.
    m_model->columns.push_back(TListColumn{0, mask, format, text});
    if (column > 0) {
        // Widens each row between the begin and end notices, so that data() finds a text for the
        // new column as soon as the view asks.
        for (TListRow& row : m_model->rows)
            row.texts.resize(m_model->columns.size());
        m_model->endInsertColumns();
    } else {
        // The model already counted one column before this one was added, so there is no insertion
        // to announce and just the caption is new.
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, 0);
    }
    // Takes the low 16 bits of the width, so 0x10064 gives 100 pixels. It has to follow the
    // insertion, since the header has no such section before.
    m_header->resizeSection(column, width & 0xFFFF);
    AddHeaderTooltip(column, text);
    return column;
}

void CGeneralListCtrl::DeleteAllColumns()
{
    m_model->beginResetModel();
    m_model->columns.clear();
    // The first text of each row survives in the one remaining slot; the texts of the other
    // columns are lost.
    for (TListRow& row : m_model->rows)
        row.texts.resize(1);
    m_model->endResetModel();
}

// Replaces mask, format and caption of an existing column. The descriptor's width is not applied,
// so a width the user has set stays, and the caption is translated in any case.
void CGeneralListCtrl::SetColumn(int column, const TListColumn& descriptor)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    TListColumn& target = m_model->columns[static_cast<std::size_t>(column)];
    target.mask = descriptor.mask;
    target.format = descriptor.format;
    target.caption = Translate(descriptor.caption);
    Q_EMIT m_model->headerDataChanged(Qt::Horizontal, column, column);
    AddHeaderTooltip(column, target.caption);
}

// With 3 columns and 5 descriptors, columns 0 to 2 are rewritten and 3 and 4 are added, those two
// with their widths. With fewer descriptors than columns the surplus columns stay as they are.
void CGeneralListCtrl::SetColumns(const std::vector<TListColumn>& descriptors)
{
    const std::size_t existing =
        std::min(descriptors.size(), static_cast<std::size_t>(GetColumnCount()));
    for (std::size_t column = 0; column < descriptors.size(); ++column) {
        const TListColumn& descriptor = descriptors[column];
        if (column < existing)
            SetColumn(static_cast<int>(column), descriptor);
        else
            AddColumn(true, descriptor.width, descriptor.mask, descriptor.format,
                      descriptor.caption);
    }
}

// Stretches or shrinks the columns to the width of the list and returns the room that was left
// before, negative when the columns were too wide.
int CGeneralListCtrl::FitColumnsToWidth()
{
    // Pending layout has to be done first, because the scroll bar's range, tested below, is
    // otherwise out of date.
    executeDelayedItemsLayout();
    updateGeometries();
    const int columns = GetColumnCount();
    int sum = 0;
    for (int column = 0; column < columns; ++column)
        sum += m_header->sectionSize(column);
    const bool verticalBar = verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
    // Keeps 22 pixels free beside the columns when a vertical scroll bar is needed and 4 when not.
    // A list 404 wide with columns summing to 200 and no bar has 200 to share, so the scale
    // becomes 2 and each width doubles. At a width of 304 and a sum of 400 it is -100, a scale of
    // 0.75.
    const int extra = width() - sum - (verticalBar ? 22 : 4);
    if (columns == 1) {
        m_header->resizeSection(0, m_header->sectionSize(0) + extra);
    } else if (columns > 1 && sum > 0) {
        // Without a width to share there is no proportion to keep.
        const double scale = static_cast<double>(extra) / sum + 1.0;
        for (int column = 0; column < columns; ++column)
            m_header->resizeSection(column,
                                    static_cast<int>(m_header->sectionSize(column) * scale));
    }
    UpdateHeaderTooltips();
    return extra;
}

// Widens the first column to its longest text plus 10 pixels. With texts present it does not make
// the column narrower; with none it closes the column to width 0.
void CGeneralListCtrl::AutoSizeFirstColumn()
{
    if (GetColumnCount() == 0)
        return;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    bool anyText = false;
    for (const TListRow& row : m_model->rows) {
        if (row.texts.front().empty())
            continue;
        anyText = true;
        widest =
            std::max(widest, metrics.horizontalAdvance(QString::fromStdString(row.texts.front())));
    }
    if (!anyText)
        m_header->resizeSection(0, 0);
    else if (m_header->sectionSize(0) < widest + 10)
        m_header->resizeSection(0, widest + 10);
}

void CGeneralListCtrl::EnsureColumnVisible(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // Both edges are relative to the visible area, so a negative left means that the column starts
    // off to the left, and adding it to the bar brings that edge to 0. On the right the shift is
    // limited to the left edge: in a view 300 wide, a column from 250 to 650 moves by 250 and not
    // by 350, so its start stays in sight.
    const int left = m_header->sectionViewportPosition(column);
    const int right = left + m_header->sectionSize(column);
    QScrollBar* bar = horizontalScrollBar();
    if (left < 0)
        bar->setValue(bar->value() + left);
    else if (right > viewport()->width())
        bar->setValue(bar->value() + std::min(left, right - viewport()->width()));
    UpdateHeaderTooltips();
}

void CGeneralListCtrl::Serialize(QDataStream& archive, bool storing)
{
    const int columns = GetColumnCount();
    if (storing) {
        std::vector<int> widths;
        for (int column = 0; column < columns; ++column)
            widths.push_back(m_header->sectionSize(column));
        // The bytes are written raw, without the length that QDataStream would put before a byte
        // array.
        const std::vector<std::uint8_t> bytes = WriteColumnWidths(widths);
        archive.writeRawData(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<int>(bytes.size()));
        return;
    }
    const QDataStream::ByteOrder order = archive.byteOrder();
    // The count is read as little-endian whatever the stream is set to, and the stream's own order
    // is put back at once for whoever uses it next.
    archive.setByteOrder(QDataStream::LittleEndian);
    qint32 count = 0;
    archive >> count;
    archive.setByteOrder(order);
    // A record for another column count is not read further.
    if (archive.status() != QDataStream::Ok || count != columns || count <= 0)
        return;
    // The count equals the number of columns by now, so the buffer's size depends on this list and
    // not on what the stream held.
    std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * kColumnWidthRecordSize);
    const int wanted = static_cast<int>(records.size());
    if (archive.readRawData(reinterpret_cast<char*>(records.data()), wanted) != wanted)
        return;
    // Applied only once the whole record is read: a cut one changes nothing.
    if (const std::optional<std::vector<int>> widths = ParseColumnWidths(records, count))
        for (int column = 0; column < columns; ++column)
            m_header->resizeSection(column, (*widths)[static_cast<std::size_t>(column)]);
}

// ---- Rows -----------------------------------------------------------------------------------

int CGeneralListCtrl::GetItemCount() const
{
    return static_cast<int>(m_model->rows.size());
}

// Bounded by ColumnSlots, so column 0 can be read even before a column exists.
std::string CGeneralListCtrl::GetItemText(int row, int column) const
{
    if (!ValidRow(row) || column < 0 || column >= m_model->ColumnSlots())
        return {};
    return m_model->rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
}

// The result tells whether the cell exists, not whether the text changed: writing the same text
// again gives true without a repaint.
bool CGeneralListCtrl::SetItemText(int row, int column, const std::string& text)
{
    if (!ValidRow(row) || column < 0 || column >= m_model->ColumnSlots())
        return false;
    std::string& cell =
        m_model->rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
    if (cell != text) {
        cell = text;
        RowChanged(row);
    }
    return true;
}

int CGeneralListCtrl::GetRowImage(int row) const
{
    return ValidRow(row) ? m_model->rows[static_cast<std::size_t>(row)].image : 0;
}

// Returns the flat row at which the new row really landed, which can differ from the one asked
// for.
int CGeneralListCtrl::InsertRow(const std::string& text, int row, int image, ColorRef textColor,
                                ColorRef bkColor, std::optional<int> rowData)
{
    // A negative position inserts at the front and one past the end appends, so the iterator
    // arithmetic below stays in range.
    row = std::clamp(row, 0, GetItemCount());
    TListRow added;
    added.texts.resize(static_cast<std::size_t>(m_model->ColumnSlots()));
    added.texts.front() = text;
    added.image = image;
    // Counts adding, not position: a row inserted at the top of a full list still gets the highest
    // number and comes last when the adding order is restored.
    added.order = m_model->nextOrder++;
    if (textColor != kNoColor || bkColor != kNoColor) {
        added.record.emplace();
        added.record->textColor = textColor;
        added.record->bkColor = bkColor;
    }
    // A new row has no group yet, so an appended one is the last ungrouped top-level item:
    // inserting it there spares a fill of thousands of rows a regrouping per row.
    const bool appendUngrouped = row == GetItemCount() && m_model->FindGroup(added.group) < 0;
    if (m_model->grouped && appendUngrouped) {
        // The place behind all present top-level items: with 2 groups and 5 ungrouped rows it is
        // 7. It must be taken before the vectors grow.
        const int topLevel = static_cast<int>(m_model->groups.size() + m_model->ungrouped.size());
        m_model->beginInsertRows(QModelIndex(), topLevel, topLevel);
        m_model->rows.push_back(std::move(added));
        // The new flat number is the highest of all, so appending it keeps the list ascending.
        m_model->ungrouped.push_back(row);
        m_model->endInsertRows();
    } else if (m_model->grouped) {
        // Inserting further up shifts the numbers of the rows behind, which the membership lists
        // hold, so these are rebuilt.
        Regroup([&] { m_model->rows.insert(m_model->rows.begin() + row, std::move(added)); });
    } else {
        m_model->beginInsertRows(QModelIndex(), row, row);
        m_model->rows.insert(m_model->rows.begin() + row, std::move(added));
        m_model->endInsertRows();
    }
    if (rowData)
        SetRowData(row, *rowData);
    return row;
}

// Writes one cell. Picture and colours belong to the whole row and are taken over just when column
// 0 is written.
bool CGeneralListCtrl::SetRowItem(int row, int column, const std::string& text, int image,
                                  ColorRef textColor, ColorRef bkColor, std::optional<int> rowData)
{
    // This call also checks row and column, so the row can be indexed below without another test.
    if (!SetItemText(row, column, text))
        return false;
    if (column == 0) {
        TListRow& target = m_model->rows[static_cast<std::size_t>(row)];
        target.image = image;
        if (textColor != kNoColor || bkColor != kNoColor) {
            // Starts a new record, so typed values, edit kinds and row data of the old one are
            // gone. The row data handed in is therefore set after this step.
            target.record.emplace();
            target.record->textColor = textColor;
            target.record->bkColor = bkColor;
        }
        RowChanged(row);
    }
    if (rowData)
        SetRowData(row, *rowData);
    return true;
}

// Fills a whole row, either a newly inserted one or an existing one. Cells without a text get a
// single blank: with three columns, one text "a" gives "a", " " and " ".
int CGeneralListCtrl::WriteRowFromArray(int row, bool append, const std::vector<std::string>& texts,
                                        ColorRef textColor, ColorRef bkColor, int image)
{
    static const std::string kBlank = " ";
    const std::string& first = texts.empty() ? kBlank : texts.front();
    if (append)
        row = InsertRow(first, row, image, textColor, bkColor);
    // Taken after the insertion, because that can move the rows in memory and leave an earlier
    // reference dangling.
    TListRow& target = m_model->rows[static_cast<std::size_t>(row)];
    bool changed = false;
    if (!append) {
        if (target.image != image) {
            target.image = image;
            changed = true;
        }
        // With neither colour given the old record stays untouched, including its values and edit
        // kinds.
        if (textColor != kNoColor || bkColor != kNoColor) {
            TListRowData fresh;
            fresh.textColor = textColor;
            fresh.bkColor = bkColor;
            // The old record counts as the same when it equals a fresh one with these colours,
            // with row data -1, no values and no edit kinds. Otherwise it is replaced, so a refill
            // with colours also clears what was attached to the row.
            const bool same = target.record && target.record->textColor == textColor &&
                              target.record->bkColor == bkColor && target.record->rowData == -1 &&
                              target.record->values.empty() && target.record->editKinds.empty();
            if (!same) {
                target.record = std::move(fresh);
                changed = true;
            }
        }
    }
    // Texts are compared before they are written: a refill of unchanged rows costs no repaint.
    const std::size_t columns = target.texts.size();
    // An appended row already has its first text from InsertRow, so writing starts at column 1.
    for (std::size_t column = append ? 1 : 0; column < columns; ++column) {
        const std::string& text = column < texts.size() ? texts[column] : kBlank;
        if (target.texts[column] != text) {
            target.texts[column] = text;
            changed = true;
        }
    }
    // An appended row needs no notice of its own, as its insertion has already been announced to
    // the view.
    if (changed && !append)
        RowChanged(row);
    return row;
}

int CGeneralListCtrl::AddRowFromArray(const std::vector<std::string>& texts, ColorRef textColor,
                                      ColorRef bkColor, int image, bool overwrite)
{
    // More texts than columns are refused before anything is written or the fill cursor moves;
    // fewer are padded with blanks.
    if (static_cast<int>(texts.size()) > GetColumnCount())
        return -1;
    if (!overwrite)
        return WriteRowFromArray(GetItemCount(), true, texts, textColor, bkColor, image);
    // When overwriting, the cursor walks over the present rows and rewrites them, then appends
    // once they run out. In a list of 5 with the cursor at 0, three fills rewrite rows 0 to 2 and
    // leave the cursor at 3, and DeleteRowsFrom then removes rows 3 and 4.
    const int row = m_fillCursor++;
    const bool append = row >= GetItemCount();
    return WriteRowFromArray(append ? GetItemCount() : row, append, texts, textColor, bkColor,
                             image);
}

int CGeneralListCtrl::AddRow(const std::vector<std::string>& texts)
{
    return AddRowFromArray(texts, kDefaultColor, kNoColor);
}

int CGeneralListCtrl::AddColoredRow(ColorRef textColor, ColorRef bkColor,
                                    const std::vector<std::string>& texts)
{
    return AddRowFromArray(texts, textColor, bkColor);
}

int CGeneralListCtrl::FillColoredRow(ColorRef textColor, ColorRef bkColor,
                                     const std::vector<std::string>& texts)
{
    return AddRowFromArray(texts, textColor, bkColor, 0, true);
}

int CGeneralListCtrl::FillRowFromArray(const std::vector<std::string>& texts, ColorRef textColor,
                                       ColorRef bkColor, int image)
{
    return AddRowFromArray(texts, textColor, bkColor, image, true);
}

// Ends a refill: removes the rows from the fill cursor to the end, which the new contents did not
// reach. With the cursor at or past the end nothing happens.
void CGeneralListCtrl::DeleteRowsFrom()
{
    const int first = std::max(m_fillCursor, 0);
    const int last = GetItemCount() - 1;
    if (first > last)
        return;
    if (m_model->grouped) {
        Regroup([&] { m_model->rows.erase(m_model->rows.begin() + first, m_model->rows.end()); });
        return;
    }
    m_model->beginRemoveRows(QModelIndex(), first, last);
    m_model->rows.erase(m_model->rows.begin() + first, m_model->rows.end());
    m_model->endRemoveRows();
}

bool CGeneralListCtrl::DeleteRow(int row)
{
    if (!ValidRow(row))
        return false;
    // Deleting shifts the flat numbers of later rows, so in the group view the membership is
    // rebuilt instead of announcing one removed row.
    if (m_model->grouped) {
        Regroup([&] { m_model->rows.erase(m_model->rows.begin() + row); });
        return true;
    }
    m_model->beginRemoveRows(QModelIndex(), row, row);
    m_model->rows.erase(m_model->rows.begin() + row);
    m_model->endRemoveRows();
    return true;
}

void CGeneralListCtrl::DeleteAllRows()
{
    // The ranges name row numbers of the contents that are going away.
    m_sortRanges.clear();
    m_model->beginResetModel();
    m_model->rows.clear();
    // Empties the membership lists within the same reset, as their numbers would point at rows
    // that no longer exist. The groups themselves remain.
    m_model->Regroup();
    m_model->endResetModel();
}

// Finds the first row from firstRow on whose cell equals the text exactly, with case counting.
// Gives -1 when there is none or the column does not exist.
int CGeneralListCtrl::FindRow(const std::string& text, int column, int firstRow) const
{
    if (column < 0 || column >= m_model->ColumnSlots())
        return -1;
    for (int row = std::max(firstRow, 0); row < GetItemCount(); ++row)
        if (m_model->rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)] ==
            text)
            return row;
    return -1;
}

// ---- Images ---------------------------------------------------------------------------------

void CGeneralListCtrl::SetImageList(std::vector<QPixmap> images)
{
    m_images = std::move(images);
    viewport()->update();
}

void CGeneralListCtrl::SetStateImageList(std::vector<QPixmap> images)
{
    m_stateImages = std::move(images);
    viewport()->update();
}

int CGeneralListCtrl::GetItemStateImage(int row) const
{
    return ValidRow(row) ? m_model->rows[static_cast<std::size_t>(row)].stateImage : 0;
}

void CGeneralListCtrl::SetItemStateImage(int row, int image)
{
    if (!ValidRow(row))
        return;
    m_model->rows[static_cast<std::size_t>(row)].stateImage = image;
    RowChanged(row);
}

// Unlike the other row accessors this throws std::out_of_range for a bad row. Writing through the
// reference repaints nothing.
std::uint16_t& CGeneralListCtrl::RowFlags(int row)
{
    return m_model->rows.at(static_cast<std::size_t>(row)).flags;
}

std::uint16_t CGeneralListCtrl::RowFlags(int row) const
{
    return m_model->rows.at(static_cast<std::size_t>(row)).flags;
}

// ---- Selection and scrolling ----------------------------------------------------------------

int CGeneralListCtrl::SelectRow(int row)
{
    // A row that does not exist clears the selection and gives 0. A good row is added to what is
    // already selected; SelectOnlyRow clears first.
    if (!ValidRow(row)) {
        selectionModel()->clearSelection();
        return 0;
    }
    selectionModel()->select(m_model->IndexOfRow(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return row;
}

// The result is the number of rows in the list, not the selected row.
int CGeneralListCtrl::SelectOnlyRow(int row)
{
    selectionModel()->clearSelection();
    SelectRow(row);
    return GetItemCount();
}

void CGeneralListCtrl::SelectAllRows()
{
    selectAll();
}

int CGeneralListCtrl::GetFirstSelectedRow() const
{
    int first = -1;
    // The selection comes in no promised order and may contain group headers, so the lowest flat
    // row is searched for and headers, at -1, are passed over.
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int row = m_model->RowOf(index);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

bool CGeneralListCtrl::IsRowSelected(int row) const
{
    const QModelIndex index = m_model->IndexOfRow(row, 0);
    // In the group view an item's row is its place under its parent, so the parent has to go
    // along. A bad row gives an invalid index and so false.
    return index.isValid() && selectionModel()->isRowSelected(index.row(), index.parent());
}

void CGeneralListCtrl::DeselectFirstSelectedRow()
{
    const int row = GetFirstSelectedRow();
    if (row >= 0)
        selectionModel()->select(m_model->IndexOfRow(row, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

// Position -1 just brings the row into view. Otherwise the scroll bar may be moved on by that many
// rows, depending on where the row lies in relation to the first one.
void CGeneralListCtrl::ScrollRowTo(int row, int position)
{
    const QModelIndex index = m_model->IndexOfRow(row, 0);
    if (!index.isValid())
        return;
    if (position == -1) {
        scrollTo(index);
        return;
    }
    // The rectangles below are right only when pending layout has been carried out.
    executeDelayedItemsLayout();
    const QRect rowRect = visualRect(index);
    const QRect firstRect = visualRect(m_model->IndexOfRow(0, 0));
    const int height = std::max(rowRect.height(), 1);
    const int offset = rowRect.top() - firstRect.top();
    const int start = position * height;
    // Tests whether the row lies within one view height that starts at the given position. With
    // rows 20 high, position 3 and a view of 100, that is 60 to 160: row 5 at offset 100 fits and
    // the bar moves on by 3, while row 1 at offset 20 does not and is simply scrolled to.
    if (offset >= start && offset + height <= start + viewport()->height()) {
        QScrollBar* bar = verticalScrollBar();
        // Scrolling is per row.
        bar->setValue(bar->value() + (verticalScrollMode() == ScrollPerItem ? position : start));
        return;
    }
    scrollTo(index);
}

void CGeneralListCtrl::SelectAndShowRow(int row, int position)
{
    if (!ValidRow(row)) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->IndexOfRow(row, 0);
    // Adds the row to the selection without clearing it and makes it current. Scrolling comes
    // last, so that its outcome stands.
    selectionModel()->setCurrentIndex(index,
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    setFocus();
    ScrollRowTo(row, position);
}

// Gives -1 over empty space and over a group header, which the row accessors accept as "no row".
int CGeneralListCtrl::HitTestRow(const QPoint& point) const
{
    return m_model->RowOf(indexAt(point));
}

int CGeneralListCtrl::HitTestColumn(const QPoint& point) const
{
    return columnAt(point.x());
}

QRect CGeneralListCtrl::GetCellRect(int row, int column) const
{
    return visualRect(m_model->IndexOfRow(row, column));
}

// ---- Sorting --------------------------------------------------------------------------------

void CGeneralListCtrl::SetSortState(int column, int direction)
{
    // Records the state and shows the arrow without moving a row; sorting itself happens in
    // Resort.
    m_sortColumn = column;
    m_sortDirection = direction;
    SetSortArrowFromState();
}

void CGeneralListCtrl::SetSortArrowFromState()
{
    m_header->SetSortArrow(m_sortColumn, m_sortDirection);
}

TPosiciones_Ordenar& CGeneralListCtrl::NewGroupRange()
{
    // Starts another range for Resort, which sorts each range separately. The caller fills in its
    // first and last row through the reference.
    return m_sortRanges.emplace_back();
}

void CGeneralListCtrl::OnColumnClick(int column)
{
    if (!m_sortingOn)
        return;
    if (column == m_sortColumn) {
        // Steps through the three directions on repeated clicks: 1 becomes -1, -1 becomes 0 and 0
        // becomes 1, that is ascending, descending and adding order. A click on another column
        // starts at ascending.
        m_sortDirection = ((m_sortDirection + 2) % 3) - 1;
    } else {
        m_sortColumn = column;
        m_sortDirection = 1;
    }
    SetSortArrowFromState();
    Resort();
}

// Copies the view's selection into the rows, where swaps carry it along. It has to run before any
// row moves, while the view's indexes still match the rows.
void CGeneralListCtrl::MarkSelection()
{
    // Old marks must go first, or rows selected at an earlier sort would be selected again.
    for (TListRow& row : m_model->rows)
        row.selected = false;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int row = m_model->RowOf(index);
        if (row >= 0)
            m_model->rows[static_cast<std::size_t>(row)].selected = true;
    }
}

void CGeneralListCtrl::SelectMarkedRows()
{
    // Selected rows follow their rows, as the rows' state moves with them.
    QItemSelection selection;
    // Marking column 0 is enough, as the Rows flag below extends the selection over the whole row.
    // Membership has to be up to date here, since IndexOfRow depends on it.
    for (int row = 0; row < GetItemCount(); ++row)
        if (m_model->rows[static_cast<std::size_t>(row)].selected)
            selection.select(m_model->IndexOfRow(row, 0), m_model->IndexOfRow(row, 0));
    selectionModel()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Last step of each sort: shows the moved rows and puts selection and current row back. The
// tracked row is the flat number that SwapRows has kept up to date.
void CGeneralListCtrl::RestoreSelection(int trackedRow)
{
    if (m_model->grouped) {
        // The membership holds the old numbers and is rebuilt, with nothing else to change.
        // Marking is switched off because the view's selection still names the positions from
        // before the sort; reading it again would mark the wrong rows.
        Regroup([] {}, false);
    } else {
        AllRowsChanged();
        SelectMarkedRows();
    }
    if (!ValidRow(trackedRow))
        return;
    // The current row follows without scrolling to it (nor opening its collapsed group).
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    // NoUpdate moves the current item and leaves the selection just restored as it is.
    selectionModel()->setCurrentIndex(m_model->IndexOfRow(trackedRow, 0),
                                      QItemSelectionModel::NoUpdate);
    setAutoScroll(autoScrolls);
}

void CGeneralListCtrl::Resort()
{
    if (!m_sortingOn || m_sortColumn < 0)
        return;
    // The row and the marks are taken before the first swap. Both are handed on to
    // RestoreSelection after the last range.
    int tracked = GetFirstSelectedRow();
    MarkSelection();
    SetSortArrowFromState();
    if (m_sortRanges.empty())
        m_sortRanges.push_back({0, GetItemCount()});
    for (const TPosiciones_Ordenar& range : m_sortRanges) {
        if (m_typedSort)
            SortTypedRange(m_sortColumn, m_sortDirection, range.first, range.last, tracked);
        else
            SortTextRange(m_sortColumn, m_sortDirection, range.first, range.last, tracked);
    }
    RestoreSelection(tracked);
}

// Sorts the rows first to last, both included, by exchanging whole rows. Keys 3, 1, 2 take 1 as
// pivot: the outer pair closes in on 3 and 1, which are swapped to 1, 3, 2, and the part from the
// second row on is then sorted to 2, 3.
template <typename Key, typename Compare>
void CGeneralListCtrl::QuickSort(int first, int last, int& trackedRow, Key key, Compare compare)
{
    // Hoare's scheme on the rows themselves: equal keys are never exchanged.
    const int pivotRow = first + (last - first) / 2;
    // The pivot is a copy. Some keys are references into the rows, and a swap would change the
    // value behind such a reference in the middle of the pass.
    const std::decay_t<decltype(key(pivotRow))> pivot = key(pivotRow);
    int i = first;
    int j = last;
    while (i <= j) {
        while (i < last && compare(key(i), pivot) < 0)
            ++i;
        while (j > first && compare(key(j), pivot) > 0)
            --j;
        if (i <= j) {
            // Equal keys stay where they are, but both positions still move on, or the loop would
            // not end. Rows with equal keys can nevertheless change their order through swaps with
            // other rows.
            if (compare(key(i), key(j)) != 0)
                SwapRows(i, j, trackedRow);
            ++i;
            --j;
        }
    }
    // After the pass, keys up to j are not above the pivot and keys from i on are not below it, so
    // the two parts can be sorted independently.
    if (first < j)
        QuickSort(first, j, trackedRow, key, compare);
    if (i < last)
        QuickSort(i, last, trackedRow, key, compare);
}

namespace {

// First row and last row of a sort range as the list has them; false when there is nothing to
// sort.
bool ClampRange(int rowCount, int& first, int& last)
{
    if (first < 0)
        first = 0;
    // A negative last means the end of the list, and so does the row count that Resort passes:
    // with 10 rows both become 9.
    if (last < 0 || last >= rowCount)
        last = rowCount - 1;
    return first < last;
}

int CompareOrder(std::uint64_t a, std::uint64_t b)
{
    // Compared and not subtracted, since the difference of two 64-bit unsigned numbers does not
    // fit the sign of an int.
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// Direction 1 sorts ascending, 0 by adding order and any other value descending. As bytes are
// compared, "10" comes before "9" and "Z" before "a".
void CGeneralListCtrl::SortTextRange(int column, int direction, int first, int last,
                                     int& trackedRow)
{
    if (column < 0 || column >= GetColumnCount() || !ClampRange(GetItemCount(), first, last))
        return;
    std::vector<TListRow>& rows = m_model->rows;
    if (direction == 0) {
        QuickSort(
            first, last, trackedRow,
            [&rows](int row) { return rows[static_cast<std::size_t>(row)].order; }, CompareOrder);
        return;
    }
    const auto column_ = static_cast<std::size_t>(column);
    // The return type is spelled out so that the lambda hands back a reference; without it each
    // comparison would copy the text.
    const auto text = [&rows, column_](int row) -> const std::string& {
        return rows[static_cast<std::size_t>(row)].texts[column_];
    };
    // Texts compare as bytes.
    if (direction == 1)
        QuickSort(first, last, trackedRow, text,
                  [](const std::string& a, const std::string& b) { return a.compare(b); });
    else
        QuickSort(first, last, trackedRow, text,
                  [](const std::string& a, const std::string& b) { return b.compare(a); });
}

void CGeneralListCtrl::SortTypedRange(int column, int direction, int first, int last,
                                      int& trackedRow)
{
    if (column < 0 || column >= GetColumnCount() || !ClampRange(GetItemCount(), first, last))
        return;
    // A row without a record counts as -1 and so comes before rows with data from 0 upwards.
    if (direction == 0) {
        // Rows whose data is their adding index come back in adding order.
        QuickSort(
            first, last, trackedRow, [this](int row) { return GetRowData(row); },
            [](int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); });
        return;
    }
    // Static because the key returns references: a row without a value for this column needs
    // something lasting to refer to, and sorts as an empty variant.
    static const trv::Variant kEmpty;
    const std::vector<TListRow>& rows = m_model->rows;
    const auto column_ = static_cast<std::size_t>(column);
    const auto value = [&rows, column_](int row) -> const trv::Variant& {
        const std::optional<TListRowData>& record = rows[static_cast<std::size_t>(row)].record;
        if (!record || column_ >= record->values.size())
            return kEmpty;
        return record->values[column_];
    };
    if (direction == 1)
        QuickSort(first, last, trackedRow, value, [](const trv::Variant& a, const trv::Variant& b) {
            return CompareVariants(a, b);
        });
    else
        QuickSort(first, last, trackedRow, value, [](const trv::Variant& a, const trv::Variant& b) {
            return CompareVariants(b, a);
        });
}

// Exchanges two complete rows, with records, notes, groups and selection marks, and lets the
// tracked number follow its row. The view is not told; RestoreSelection does that once after the
// whole sort.
void CGeneralListCtrl::SwapRows(int rowA, int rowB, int& trackedRow)
{
    if (!ValidRow(rowA) || !ValidRow(rowB) || rowA == rowB)
        return;
    std::swap(m_model->rows[static_cast<std::size_t>(rowA)],
              m_model->rows[static_cast<std::size_t>(rowB)]);
    if (trackedRow == rowA)
        trackedRow = rowB;
    else if (trackedRow == rowB)
        trackedRow = rowA;
}

// Sorts the whole list ascending, whether or not sorting by header clicks is switched on, and
// leaves the header showing it.
void CGeneralListCtrl::SortByFirstColumn()
{
    int tracked = GetFirstSelectedRow();
    MarkSelection();
    SortTextRange(0, 1, 0, -1, tracked);
    SetSortState(0, 1);
    RestoreSelection(tracked);
}

// Sorts by the first column and then sorts each run of equal first values by the second. A single
// sort by the second column would not do, as QuickSort does not keep the order of equal rows.
void CGeneralListCtrl::SortByTwoColumns(int firstColumn, int secondColumn)
{
    int tracked = GetFirstSelectedRow();
    MarkSelection();
    SortTextRange(firstColumn, 1, 0, -1, tracked);
    const int rows = GetItemCount();
    if (firstColumn >= 0 && firstColumn < GetColumnCount()) {
        const auto column = static_cast<std::size_t>(firstColumn);
        int start = 0;
        // Every run of equal first values, the last one included.
        for (int row = 1; row <= rows; ++row) {
            // The row past the end closes the last run, and testing it first keeps the index in
            // range. First values A, A, B, C, C give the runs 0 to 1, 2 and 3 to 4, of which the
            // single row is skipped.
            if (row < rows && m_model->rows[static_cast<std::size_t>(row)].texts[column] ==
                                  m_model->rows[static_cast<std::size_t>(start)].texts[column])
                continue;
            if (row - 1 > start)
                SortTextRange(secondColumn, 1, start, row - 1, tracked);
            start = row;
        }
    }
    SetSortState(firstColumn, 1);
    RestoreSelection(tracked);
}

// ---- Groups ---------------------------------------------------------------------------------

void CGeneralListCtrl::Regroup(const std::function<void()>& change, bool markSelection)
{
    // A reset forgets the selection: the rows carry it through the change.
    if (markSelection)
        MarkSelection();
    // A reset forgets which groups the planner collapsed: they stay collapsed.
    std::vector<int> collapsed;
    // A flat list has no headers to ask. Ids are kept and not positions, because the change may
    // insert a group and shift the ones behind it.
    if (m_model->grouped)
        for (std::size_t group = 0; group < m_model->groups.size(); ++group)
            if (!isExpanded(m_model->index(static_cast<int>(group), 0)))
                collapsed.push_back(m_model->groups[group].id);
    // Runs after selection and collapsed groups have been read from the old tree, and before the
    // new one is built.
    change();
    // The tree is shown when the view is switched on and there is at least one group; otherwise
    // the list stays flat.
    m_model->grouped = m_groupView && !m_model->groups.empty();
    m_model->Restructure();
    setRootIsDecorated(m_model->grouped);
    for (std::size_t group = 0; group < m_model->groups.size() && m_model->grouped; ++group) {
        const int position = static_cast<int>(group);
        // Lets the header's text run across all columns. Spans are kept by position, so they are
        // set again for each rebuilt tree.
        setFirstColumnSpanned(position, QModelIndex(), true);
        // A group that was not in the collapsed list, a new one included, is opened.
        setExpanded(m_model->index(position, 0),
                    std::find(collapsed.begin(), collapsed.end(), m_model->groups[group].id) ==
                        collapsed.end());
    }
    SelectMarkedRows();
}

void CGeneralListCtrl::EnableGroupView(bool on)
{
    // Switching off keeps the groups and the rows' ids, so switching on again brings the same tree
    // back.
    if (m_groupView != on)
        Regroup([this, on] { m_groupView = on; });
}

void CGeneralListCtrl::AddGroup(int id, const std::string& name)
{
    if (!m_groupView || m_model->FindGroup(id) >= 0)
        return;
    Regroup([this, id, &name] {
        CListModel::TGroup group;
        group.id = id;
        group.header = trv::Left("* " + name, kMaxGroupHeader);
        // The id also serves as the wished position, limited to the groups present: id 5 with 2
        // groups goes to the end at 2, and a negative id to the front.
        const std::size_t position =
            std::min(static_cast<std::size_t>(std::max(id, 0)), m_model->groups.size());
        m_model->groups.insert(m_model->groups.begin() + static_cast<std::ptrdiff_t>(position),
                               std::move(group));
    });
}

bool CGeneralListCtrl::RenameGroup(int id, const std::string& name)
{
    const int group = m_groupView ? m_model->FindGroup(id) : -1;
    if (group < 0)
        return false;
    m_model->groups[static_cast<std::size_t>(group)].header =
        trv::Left("* " + name, kMaxGroupHeader);
    // The structure is unchanged, so a repaint is enough and selection and collapsed groups are
    // left alone.
    viewport()->update();
    return true;
}

bool CGeneralListCtrl::HasGroup(int id) const
{
    return m_groupView && m_model->FindGroup(id) >= 0;
}

// Rebuilds the tree on every call that passes the checks. For many rows SetRowGroups does the same
// with a single rebuild.
void CGeneralListCtrl::SetRowGroup(int row, int id)
{
    if (!m_groupView || !ValidRow(row))
        return;
    Regroup([this, row, id] { m_model->rows[static_cast<std::size_t>(row)].group = id; });
}

void CGeneralListCtrl::SetRowGroups(int firstRow, const std::vector<int>& ids)
{
    if (!m_groupView || firstRow < 0)
        return;
    // Limits the ids to the rows that exist: with 10 rows, a start at 8 and 5 ids, two are used.
    // The inner minimum keeps the unsigned subtraction from wrapping when the start lies past the
    // end, where the count becomes 0.
    const std::size_t count =
        std::min(ids.size(), m_model->rows.size() - std::min(m_model->rows.size(),
                                                             static_cast<std::size_t>(firstRow)));
    bool changed = false;
    for (std::size_t index = 0; index < count && !changed; ++index)
        changed = m_model->rows[firstRow + index].group != ids[index];
    // Each regrouping rebuilds the whole tree: an unchanged refill does none.
    if (!changed)
        return;
    Regroup([this, firstRow, count, &ids] {
        for (std::size_t index = 0; index < count; ++index)
            m_model->rows[firstRow + index].group = ids[index];
    });
}

// ---- Tooltips -------------------------------------------------------------------------------

void CGeneralListCtrl::AddHeaderTooltip(int column, const std::string& text)
{
    // An empty text falls back to the caption. The choice yields a temporary string, which the
    // reference keeps alive to the end of the method.
    const std::string& tip = text.empty() ? GetColumnCaption(column) : text;
    m_header->SetColumnTip(column, trv::Left(tip, kMaxCellTipCharacters));
}

void CGeneralListCtrl::UpdateHeaderTooltips()
{
    // Qt finds the header's tip by the column under the pointer: only the list is repainted.
    viewport()->update();
}

std::string CGeneralListCtrl::GetCellTooltip(int row, int column) const
{
    if (!ValidRow(row) || column < 0 || column >= m_model->ColumnSlots())
        return {};
    const TListRow& target = m_model->rows[static_cast<std::size_t>(row)];
    const std::string& text = target.texts[static_cast<std::size_t>(column)];
    const QRect cell = visualRect(m_model->IndexOfRow(row, column));
    const QString measured =
        QStringLiteral(" %1 ").arg(QString::fromStdString(trv::Left(text, kMaxCellTipCharacters)));
    // The text is measured with a blank on either side, so one that just touches the cell's edges
    // already counts as cut off and gets a tip.
    const bool showText = fontMetrics().horizontalAdvance(measured) > cell.width();
    const bool showNote = !target.note.empty();
    // The full text stands above the note, and the limit applies to both together, so a long text
    // can push the note out.
    if (showText && showNote)
        return trv::Left(text + "\n" + target.note, kMaxTipCharacters);
    if (showText)
        return trv::Left(text, kMaxTipCharacters);
    if (showNote)
        return trv::Left(target.note, kMaxTipCharacters);
    return {};
}

bool CGeneralListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = HitTestRow(help->pos());
    const int column = HitTestColumn(help->pos());
    const std::string tip = GetCellTooltip(row, column);
    if (tip.empty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // With the cell's rectangle given, Qt takes the tip away when the pointer leaves that cell,
    // and the next cell can show its own.
    QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport(),
                       GetCellRect(row, column));
    return true;
}

// ---- Drawing --------------------------------------------------------------------------------

CGeneralListCtrl::TRowColors CGeneralListCtrl::RowColors(int row, bool selected) const
{
    const QPalette& colours = palette();
    const bool enabled = isEnabled();
    // The active colours are asked for by name, so the list looks the same when its window is not
    // the active one.
    const QColor windowText = colours.color(QPalette::Active, QPalette::Text);
    const QColor window = colours.color(QPalette::Active, QPalette::Base);
    const QColor greyText = colours.color(QPalette::Disabled, QPalette::Text);
    const ColorRef rowColor = GetRowColor(row);
    const QColor ownText = ToQColor(rowColor, windowText);
    TRowColors result;
    result.text = enabled ? ownText : greyText;
    // A selected row without a colour of its own gets the usual highlight. One with its own colour
    // is shown inverted, that colour behind and the window's background colour as text, so it can
    // still be told apart.
    if (selected) {
        if (rowColor == kDefaultColor || ownText == windowText) {
            result.background =
                enabled ? colours.color(QPalette::Active, QPalette::Highlight) : greyText;
            result.text = colours.color(QPalette::Active, QPalette::HighlightedText);
        } else {
            result.background = ownText;
            result.text = window;
        }
        return result;
    }
    result.background = enabled ? window : colours.color(QPalette::Active, QPalette::Button);
    // A background set for the row also holds in a disabled list, but not in a selected row, which
    // has returned above.
    const ColorRef background = GetRowBkColor(row);
    if (background != kNoColor)
        result.background = ToQColor(background);
    return result;
}

void CGeneralListCtrl::DrawItem(QPainter& painter, const QRect& rect, int row, int column,
                                bool selected) const
{
    const TRowColors colours = RowColors(row, selected);
    const TListRow& target = m_model->rows[static_cast<std::size_t>(row)];
    painter.save();
    // Leaves the lowest line of pixels unpainted, which shows as a thin gap between rows.
    painter.fillRect(rect.adjusted(0, 0, 0, -1), colours.background);
    QRect textRect;
    Qt::Alignment alignment = Qt::AlignLeft;
    if (column == 0) {
        int left = rect.left();
        // State images count from 1, so the index is one lower; the picture index below is used
        // unchanged. Both are checked against their lists, and a number without a picture draws
        // nothing.
        if (target.stateImage > 0 && target.stateImage <= static_cast<int>(m_stateImages.size())) {
            const QPixmap& image = m_stateImages[static_cast<std::size_t>(target.stateImage - 1)];
            painter.drawPixmap(rect.topLeft(), image);
            left += image.width();
        }
        if (target.image > 0 && target.image < static_cast<int>(m_images.size())) {
            const QPixmap& image = m_images[static_cast<std::size_t>(target.image)];
            painter.drawPixmap(QPoint(left, rect.top() + 2), image);
            left += image.width();
        }
        // Text begins 2 pixels after the last picture and ends 2 before the cell's right edge:
        // with left at 100 and right at 199 it covers 102 to 197. The column's format is not used
        // here, so the first column is aligned left.
        textRect = QRect(left + 2, rect.top(), rect.right() - left - 3, rect.height());
    } else {
        textRect = rect.adjusted(6, 0, -6, 0);
        alignment = AlignmentOfFormat(GetColumnFormat(column));
    }
    const QString text = QString::fromStdString(target.texts[static_cast<std::size_t>(column)]);
    painter.setPen(colours.text);
    painter.drawText(textRect, alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    painter.restore();
}

void CGeneralListCtrl::DrawGroupHeader(QPainter& painter, const QRect& rect, int group) const
{
    const QPalette& colours = palette();
    painter.save();
    // Takes no account of selection, so a selected group header looks like any other.
    painter.fillRect(rect, colours.color(QPalette::Active, QPalette::Base));
    painter.setPen(colours.color(QPalette::Active, QPalette::Link));
    const QString header =
        QString::fromStdString(m_model->groups[static_cast<std::size_t>(group)].header);
    const QRect textRect = rect.adjusted(2, 0, -2, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(header, Qt::ElideRight, textRect.width()));
    painter.restore();
}

void CGeneralListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const int row = m_model->RowOf(index);
    // Groups need the tree's own drawing, with its branches and spanned headers, which then calls
    // the delegate. Rows of the flat list are painted below.
    if (m_model->grouped || row < 0) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // The row is drawn by the list's rules alone: no style panel, no focus frame over it.
    const bool selected = selectionModel()->isSelected(index);
    for (int column = 0; column < m_model->ColumnSlots(); ++column) {
        if (m_header->isSectionHidden(column))
            continue;
        // The position comes from the header and already includes horizontal scrolling, so cells
        // stay under their captions.
        const QRect cell(m_header->sectionViewportPosition(column), option.rect.top(),
                         m_header->sectionSize(column), option.rect.height());
        if (cell.width() > 0)
            DrawItem(*painter, cell, row, column, selected);
    }
}

// ---- Mouse, header menu and in-place editing ------------------------------------------------

void CGeneralListCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // Remembers the cell for EndInPlaceEdit. It is looked up before EnsureColumnVisible scrolls,
    // as the point would lie over another column afterwards.
    m_editRow = HitTestRow(point);
    m_editColumn = HitTestColumn(point);
    EnsureColumnVisible(m_editColumn);
}

void CGeneralListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    const QPoint point = event->position().toPoint();
    m_editRow = HitTestRow(point);
    m_editColumn = HitTestColumn(point);
    OnDblClick(m_editRow, m_editColumn);
}

// Builds both editors at the first need and keeps them for later edits. They are made together, so
// testing one pointer is enough.
void CGeneralListCtrl::EnsureEditors()
{
    if (m_popupEdit != nullptr)
        return;
    m_popupList = new CPopUpListBox(this);
    m_popupList->setObjectName(QString::number(kPopupListBoxId));
    m_popupList->hide();
    m_popupEdit = new CPopUpEdit(this);
    m_popupEdit->setObjectName(QString::number(kPopupEditId));
    m_popupEdit->hide();
    const auto forward = [this](QWidget* owner, int item, const QString& text) {
        // Passes an end of edit on to the owner's listeners just when the edit was opened for this
        // list.
        if (owner == this)
            Q_EMIT Notify(kEndEditCode, item, 0, text);
    };
    connect(m_popupList, &CPopUpListBox::EndOfEdit, this, forward);
    connect(m_popupEdit, &CPopUpEdit::EndOfEdit, this, forward);
}

void CGeneralListCtrl::OnDblClick(int row, int column)
{
    const std::string text = GetItemText(row, column);
    const TEditType kind = GetCellData(row, column);
    // Needs a record and a kind other than 0. Over empty space or a group header the row is -1,
    // FindRecord gives null and no editor opens.
    if (FindRecord(row) != nullptr && kind != 0 && column >= 0) {
        QRect cell = GetCellRect(row, column);
        // The rectangle is turned from view into screen coordinates. Raising its top by 2 pixels
        // afterwards leaves the bottom in place and so makes it 2 lower in height.
        cell.moveTopLeft(viewport()->mapToGlobal(cell.topLeft()));
        cell.setTop(cell.top() + 2);
        EnsureEditors();
        m_popupEdit->resize(m_header->sectionSize(column), 16);
        auto* popup = new CPopup;
        m_popup = popup;
        // Kept beyond this call, because EndInPlaceEdit has to know which of the two editors holds
        // the result.
        m_listEditing = kind == 1;
        if (m_listEditing) {
            FillYesNoList();
            FitPopupList();
            popup->ShowAt(m_popupList, this, cell, m_popupList->GetPopupEvents(), text, 0, true);
        } else {
            popup->ShowAt(m_popupEdit, this, cell, m_popupEdit->GetPopupEvents(), text, 0, true);
        }
    }
    // Sent for any double click, with or without an editor, and with the text the cell had before
    // an edit.
    Q_EMIT Notify(kDoubleClickCode, row, column, QString::fromStdString(text));
}

CPopup* CGeneralListCtrl::GetOpenPopup() const
{
    return m_popup.data();
}

void CGeneralListCtrl::FillYesNoList()
{
    EnsureEditors();
    // The same list box serves one edit after another, so the old entries have to go first. The
    // translated word that is chosen is also what ends up in the cell.
    m_popupList->clear();
    m_popupList->addItem(QString::fromStdString(Translate("Yes")));
    m_popupList->addItem(QString::fromStdString(Translate("No")));
}

void CGeneralListCtrl::FitPopupList()
{
    EnsureEditors();
    const int items = std::min(m_popupList->count(), 10);
    // For an empty list the hint is -1, and the font's height takes its place. Two entries 16 high
    // give a list 48 high, one entry's room more than needed, and beyond 10 entries it does not
    // grow.
    const int itemHeight = std::max(m_popupList->sizeHintForRow(0), fontMetrics().height());
    m_popupList->resize(m_popupList->width(), (items + 1) * itemHeight);
}

// Takes the text from the editor that was open and writes it to the cell remembered at the mouse
// click. With no entry selected in the list the cell becomes empty.
int CGeneralListCtrl::EndInPlaceEdit()
{
    std::string text;
    if (m_listEditing) {
        const QList<QListWidgetItem*> selected = m_popupList->selectedItems();
        if (!selected.isEmpty())
            text = selected.front()->text().toStdString();
    } else if (m_popupEdit != nullptr) {
        text = m_popupEdit->text().toStdString();
    }
    // Checks the cell again, so a row that has been deleted in the meantime is simply not written.
    SetItemText(m_editRow, m_editColumn, text);
    viewport()->update();
    return 0;
}

bool CGeneralListCtrl::event(QEvent* event)
{
    // The popup reports the end of an edit as an event of this type, which is consumed here;
    // everything else goes to the tree.
    if (event->type() == CEndInPlaceEditEvent::EventType()) {
        EndInPlaceEdit();
        return true;
    }
    return QTreeView::event(event);
}

void CGeneralListCtrl::ShowHeaderMenu(const QPoint& globalPosition)
{
    std::unique_ptr<QMenu> loaded = LoadMenu(kHeaderMenuId, this);
    if (!loaded)
        return;
    TranslateMenu(loaded.get());
    // The menu opens without waiting and so outlives this method. It is taken from the smart
    // pointer and deletes itself when it closes.
    QMenu* menu = loaded.release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, menu, [](QAction* action) {
        bool valid = false;
        // Entries whose property is missing or not a number post nothing.
        const unsigned id = action->property("commandId").toUInt(&valid);
        if (valid)
            PostCommand(id);
    });
    menu->popup(globalPosition);
}
