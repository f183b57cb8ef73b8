#include "KLV/TeamSitOut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr std::int64_t kMs = 1'000'000;

// A loop of 1 ms; held, the member spent held ms more in it off its processor.
std::pair<std::int64_t, std::int64_t> Loop(std::int64_t heldMs = 0)
{
    return {kMs + heldMs * kMs, heldMs * kMs};
}

// The last member of a team of members, the others held for othersHeldMs in every loop.
struct TTeam
{
    explicit TTeam(int size, std::int64_t othersHeld = 0) : members(size), othersHeldMs(othersHeld)
    {
    }

    int members;
    std::int64_t othersHeldMs;
    THeldShares shares;
    std::vector<TTeamSitOut> others = std::vector<TTeamSitOut>(static_cast<std::size_t>(members));
    TTeamSitOut last;

    // The last member's stay out after its loop; every other member has run the same loop first.
    milliseconds Run(std::int64_t heldMs)
    {
        for (int k = 0; k + 1 < members; ++k)
            others[k].AfterLoop(Loop(othersHeldMs), k, members, shares);
        return last.AfterLoop(Loop(heldMs), members - 1, members, shares);
    }
};

} // namespace

TEST(TeamSitOutTest, AMemberHeldMoreThanMostStaysOutLongerEachTimeItIsHeldSoonAfter)
{
    TTeam team(8);
    for (int loop = 0; loop < 20; ++loop)
        EXPECT_EQ(team.Run(0), milliseconds(0));
    // A hold shorter than half a millisecond is not worth a member.
    EXPECT_EQ(team.last.AfterLoop({kMs, kMs / 4}, 7, 8, team.shares), milliseconds(0));
    const std::vector<std::int64_t> lengths = {8, 16, 32, 64, 128, 256, 256};
    for (const std::int64_t length : lengths)
        EXPECT_EQ(team.Run(20), milliseconds(length));
    // Back for a stretch of loops without a hold: the next stay starts over.
    for (int loop = 0; loop < 64; ++loop)
        team.Run(0);
    EXPECT_EQ(team.Run(100), milliseconds(8));
}

TEST(TeamSitOutTest, NoMemberStaysOutWhenMostAreHeldAsMuch)
{
    const struct
    {
        int members;
        std::int64_t othersHeldMs;
        bool staysOut;
    } cases[] = {
        {8, 0, true},   // three busy processors of eight: the held members go
        {8, 10, false}, // a machine loaded everywhere: fewer members only get less of it
        {8, 1, true},   // the others held clearly less than this member
        {2, 0, true},   // the caller and one helper
        {2, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.members << " members, the others held "
                                        << c.othersHeldMs << " ms a loop");
        TTeam team(c.members, c.othersHeldMs);
        milliseconds out{0};
        for (int loop = 0; loop < 16 && out.count() == 0; ++loop)
            out = team.Run(10);
        EXPECT_EQ(out.count() > 0, c.staysOut);
    }
}
