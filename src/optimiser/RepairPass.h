#pragma once

#include <vector>

class CTrevantorGen;

// One pass of the repair over the gene's items: the orders a block may not serve go to the
// block of their pair (or their group's), and with shifts a block met out of turn moves to the
// front or the back. followerRows is the pass's scratch table, sized by the gene. True when a
// group's pair rejected a member that went ahead of its block, so that another pass may place
// the rest of the group.
bool RepairPass(CTrevantorGen& gene, std::vector<int>& followerRows);
