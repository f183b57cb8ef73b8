// The limits a web-service request is held to while it arrives.

#include "services/WebServiceRequestGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Opens `levels` elements, puts `inner` inside the deepest one and closes them all, so an element
// within `inner` lies at depth levels + 1.
std::string Nested(int levels, const std::string& inner = "")
{
    std::string text;
    for (int level = 0; level < levels; ++level)
        text += "<a x=\"1\">";
    text += inner;
    for (int level = 0; level < levels; ++level)
        text += "</a>";
    return text;
}

TEST(WebServiceRequestGuard, CountsNestingOfTheBodyWhateverItsMarkup)
{
    const std::string headers = "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\n";
    struct Case
    {
        const char* name;
        std::string body;
        bool refused;
    };
    // The limit is 4. Three levels around <b/> reach it exactly, and the siblings pass only if
    // each self-closing element gives its level back; the "/>" inside quotes must not end the <c>
    // early.
    const Case cases[] = {
        {"at the limit", Nested(4), false},
        {"one deeper", Nested(5), true},
        {"siblings do not add up", Nested(4) + Nested(4) + Nested(4), false},
        {"empty elements close themselves", Nested(3, "<b/><c k='/>'/><d/>"), false},
        {"markup and quotes hold no elements",
         "<?xml version=\"1.0\"?><!-- <a><a><a> --><!DOCTYPE x>" + Nested(4, "<![CDATA[<a><a>]]>") +
             "<a k=\"<a><a><a>\"></a>",
         false},
        {"the headers are no XML", "<a>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size limit of 1 MiB is far above these requests, so a refusal can come only from the
        // depth.
        CWebServiceRequestGuard guard(1 << 20, 4);
        // Five opening tags in a header line would pass the limit of 4 if headers were counted.
        const std::string request = std::string(c.name) == "the headers are no XML"
                                        ? "X: <a><a><a><a><a>\r\n" + headers + c.body
                                        : headers + c.body;
        // Byte by byte, as a slow client sends it, and at once: the same outcome.
        bool taken = true;
        for (char byte : request)
            taken = guard.Take(&byte, 1) && taken;
        EXPECT_EQ(guard.Refused(), c.refused);
        EXPECT_EQ(taken, !c.refused);
        guard.Reset();
        // After Reset the same guard must judge the whole request afresh, with nothing left from
        // the first pass.
        EXPECT_EQ(!guard.Take(request.data(), request.size()), c.refused);
    }
}

TEST(WebServiceRequestGuard, RefusesPastItsSizeUntilReset)
{
    CWebServiceRequestGuard guard(10, 32);
    EXPECT_TRUE(guard.Take("12345", 5));
    // The tenth byte still fits: the limit itself is allowed, and the next byte is the first one
    // refused.
    EXPECT_TRUE(guard.Take("67890", 5));
    EXPECT_FALSE(guard.Take("x", 1));
    EXPECT_NE(guard.Reason().find("10 bytes"), std::string::npos);
    // A refusal lasts: even an empty piece is turned down until Reset.
    EXPECT_FALSE(guard.Take("", 0));
    guard.Reset();
    EXPECT_FALSE(guard.Refused());
    EXPECT_TRUE(guard.Take("12345", 5));
}

} // namespace
