#pragma once

#include <cstddef>
#include <vector>

class CTrevantorGen;

// The tables a pass fills. They are scratch, filled again by every pass: a workspace keeps one
// set for the genes evaluated in it, where a set per gene grew with the population.
struct TRepairTables
{
    struct TMovedOrder
    {
        int order = -1;    // order index
        int position = -1; // its position in the sequence
    };
    std::vector<TMovedOrder> movedOrders;
    std::vector<int> groupRows;    // per group head order: the pair row holding it, -1 none
    std::vector<int> blockStarts;  // per pair row: its separator's position, -1 absent
    std::vector<int> blockEnds;    // per pair row: its block's last position, then its follower
    std::vector<int> rowsInOrder;  // pair rows in the order their separators appear
    std::vector<int> followerRows; // per node of the positions' list: the block it follows

    // Sized to the orders, the pairs and the nodes of the positions' list where they differ.
    void Fit(std::size_t orders, std::size_t pairs, std::size_t nodes);
    // Gives the storage back; Fit sizes the tables again.
    void Release();
};

// One pass of the repair over the gene's items, with the tables of its workspace in use: the
// orders a block may not serve go to the block of their pair (or their group's), and with shifts
// a block met out of turn moves to the front or the back. True when a group's pair rejected a
// member that went ahead of its block, so that another pass may place the rest of the group.
bool RepairPass(CTrevantorGen& gene);

// Whether a pass over the gene's items (or over items, length of them, with the gene's tables)
// finds anything to move; the items stay as they are.
bool RepairWouldMove(CTrevantorGen& gene);
bool RepairWouldMove(CTrevantorGen& gene, const unsigned short* items, int length);

// The block of each position of items as a pass sees it: the row of the last separator that
// opens one (a towed trailer's opens none) and the own row of the last driver met; -1 none.
struct TRepairRows
{
    std::vector<int> block;
    std::vector<int> driver;
};
void RepairRowsOf(const unsigned short* items, int length, TRepairRows& rows);
// RepairRowsOf's rows of one position, walked back from it: a placement asks a few positions of
// a long sequence.
void RepairRowsAt(const unsigned short* items, int position, int& block, int& driver);
// Whether the order (index), put in the block of pair row (its driver's own row driverRow) of a
// sequence a pass leaves as it is, leaves the sequence so as well: then a trial insertion of it
// needs no repair.
bool RepairKeepsOrder(int index, int row, int driverRow);
// Where a pass puts the order (index) found ahead of every block of items, a sequence it leaves
// as it is: the position of items the order then follows, -1 where it stays ahead of them, -2
// where only the pass can tell (an order of a group, or its pair opens more than one block). A
// trial at the front so needs no pass over the whole sequence.
int RepairFrontPlace(int index, const unsigned short* items, int length);

// The sequence a search's moves start from, for telling without a pass over a whole moved
// sequence that the pass would leave it as it is: the reference itself is walked once, then a
// move only asks about the positions it changed and those whose block those changes changed.
class CRepairReference
{
  public:
    // The reference's items (copied); unchanged items keep what was learnt of them.
    void Set(const unsigned short* items, int length);
    void Clear();
    // True where a pass over gene's items surely finds nothing to move; false where it may
    // (then only the pass can tell). The first ask after Set walks the reference with the
    // gene's tables.
    bool LeavesAsItIs(CTrevantorGen& gene);

  private:
    enum class EWalked
    {
        Not,
        Kept, // the pass leaves the reference as it is
        Moved,
    };
    void Learn(CTrevantorGen& gene);
    // Whether the separators among items[first..last] are the reference's there, in order.
    bool SameSeparators(const unsigned short* items, int first, int last) const;

    std::vector<unsigned short> m_items;
    EWalked m_walked = EWalked::Not;
    TRepairRows m_rows;
    // Per order: the block and driver rows the reference's walk met it in; an order of a group
    // or of a prefixed resource gets a block no walk meets, so that a move always asks about
    // it.
    std::vector<int> m_blockOf;
    std::vector<int> m_driverOf;
};
