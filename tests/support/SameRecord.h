#pragma once

#include "optimiser/DecodedSuffix.h"

#include <gtest/gtest.h>

// A record made from another block by block against a whole recording: equal to the bit, but
// for the stretches a replay prepares.
inline void ExpectSameRecord(const TDecodedSuffix& made, const TDecodedSuffix& recorded)
{
    EXPECT_TRUE(made.journal == recorded.journal);
    EXPECT_EQ(made.opens, recorded.opens);
    EXPECT_EQ(made.itemsEnd, recorded.itemsEnd);
    EXPECT_EQ(made.totalsAtItemsEnd, recorded.totalsAtItemsEnd);
    EXPECT_EQ(made.closes, recorded.closes);
    EXPECT_EQ(made.totalsAtClose, recorded.totalsAtClose);
    EXPECT_EQ(made.openOfRow, recorded.openOfRow);
    EXPECT_EQ(made.dayPlacesAtOpen, recorded.dayPlacesAtOpen);
    EXPECT_EQ(made.daysAtEnd.places, recorded.daysAtEnd.places);
    EXPECT_EQ(made.daysAtEnd.holders, recorded.daysAtEnd.holders);
}
