#pragma once

// A notification the grid sent its owner, as the grid's tests record it.

#include <ostream>

struct Note
{
    int code, row, col;
    bool operator==(const Note&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Note& note)
{
    return out << "{" << note.code << ", " << note.row << ", " << note.col << "}";
}
