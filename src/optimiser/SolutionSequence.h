#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TGenEngine;

// An engine's sequence as a plan keeps it: a 32-bit 0, a 32-bit item count n, then n 16-bit
// items, all little-endian.

std::vector<unsigned char> EncodeSolutionSequence(const unsigned short* items, int count);

// The bytes the sequence at the start of `data` takes, its items put into `items`; 0, and
// `items` untouched, when the leading word is not 0, the count is negative or above what 16-bit
// items allow, or the body is shorter than the count says. Exactly the reserved word alone
// (4 bytes, as a plan saved without an engine holds) is an empty sequence.
std::size_t DecodeSolutionSequence(const unsigned char* data, std::size_t size,
                                   std::vector<unsigned short>& items);

// The file holds exactly one sequence. False when it cannot be written.
bool WriteSolutionSequenceFile(const std::string& path, const unsigned short* items, int count);
// The reserved word alone: the file of a plan saved without a sequence. False when it cannot be
// written.
bool WriteNoSolutionSequenceFile(const std::string& path);
// False, and `items` untouched, when the file cannot be read, is refused by
// DecodeSolutionSequence or holds bytes after the sequence.
bool ReadSolutionSequenceFile(const std::string& path, std::vector<unsigned short>& items);

// The engine's incumbent sequence, read under its best-gene lock.
std::vector<unsigned short> SaveSolution(TGenEngine& engine);
