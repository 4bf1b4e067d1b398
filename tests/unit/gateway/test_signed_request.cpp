/*
 * Tests how the request signer builds a signed gateway address from request elements, each an
 * "&name=value" string (the first has no "&"). For every case the signature is computed with
 * SignRequest over the expected signed elements. It is spliced in where "{sign}" stands in the
 * sent elements. signedAddress must then equal both BuildRequestUrl of those elements and
 * gatewayUrl followed by their concatenation.
 */
#include "core/ucommon.h"
#include "gateway_test_support.h"

#include <gtest/gtest.h>

namespace quenbo {
namespace {

using Elements = std::vector<std::string>;

TEST(SignedAddress, SignsTheRawValuesAndSendsTheNamedOnesEncodedInTheGatewaysOrder)
{
    // Built without a settings map, so the default program settings supply the secret that signs.
    const testsupport::ProgramCommon program;
    const TCommon &common = program.common();
    // Cases cover encoding only the named value, splitting at the first '=', whole-name matching,
    // empty values, empty elements and order.
    const struct {
        const char *name;
        Elements elements;
        Elements signedOver;  // what the signature covers: raw values, no placeholder
        Elements sent;        // "&sign={sign}" where the signature goes
    } cases[] = {
        {"every byte of a named value encoded, others raw",
         {"app_key=K", "&keyword=连 a", "&nick=甲 乙", "&sign=", "&v=2.0"},
         {"app_key=K", "&keyword=连 a", "&nick=甲 乙", "&v=2.0"},
         {"app_key=K", "&keyword=%E8%BF%9E%20%61", "&nick=甲 乙", "&sign={sign}", "&v=2.0"}},
        {"the value after the first '=' encoded",
         {"app_key=K", "&keyword=a=b&c", "&sign="},
         {"app_key=K", "&keyword=a=b&c"},
         {"app_key=K", "&keyword=%61%3D%62%26%63", "&sign={sign}"}},
        {"names compared whole",
         {"app_key=K", "&keywords=ab", "&nick=keyword=ab", "&sign="},
         {"app_key=K", "&keywords=ab", "&nick=keyword=ab"},
         {"app_key=K", "&keywords=ab", "&nick=keyword=ab", "&sign={sign}"}},
        {"an empty named value kept",
         {"app_key=K", "&keyword=", "&sign="},
         {"app_key=K", "&keyword="},
         {"app_key=K", "&keyword=", "&sign={sign}"}},
        {"an empty element left out",
         {"app_key=K", "&format=xml", "", "&method=m", "&sign=", "&v=2.0"},
         {"app_key=K", "&format=xml", "&method=m", "&v=2.0"},
         {"app_key=K", "&format=xml", "&method=m", "&sign={sign}", "&v=2.0"}},
        // The gateway's sort leaves a parameter list as it is given; only the signature is
        // computed over the pairs in alphabetical order.
        {"the given order, not the alphabet's",
         {"app_key=K", "&v=2.0", "&sign=", "&method=m", "&format=xml"},
         {"app_key=K", "&format=xml", "&method=m", "&v=2.0"},
         {"app_key=K", "&v=2.0", "&sign={sign}", "&method=m", "&format=xml"}},
    };
    // For the "a=b&c" case the value after the first '=' is encoded byte by byte, letters
    // included, into %61%3D%62%26%63, while the signature still covers the raw "a=b&c".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so the table's "{sign}" text is replaced only here.
        Elements sent = c.sent;
        std::string joined;
        for (std::string &element : sent) {
            if (element == "&sign={sign}")
                element = "&sign=" + common.SignRequest(c.signedOver);
            joined += element;
        }
        // Only "keyword" is encoded: "keywords" and a nick value that contains "keyword=" stay
        // raw, because names are compared whole.
        const std::string address = common.Signer().signedAddress(c.elements, {"keyword"});
        // Holding both expectations means BuildRequestUrl of the sent elements equals the gateway
        // address followed by their plain concatenation.
        EXPECT_EQ(address, common.BuildRequestUrl(sent));
        EXPECT_EQ(address, common.Signer().gatewayUrl() + joined);
    }
}

}  // namespace
}  // namespace quenbo
