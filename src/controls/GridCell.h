#pragma once

#include "KLV/Utils.h"
#include "KLV/Variant.h"

#include <cstdint>
#include <string>

// The pieces of the spreadsheet grid's cell store: a cell, the item descriptor exchanged with
// SetItem and GetItem, a cell address and a range. No Qt: the store is tested without a display.

// Stands for the grid's own colour in a cell or item (the same value as kDefaultColor of the
// drawing utilities, which need QtGui).
inline constexpr ColorRef kGridDefaultColour = 0xFF000000;

// State bits of a cell.
inline constexpr std::uint32_t kGridStateFocused = 0x01;
inline constexpr std::uint32_t kGridStateSelected = 0x02;
inline constexpr std::uint32_t kGridStateDropHighlighted = 0x04;
inline constexpr std::uint32_t kGridStateReadOnly = 0x08;
inline constexpr std::uint32_t kGridStateModified = 0x20;

// Notifications a grid sends its owner with the cell concerned.
inline constexpr int kGridNotifyFocusLeaving = -100;  // the focus is about to leave the cell
inline constexpr int kGridNotifyFocusReceived = -101; // the cell has received the focus
inline constexpr int kGridNotifyTextChanging = -105;  // editing starts, Delete, paste, cut
inline constexpr int kGridNotifyTextChanged = -106;   // the text changed or its editing ended
inline constexpr int kGridNotifyDragStarting = -109;  // top-left cell of the dragged range

// Mask bits of an item descriptor: which fields SetItem writes and GetItem reads.
inline constexpr unsigned kGridMaskText = 0x01;
inline constexpr unsigned kGridMaskImage = 0x02;
inline constexpr unsigned kGridMaskData = 0x04;
inline constexpr unsigned kGridMaskState = 0x08;
inline constexpr unsigned kGridMaskBkColour = 0x10;
inline constexpr unsigned kGridMaskFgColour = 0x20;
inline constexpr unsigned kGridMaskFormat = 0x40;
inline constexpr unsigned kGridMaskFont = 0x80;

// Text format bits of a cell, numbered as the drawing flags the grids were written against.
inline constexpr std::uint32_t kGridFormatCentre = 0x01;
inline constexpr std::uint32_t kGridFormatRight = 0x02;
inline constexpr std::uint32_t kGridFormatVerticalCentre = 0x04;
inline constexpr std::uint32_t kGridFormatBottom = 0x08;
inline constexpr std::uint32_t kGridFormatWordBreak = 0x10;
inline constexpr std::uint32_t kGridFormatSingleLine = 0x20;
inline constexpr std::uint32_t kGridFormatNoPrefix = 0x800;

// A font description (what a cell or the grid draws with); a pixel size of 0 is the face's
// default size.
struct TGridFont
{
    std::string faceName;
    int pixelSize = 0;
    int weight = 400; // 400 normal, 600 semi-bold, 700 bold
    bool italic = false;

    bool operator==(const TGridFont&) const = default;
};

// A cell address; (-1,-1) when not set.
struct CCellID
{
    int row = -1;
    int col = -1;

    CCellID() = default;
    CCellID(int rowIndex, int columnIndex) : row(rowIndex), col(columnIndex) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID&) const = default;
};

// An inclusive range of cells; all -1 when empty.
struct CCellRange
{
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;

    bool IsValid() const
    {
        return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && minRow <= maxRow &&
               minCol <= maxCol;
    }
    bool Contains(int row, int col) const
    {
        return IsValid() && row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
    bool operator==(const CCellRange&) const = default;
};

// One cell. Plain and movable: a row is a vector of them. The font is an index into the grid's
// small font table (0 is the grid's own font), so the usual cell carries no font of its own.
struct CGridCell
{
    std::string text;
    trv::Variant value; // the typed value of the typed sort
    std::uint32_t state = 0;
    std::uint32_t format = 0;
    int image = -1; // index in the grid's image list, -1 none
    ColorRef bkColour = kGridDefaultColour;
    ColorRef fgColour = kGridDefaultColour;
    std::int32_t data = -1; // the owner's free value
    int rowTag = -1;        // the entity grids keep the line a row shows here
    std::uint16_t font = 0; // index in the grid's font table
    bool greyed = false;    // the default colours become the greyed ones
};

// The item descriptor of SetItem, GetItem and the end-of-edit notification. Row, column, mask,
// state, format and image are the caller's to fill.
struct TGridItem
{
    int row = 0;
    int col = 0;
    unsigned mask = 0;
    std::uint32_t state = 0;
    std::uint32_t format = 0;
    std::string text;
    int image = -1;
    ColorRef bkColour = kGridDefaultColour;
    ColorRef fgColour = kGridDefaultColour;
    std::int32_t data = 0;
    TGridFont font{"", 0, 0, false};
    int greyed = 0;
    int rowTag = -1;
};
