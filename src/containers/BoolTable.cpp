/*
 * Edits, compares and stores a matrix of bits packed into 32-bit words. Insertions, removals and
 * resizing all go through Rebuild, which fills a fresh table by CopyBitsFrom and then moves it in,
 * so a failed allocation leaves the old table as it was. Reading likewise gathers the words aside
 * and replaces the members last. Created tables and tables read back can have different row
 * lengths for the same columns, so each word is located by its own table's m_wordsPerRow.
 */
#include "containers/BoolTable.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <vector>

namespace {

constexpr std::uint32_t allOnes = 0xFFFFFFFFu;

// Words read per step, so a corrupt row count costs no more memory than the data present.
constexpr std::int64_t readChunkWords = 1 << 16;

int WordCount(int wordsPerRow, int rows)
{
    // Multiplied in 64 bits: 70000 words by 70000 rows would overflow an int before the check
    // could see it. A negative product counts as 0.
    const std::int64_t count = std::int64_t{wordsPerRow} * rows;
    if (count > INT_MAX)
        throw std::bad_array_new_length();
    return count > 0 ? static_cast<int>(count) : 0;
}

void PutInt32(std::ostream& stream, std::uint32_t value)
{
    // Shifting puts the low byte first on any machine: 0x0102 is written as 02 01 00 00.
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    stream.write(bytes, 4);
}

std::uint32_t FromLittleEndian(const unsigned char* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

bool GetInt32(std::istream& stream, std::int32_t& value)
{
    unsigned char bytes[4];
    if (!stream.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    value = static_cast<std::int32_t>(FromLittleEndian(bytes));
    return true;
}

// Reads count little-endian words; false when the stream ends first.
bool GetWords(std::istream& stream, std::int64_t count, std::vector<std::uint32_t>& words)
{
    std::vector<unsigned char> bytes;
    while (std::int64_t(words.size()) < count) {
        // A count of 100000 is read as 65536 words and then 34464; the second step's memory is
        // taken only once the first step's bytes have arrived.
        const std::int64_t chunk = std::min(readChunkWords, count - std::int64_t(words.size()));
        bytes.resize(static_cast<std::size_t>(chunk) * 4);
        if (!stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
            return false;
        for (std::size_t offset = 0; offset < bytes.size(); offset += 4)
            words.push_back(FromLittleEndian(bytes.data() + offset));
    }
    return true;
}

} // namespace

CBoolTable& CBoolTable::operator=(const CBoolTable& other)
{
    if (this == &other)
        return *this;
    // The word layout travels with the words: a table read from a file has 32 * wordsPerRow
    // columns, so wordsPerRow cannot be recomputed from the column count.
    m_words = other.m_words;
    m_wordsPerRow = other.m_wordsPerRow;
    m_columns = other.m_columns;
    m_rows = other.m_rows;
    return *this;
}

void CBoolTable::Create(int columns, int rows)
{
    // 40 columns take 2 words and 64 take 3: an exact multiple of 32 still gets the extra word.
    const int wordsPerRow = columns / 32 + 1;
    // Computed before the old words are freed, so a size too large throws with the table intact.
    const int count = WordCount(wordsPerRow, rows);
    m_words.Free();
    if (count > 0)
        m_words.ResizeZeroed(count);
    m_wordsPerRow = wordsPerRow;
    m_columns = columns;
    m_rows = rows;
}

void CBoolTable::SetRange(int from, int to, int row)
{
    if (to < from || m_columns <= 0)
        return;
    from = std::clamp(from, 0, m_columns - 1);
    to = std::clamp(to, 0, m_columns - 1);
    const int first = row * m_wordsPerRow + from / 32;
    const int last = row * m_wordsPerRow + to / 32;
    // For 5 to 40, lowMask is 0xFFFFFFE0 (bits 5 to 31 of the first word) and highMask is 0x1FF
    // (bits 0 to 8 of the second).
    const std::uint32_t lowMask = allOnes << (from % 32);
    const std::uint32_t highMask = allOnes >> (31 - to % 32);
    // Inside one word the masks must be intersected; applied one after the other they would set
    // bits outside the range.
    if (first == last) {
        m_words[first] |= lowMask & highMask;
        return;
    }
    m_words[first] |= lowMask;
    for (int word = first + 1; word < last; ++word)
        m_words[word] = allOnes;
    m_words[last] |= highMask;
}

void CBoolTable::ClearAll()
{
    std::fill(m_words.begin(), m_words.end(), 0u);
}

bool CBoolTable::AnySet() const
{
    return std::any_of(m_words.begin(), m_words.end(),
                       [](std::uint32_t word) { return word != 0; });
}

void CBoolTable::SetAll()
{
    // Goes through SetRange rather than filling the words, because AnySet and the comparison look
    // at whole words and would count bits set beyond the last column.
    for (int row = 0; row < m_rows; ++row)
        SetRange(0, m_columns - 1, row);
}

// An edge with a negative shift drops the row or column at the edge itself. With columnEdge 3 and
// columnShift -1, bit 2 stays, bit 3 is lost and bit 4 becomes bit 3.
void CBoolTable::CopyBitsFrom(const CBoolTable& source, int columnEdge, int columnShift,
                              int rowEdge, int rowShift)
{
    for (int row = 0; row < source.m_rows; ++row) {
        if (row == rowEdge && rowShift < 0)
            continue;
        const int newRow = row < rowEdge ? row : row + rowShift;
        // Rows that do not fit the new table are dropped, which is how Resize shrinks; columns are
        // treated the same below.
        if (newRow >= m_rows)
            continue;
        const std::uint32_t* words = source.m_words.GetData() + row * source.m_wordsPerRow;
        for (int word = 0; word < source.m_wordsPerRow; ++word) {
            // bits & (bits - 1) clears the lowest set bit, so the loop runs once per set bit:
            // 10100 in binary yields columns 2 and 4 of its word.
            for (std::uint32_t bits = words[word]; bits != 0; bits &= bits - 1) {
                const int column = word * 32 + std::countr_zero(bits);
                if (column >= source.m_columns || (column == columnEdge && columnShift < 0))
                    continue;
                const int newColumn = column < columnEdge ? column : column + columnShift;
                if (newColumn < m_columns)
                    SetBit(newColumn, newRow);
            }
        }
    }
}

void CBoolTable::Rebuild(int columns, int rows, int columnEdge, int columnShift, int rowEdge,
                         int rowShift)
{
    CBoolTable rebuilt;
    rebuilt.Create(columns, rows);
    rebuilt.CopyBitsFrom(*this, columnEdge, columnShift, rowEdge, rowShift);
    *this = std::move(rebuilt);
}

void CBoolTable::InsertRow(int row)
{
    if (row < 0 || row > m_rows)
        return;
    // INT_MAX as an edge is beyond every index, so the columns stay where they are. Rows from the
    // given one on move down by one and leave it clear.
    Rebuild(m_columns, m_rows + 1, INT_MAX, 0, row, 1);
}

void CBoolTable::RemoveRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    Rebuild(m_columns, m_rows - 1, INT_MAX, 0, row, -1);
}

void CBoolTable::InsertColumn(int column)
{
    if (column < 0 || column > m_columns)
        return;
    Rebuild(m_columns + 1, m_rows, column, 1, INT_MAX, 0);
}

void CBoolTable::RemoveColumn(int column)
{
    if (column < 0 || column >= m_columns)
        return;
    Rebuild(m_columns - 1, m_rows, column, -1, INT_MAX, 0);
}

void CBoolTable::Resize(int columns, int rows)
{
    Rebuild(columns, rows, INT_MAX, 0, INT_MAX, 0);
}

bool CBoolTable::operator!=(const CBoolTable& other) const
{
    if (m_columns != other.m_columns || m_rows != other.m_rows)
        return true;
    if (m_words.GetSize() == 0 || other.m_words.GetSize() == 0)
        return m_words.GetSize() != other.m_words.GetSize();
    if (m_wordsPerRow == other.m_wordsPerRow)
        return !std::equal(m_words.begin(), m_words.end(), other.m_words.begin());
    // Same size, different layouts (a table read back against a created one): compare row by
    // row, a word missing on one side counting as clear.
    const int widest = std::max(m_wordsPerRow, other.m_wordsPerRow);
    // A 40-column table read back has 64 columns in 2 words per row, while one created with 64
    // columns has 3; they are equal when their bits agree and the third word is clear.
    for (int row = 0; row < m_rows; ++row) {
        for (int word = 0; word < widest; ++word) {
            const std::uint32_t mine =
                word < m_wordsPerRow ? m_words[row * m_wordsPerRow + word] : 0u;
            const std::uint32_t theirs =
                word < other.m_wordsPerRow ? other.m_words[row * other.m_wordsPerRow + word] : 0u;
            if (mine != theirs)
                return true;
        }
    }
    return false;
}

bool CBoolTable::Save(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // Flushed here so that a write error still held in the buffer shows in the result instead of
    // being lost when the file closes.
    return WriteTo(file) && file.flush();
}

bool CBoolTable::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    return ReadFrom(file);
}

bool CBoolTable::WriteTo(std::ostream& stream) const
{
    PutInt32(stream, static_cast<std::uint32_t>(m_wordsPerRow));
    PutInt32(stream, static_cast<std::uint32_t>(m_rows));
    for (std::uint32_t word : m_words)
        PutInt32(stream, word);
    return bool(stream);
}

bool CBoolTable::ReadFrom(std::istream& stream)
{
    std::int32_t wordsPerRow = 0;
    std::int32_t rows = 0;
    if (!GetInt32(stream, wordsPerRow) || !GetInt32(stream, rows))
        return false;
    // Sizes a table can have: the column count 32 * wordsPerRow and the word count fit an int,
    // and rows need words.
    if (wordsPerRow < 0 || rows < 0 || wordsPerRow > INT_MAX / 32 ||
        (wordsPerRow == 0 && rows != 0))
        return false;
    const std::int64_t count = std::int64_t{wordsPerRow} * rows;
    if (count > INT_MAX)
        return false;
    std::vector<std::uint32_t> words;
    if (!GetWords(stream, count, words))
        return false;

    // The members change only after all words have been read and the block allocated, so a failure
    // up to here leaves the table unchanged, though the stream has moved on.
    CAutoArray<std::uint32_t> block(static_cast<int>(count));
    std::copy(words.begin(), words.end(), block.begin());
    m_words = std::move(block);
    m_wordsPerRow = wordsPerRow;
    m_rows = rows;
    m_columns = 32 * wordsPerRow;
    return true;
}
