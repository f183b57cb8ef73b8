/*
 * Turns an engine's best sequence into bytes and back, in memory and in files. SaveSolution copies
 * the items out of the engine, EncodeSolutionSequence lays them out for writing, and
 * ReadSolutionSequenceFile passes what it read through DecodeSolutionSequence. Words are built
 * byte by byte, so the layout does not depend on the machine's byte order. Readers fill a local
 * vector and swap it in only on success.
 */
#include "optimiser/SolutionSequence.h"

#include "KLV/GenEngine.h"
#include "optimiser/EngineStart.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {
constexpr std::size_t kReservedBytes = 4;
constexpr std::size_t kHeaderBytes = 8;

void PutWord(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    // The lowest byte goes first: 0x1234 in two bytes becomes 0x34, 0x12.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::uint32_t GetWord(const unsigned char* data, int bytes)
{
    std::uint32_t value = 0;
    // The cast comes before the shift because a byte promoted to int could be shifted into the
    // sign bit.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return value;
}
} // namespace

std::vector<unsigned char> EncodeSolutionSequence(const unsigned short* items, int count)
{
    std::vector<unsigned char> out;
    // A negative count is written as an empty sequence, and items is then not read. Three items
    // take 8 + 6 = 14 bytes.
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    out.reserve(kHeaderBytes + 2 * n);
    PutWord(out, 0, 4);
    PutWord(out, static_cast<std::uint32_t>(n), 4);
    for (std::size_t i = 0; i < n; ++i)
        PutWord(out, items[i], 2);
    return out;
}

std::size_t DecodeSolutionSequence(const unsigned char* data, std::size_t size,
                                   std::vector<unsigned short>& items)
{
    // The pointer and size are tested before the first word is read, so the order of these
    // conditions matters.
    if (data == nullptr || size < kReservedBytes || GetWord(data, kReservedBytes) != 0)
        return 0;
    // The reserved word alone: a plan saved without an engine holds no sequence.
    if (size == kReservedBytes) {
        items.clear();
        return kReservedBytes;
    }
    if (size < kHeaderBytes)
        return 0;
    // Read as signed, so a count with the top bit set turns negative and is refused. Bounding it
    // here also keeps the length below small.
    const auto count = static_cast<std::int32_t>(GetWord(data + 4, 4));
    if (count < 0 || count > kMostPlanningItems)
        return 0;
    const std::size_t length = kHeaderBytes + 2 * static_cast<std::size_t>(count);
    // Extra bytes are accepted; the caller learns from the returned length where the sequence
    // ended.
    if (size < length)
        return 0;
    std::vector<unsigned short> read(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < read.size(); ++i)
        read[i] = static_cast<unsigned short>(GetWord(data + kHeaderBytes + 2 * i, 2));
    items.swap(read);
    return length;
}

namespace {
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a failed write to light, which the stream's destructor would drop
    // silently.
    return static_cast<bool>(file.flush());
}
} // namespace

bool WriteSolutionSequenceFile(const std::string& path, const unsigned short* items, int count)
{
    return WriteBytes(path, EncodeSolutionSequence(items, count));
}

bool WriteNoSolutionSequenceFile(const std::string& path)
{
    return WriteBytes(path, std::vector<unsigned char>(kReservedBytes, 0));
}

bool ReadSolutionSequenceFile(const std::string& path, std::vector<unsigned short>& items)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // A sequence is at most 8 + 2 x 65,536 bytes; reading one byte more tells a longer file.
    constexpr std::size_t kLongest = kHeaderBytes + 2 * kMostPlanningItems;
    std::vector<unsigned char> bytes(kLongest + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Reading past the end sets the stream's fail state for any normal file, so the byte count is
    // used and not that state.
    const auto size = static_cast<std::size_t>(file.gcount());
    std::vector<unsigned short> read;
    const std::size_t used = DecodeSolutionSequence(bytes.data(), size, read);
    // An empty file decodes to 0 and is refused, while the 4-byte file of a plan without a
    // sequence succeeds with no items.
    if (used == 0 || used != size)
        return false;
    items.swap(read);
    return true;
}

std::vector<unsigned short> SaveSolution(TGenEngine& engine)
{
    // Held until the returned copy is built, so the incumbent cannot be replaced under this lock
    // halfway through.
    std::lock_guard best(engine.GetBestGeneLock());
    const TGen* incumbent = engine.Incumbente("CTrevantorEngine::SaveSolution", false, false);
    // Without an incumbent the result is empty; WriteSolutionSequenceFile would store that as 8
    // bytes with a count of 0, not as the reserved word alone.
    if (incumbent == nullptr)
        return {};
    return std::vector<unsigned short>(incumbent->GetItems(),
                                       incumbent->GetItems() + incumbent->GetLength());
}
