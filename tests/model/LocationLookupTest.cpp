// The look-up rules of the address fields, without widgets.

#include "model/LocationLookup.h"

#include "params/Parameters.h"

#include <gtest/gtest.h>

namespace {

class LocationLookupTest : public ::testing::Test
{
  protected:
    // User parameters are program-wide and one test changes OnlyOneLocationType, so they are reset
    // on both sides of each test.
    void SetUp() override { ResetUserParameters(); }
    void TearDown() override { ResetUserParameters(); }
};

TEST_F(LocationLookupTest, TheLoadedTextIsNotLookedUpAgainWhateverItsCase)
{
    struct Case
    {
        const char* typed;
        const char* previous;
        bool same;
    };
    // Case is ignored for accented letters too, as "peña" shows. A trailing space is a real
    // difference and triggers a new look-up.
    const Case cases[] = {
        {"abc", "ABC", true},         {"ABC", "abc", true},
        {"ABD", "ABC", false},        {"", "", true},
        {"peña", "PEÑA", true},       {"ABC ", "ABC", false},
        {"o'brien", "O'BRIEN", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameLookupText(c.typed, c.previous), c.same) << c.typed << " / " << c.previous;
}

// A name is one quoted value whatever it holds: an apostrophe stays, a double quote is doubled.
TEST_F(LocationLookupTest, TheNameConditionQuotesTheName)
{
    struct Case
    {
        int kind;
        int onlyOneType;
        const char* name;
        const char* filter;
    };
    // With a single location type in force, the type condition disappears and the name alone
    // selects. In the last case the words OR 1=1 stay inside the quotes as part of the name.
    const Case cases[] = {
        {1, 0, "O'BRIEN", "LOCATION_TYPE=1 AND LOCATION_NAME=\"O'BRIEN\""},
        {0, 0, "THE \"BIG\" ONE", "LOCATION_TYPE=0 AND LOCATION_NAME=\"THE \"\"BIG\"\" ONE\""},
        {2, 1, "X OR 1=1", "LOCATION_NAME=\"X OR 1=1\""},
    };
    for (const Case& c : cases) {
        UserParameters().OnlyOneLocationType = c.onlyOneType;
        EXPECT_EQ(LocationNameFilter(c.kind, c.name), c.filter);
        // The single-type setting turns any of the three kinds into 3; without it the kind passes
        // through unchanged.
        EXPECT_EQ(NodeCheckKind(c.kind), c.onlyOneType ? 3 : c.kind);
    }
}

TEST_F(LocationLookupTest, KindsNameTheirPlaceAndTheirMissingCode)
{
    // Both arrays are indexed by kind, 0 to 2. The fourth name is the answer for kinds outside
    // that range, checked below with 5 and -1.
    const char* names[] = {"LocsCustomerDest", "LocsLoadingPoint", "LocsVehicleBase", "Undefined"};
    const char* messages[] = {"NotAbleToCheckWithoutACustomerCode",
                              "NotAbleToCheckWithoutAPickUpName",
                              "NotAbleToCheckWithoutADepotName"};
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_STREQ(LocationKindKey(kind), names[kind]);
        EXPECT_STREQ(MissingCodeMessageKey(kind), messages[kind]);
    }
    EXPECT_STREQ(LocationKindKey(5), "Undefined");
    EXPECT_STREQ(LocationKindKey(-1), "Undefined");
}

TEST_F(LocationLookupTest, AChangedAddressLosesItsPlace)
{
    // The postcode is left unset on purpose, so that one case can show that filling an empty field
    // counts as a change.
    TLocationData loaded;
    loaded.code = "C1";
    loaded.name = "ACME";
    loaded.street = "MAIN 1";
    loaded.city = "TOLEDO";
    loaded.reference = 7;
    loaded.nodeCode = "N7";
    loaded.coordinates.longitude = -4.0;
    loaded.coordinates.latitude = 39.8;

    struct Case
    {
        const char* name;
        void (*edit)(TLocationData&);
        bool changed;
    };
    // Lambdas without captures convert to the plain function pointer of the case. Every edit but
    // the first two must be noticed; a street differing only in case is still the same address.
    const Case cases[] = {
        {"unchanged", [](TLocationData&) {}, false},
        {"case only", [](TLocationData& l) { l.street = "main 1"; }, false},
        {"street", [](TLocationData& l) { l.street = "MAIN 2"; }, true},
        {"code", [](TLocationData& l) { l.code = "C2"; }, true},
        {"name", [](TLocationData& l) { l.name = "ACME 2"; }, true},
        {"postcode", [](TLocationData& l) { l.postcode = "45001"; }, true},
        {"town", [](TLocationData& l) { l.city = "MADRID"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps the edits from adding up.
        TLocationData edited = loaded;
        c.edit(edited);
        EXPECT_EQ(LocationChanged(edited, loaded), c.changed);
    }
    // Clearing removes what ties the address to the map: the reference becomes -1, the node code
    // empty, and both coordinates 12345678.0, which IsLocated rejects. The typed street stays, so
    // the address can be looked up again.
    ClearGeographicIdentity(loaded);
    EXPECT_EQ(loaded.reference, -1);
    EXPECT_EQ(loaded.nodeCode, "");
    EXPECT_EQ(loaded.coordinates.longitude, 12345678.0);
    EXPECT_EQ(loaded.coordinates.latitude, 12345678.0);
    EXPECT_FALSE(loaded.IsLocated());
    EXPECT_EQ(loaded.street, "MAIN 1");
}

} // namespace
