#pragma once

#include <vector>

class CTrevantorGen;

// One pass of the repair over the gene's items: the orders a block may not serve go to the
// block of their pair (or their group's), and with shifts a block met out of turn moves to the
// front or the back. followerRows is the pass's scratch table, sized by the gene. True when a
// group's pair rejected a member that went ahead of its block, so that another pass may place
// the rest of the group.
bool RepairPass(CTrevantorGen& gene, std::vector<int>& followerRows);

// Whether a pass over the gene's items finds anything to move; the items stay as they are.
bool RepairWouldMove(CTrevantorGen& gene);

// The block of each position of items as a pass sees it: the row of the last separator that
// opens one (a towed trailer's opens none) and the own row of the last driver met; -1 none.
struct TRepairRows
{
    std::vector<int> block;
    std::vector<int> driver;
};
void RepairRowsOf(const unsigned short* items, int length, TRepairRows& rows);
// Whether the order (index), put in the block of pair row (its driver's own row driverRow) of a
// sequence a pass leaves as it is, leaves the sequence so as well: then a trial insertion of it
// needs no repair.
bool RepairKeepsOrder(int index, int row, int driverRow);
