#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>

// When a member of the search's thread team (KLV/GenTeam.h) stays out of the loops on time.
// Times are wall and held nanoseconds: held is the part of the wall time the system kept the
// thread off its processor.

// The share of its recent loop time a thread spent held off its processor, in thousandths: its
// last loops weigh most.
class THeldShare
{
  public:
    void Add(std::pair<std::int64_t, std::int64_t> wallAndHeld)
    {
        m_wall = m_wall * kKept + static_cast<double>(wallAndHeld.first);
        m_held = m_held * kKept + static_cast<double>(wallAndHeld.second);
    }
    int PerMille() const { return m_wall > 0 ? static_cast<int>(1000 * m_held / m_wall) : 0; }

  private:
    static constexpr double kKept = 15.0 / 16.0;
    double m_wall = 0;
    double m_held = 0;
};

// The members' shares of time held, each written by its member after each loop on time.
class THeldShares
{
  public:
    void Set(int member, int perMille)
    {
        if (member < kMostMembers)
            m_shares[member].store(perMille, std::memory_order_relaxed);
    }
    int Get(int member) const
    {
        return member < kMostMembers ? m_shares[member].load(std::memory_order_relaxed) : 0;
    }

    // The lower median of the first members' shares (members >= 1).
    int Median(int members) const
    {
        std::array<int, kMostMembers> shares;
        const int count = std::min(members, kMostMembers);
        for (int k = 0; k < count; ++k)
            shares[k] = m_shares[k].load(std::memory_order_relaxed);
        const int middle = (count - 1) / 2;
        std::nth_element(shares.begin(), shares.begin() + middle, shares.begin() + count);
        return shares[middle];
    }

  private:
    static constexpr int kMostMembers = 256;
    std::array<std::atomic<int>, kMostMembers> m_shares{};
};

// When a helper stays out of the loops on time, and for how long. A helper that shares its
// processor with other work is descheduled for milliseconds at a time (at nice 10 beside a
// program at nice 0, for nine tenths of the time), and each loop it is inside when that happens
// waits for it while the other members idle. Out of the loops it holds back no one, and the
// members left keep their processors busy. It stays out only while the system holds it clearly
// more than most members: on a machine loaded everywhere they are held as much, and fewer
// members would only get less of the machine. Held again soon after coming back, it stays out
// twice as long; a stretch of loops without a hold starts over.
class TTeamSitOut
{
  public:
    // Zero, or how long member (of members) stays out after a loop that took wallAndHeld.
    std::chrono::milliseconds AfterLoop(std::pair<std::int64_t, std::int64_t> wallAndHeld,
                                        int member, int members, THeldShares& shares)
    {
        m_share.Add(wallAndHeld);
        shares.Set(member, m_share.PerMille());
        ++m_loopsSince;
        if (wallAndHeld.second < kHeld ||
            m_share.PerMille() < shares.Median(members) + kMarginPerMille)
            return {};
        m_length = m_loopsSince < kProbationLoops ? std::min(m_length * 2, kLongest) : kShortest;
        m_loopsSince = 0;
        return m_length;
    }

    // This member's share of its recent loop time held, in thousandths.
    int HeldShare() const { return m_share.PerMille(); }

  private:
    static constexpr std::int64_t kHeld = 500'000; // ns off the processor inside one loop
    static constexpr int kMarginPerMille = 250;
    static constexpr std::chrono::milliseconds kShortest{8};
    static constexpr std::chrono::milliseconds kLongest{256};
    static constexpr int kProbationLoops = 64;

    THeldShare m_share;
    std::chrono::milliseconds m_length = kShortest;
    int m_loopsSince = kProbationLoops;
};
