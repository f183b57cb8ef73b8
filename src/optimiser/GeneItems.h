#pragma once

#include <vector>

// The items of a planning gene: an item below the pair count names a pair row (a vehicle
// separator), from there on an order, and from the order count on a split piece.

// The items a random gene is drawn from, in the order they are collected.
void FillRandomPool(std::vector<unsigned short>& pool);
// Whether the order has a split piece among the items: partitions on, the order among the first
// partition count, plannable and allowed to split.
bool HasSplitPiece(int orderIndex);
