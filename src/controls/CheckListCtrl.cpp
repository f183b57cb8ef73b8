/*
 * Keeps each row's flag word and its state image in step, and turns left presses on the check
 * image into toggles. A press is hit-tested against the row and the image's width, ToggleCheck
 * flips the flag and image, and the signal is queued before the base class handles the press.
 * Images are numbered from 1 in the order they are loaded, and a row without a check box gets
 * none.
 */
#include "controls/CheckListCtrl.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <stdexcept>

namespace {

// The width of a check image when the owner has loaded none.
constexpr int kDefaultStateImageWidth = 16;

// The style's check box in the state a row image stands for.
QPixmap CheckImage(const QWidget& list, bool checked, bool enabled)
{
    QPixmap image(kDefaultStateImageWidth, kDefaultStateImageWidth);
    image.fill(Qt::transparent);
    QStyleOptionButton box;
    box.rect = image.rect().adjusted(1, 1, -1, -1);
    box.palette = list.palette();
    box.state = (checked ? QStyle::State_On : QStyle::State_Off) |
                (enabled ? QStyle::State_Enabled : QStyle::State_None);
    QPainter painter(&image);
    list.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, &list);
    return image;
}

} // namespace

CChkGeneralListCtrl::CChkGeneralListCtrl(QWidget* parent) : CGeneralListCtrl(parent)
{
    // Until the owner gives images of its own: unchecked, checked, then both locked.
    SetStateImages({CheckImage(*this, false, true), CheckImage(*this, true, true),
                    CheckImage(*this, false, false), CheckImage(*this, true, false)});
}

void CChkGeneralListCtrl::SetStateImages(std::vector<QPixmap> images)
{
    // Counted before the move below, which may leave the vector empty.
    m_stateImageCount = static_cast<int>(images.size());
    SetStateImageList(std::move(images));
}

int CChkGeneralListCtrl::StateImageOf(std::uint16_t flags) const
{
    // Changeable rows use images 1 and 2, locked ones 3 and 4. Flags 7 (box, checked, changeable)
    // give 2; flags 3 (checked but locked) give 4, or 3 when fewer than four images are loaded.
    const bool checked = (flags & kChecked) != 0;
    if ((flags & kMayChange) != 0)
        return checked ? 2 : 1;
    if (!checked)
        return 3;
    return m_stateImageCount < 4 ? 3 : 4;
}

int CChkGeneralListCtrl::AddCheckRow(int row, int column, const std::string& text,
                                     bool withCheckBox, bool checked, bool disabled, int rowData)
{
    if (column != 0)
        return SetItemText(row, column, text) ? row : -1;
    std::uint16_t flags = 0;
    if (withCheckBox) {
        flags = kHasCheckBox;
        if (checked)
            flags |= kChecked;
        if (!disabled)
            flags |= kMayChange;
    }
    // A disabled row stores m_disabledRowData instead of the caller's rowData, with or without a
    // check box.
    const int added =
        InsertRow(text, row, 0, 0xFFFFFFFF, 0xFFFFFFFF, disabled ? m_disabledRowData : rowData);
    // Flags and image go to the index InsertRow returned, not to the one asked for.
    RowFlags(added) = flags;
    if (withCheckBox)
        SetItemStateImage(added, StateImageOf(flags));
    return added;
}

std::uint16_t CChkGeneralListCtrl::GetRowFlags(int row) const
{
    // A row outside the list reads as 0, so IsChecked answers false there, whereas ToggleCheck
    // throws.
    return row >= 0 && row < GetItemCount() ? RowFlags(row) : 0;
}

void CChkGeneralListCtrl::PostCheckChanged(int row, int checked)
{
    // Posted, as the message was: the parent hears of it once the click is handled.
    QMetaObject::invokeMethod(
        this, [this, row, checked] { Q_EMIT CheckChanged(row, checked); }, Qt::QueuedConnection);
}

void CChkGeneralListCtrl::ToggleCheck(int row)
{
    if (row < 0 || row >= GetItemCount())
        throw std::out_of_range("CChkGeneralListCtrl::ToggleCheck: row " + std::to_string(row));
    std::uint16_t& flags = RowFlags(row);
    if ((flags & kMayChange) == 0)
        return;
    // Only changeable rows get this far, so the literal images 2 and 1 agree with StateImageOf.
    if ((flags & kChecked) == 0) {
        flags |= kChecked;
        SetItemStateImage(row, 2);
        m_lastToggledRow = row;
        PostCheckChanged(row, 1);
        return;
    }
    flags &= static_cast<std::uint16_t>(~kChecked);
    SetItemStateImage(row, 1);
    PostCheckChanged(row, 0);
    // The queued signal is delivered later, so its receivers already read -1 here after an
    // uncheck.
    m_lastToggledRow = -1;
}

void CChkGeneralListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CGeneralListCtrl::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int row = HitTestRow(point);
    // Needs the previous left press to have hit the same row; check column 0 turns this test off.
    if (m_checkColumn != 0 && row == m_lastClickedRow && m_checkColumn < GetColumnCount()) {
        int left = 0;
        for (int column = 0; column < m_checkColumn; ++column)
            left += header()->sectionSize(column);
        const int right = left + header()->sectionSize(m_checkColumn);
        if (point.x() >= left && point.x() < right)
            OnCheckColumnClick(row, m_checkColumn);
    }
    // Updated only after the comparison above, which needs the row of the previous press.
    m_lastClickedRow = row;
    if (row >= 0 && GetItemStateImage(row) > 0) {
        // Only a click on the check image toggles it.
        const QRect cell = GetCellRect(row, 0);
        // The first image's width stands for all of them. With a cell starting at x = 0 and
        // 16-pixel images, x from 0 to 15 toggles.
        const int imageWidth = GetStateImageList().empty() ? kDefaultStateImageWidth
                                                           : GetStateImageList().front().width();
        if (point.x() >= cell.left() && point.x() < cell.left() + imageWidth)
            ToggleCheck(row);
    }
    CGeneralListCtrl::mousePressEvent(event);
}
