#pragma once

#include <string>
#include <string_view>
#include <vector>

// The highest label number a label file may give: a larger one would make a list of that many
// empty labels out of one line.
inline constexpr int kMaxLabelNumber = 10000;

// Adds the labels of a label file's text ("n=text" lines, n from 1) to the list: each text
// trimmed, translated and its "%s" doubled, a text seen before in the same text given one more
// trailing blank than the last repeat, and inserted at position n - 1. Lines without '=' and
// numbers outside 1 to kMaxLabelNumber are skipped.
void AddLabelLines(std::vector<std::string>& labels, std::string_view text);
