/*
 * Checks the number helpers. formatGeneral writes doubles as short text. formatGrouped puts commas
 * into whole numbers. parseWholeNumber reads decimal or hex 32-bit numbers and rejects anything
 * else. parseNumber reads decimal numbers and returns a fallback for any other text.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace quenbo {
namespace {

TEST(FormatGeneral, WritesTheShortestTextWithFifteenDigits)
{
    // Up to fifteen significant digits are written, with trailing zeros dropped. Scientific form
    // uses an uppercase E with no plus sign or padding. It appears from 1E15 upward and below
    // 0.00001, so 0.00001 stays plain while 0.000009 becomes 9E-6. Infinity and NaN are written as
    // INF, -INF and NAN.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {3, "3"},
        {1.5, "1.5"},
        {12.34, "12.34"},
        {0.05, "0.05"},
        {12.5, "12.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},  // 0.30000000000000004 rounds at 15 digits
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e15, "1E15"},
        {0.00001, "0.00001"},
        {0.000009, "9E-6"},
        {1.5e-7, "1.5E-7"},
        {9999.99, "9999.99"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.text) << c.text;
}

// Every amount in cents, written canonically, survives reading and writing unchanged.
TEST(FormatGeneral, WritesReadAmountsBackAsTheyWere)
{
    // Stepping by 13 cents up to 9999.87 reaches many different fractions.
    for (int cents = 0; cents < 1000000; cents += 13) {
        // Builds the canonical text with no trailing zero in the fraction, so 130 cents becomes
        // 1.3.
        std::string text = std::to_string(cents / 100);
        if (const int fraction = cents % 100; fraction != 0) {
            text += '.';
            text += char('0' + fraction / 10);
            if (fraction % 10 != 0)
                text += char('0' + fraction % 10);
        }
        EXPECT_EQ(formatGeneral(parseNumber(text)), text);
    }
}

TEST(FormatGrouped, GroupsDigitsInThrees)
{
    // The smallest int64 has no positive counterpart in the type, so its case covers that edge.
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "0"},
        {12, "12"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1000, "-1,000"},
        {-12, "-12"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(formatGrouped(value), text);
}

TEST(ParseWholeNumber, AcceptsDecimalAndHexadecimalForms)
{
    // Hex is accepted with a 0x, $ or x prefix in either case. Leading spaces and a sign are
    // accepted, but trailing spaces are not. Hex up to 32 bits wraps into the signed range, so
    // 0xFFFFFFFF gives -1. A decimal value beyond the int32 range is rejected.
    const struct {
        const char *text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"1", 1},
        {"0", 0},
        {"0x10", 16},
        {"0X1a", 26},
        {"$ff", 255},
        {"x7F", 127},
        {"X10", 16},
        {"  42", 42},
        {"+5", 5},
        {"-5", -5},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"0xFFFFFFFF", -1},
        {"007", 7},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"true", std::nullopt},
        {"false", std::nullopt},
        {"yes", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"12a", std::nullopt},
        {"0x1g", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseNumber, TakesDecimalNumbersOnly)
{
    // The second argument is returned for any text that is not a decimal number. Surrounding
    // spaces are allowed here, unlike in parseWholeNumber. Hex, inf, nan, 1e999 overflowing the
    // double range, and trailing text are all refused.
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"12.5", 12.5}, {"0", 0},     {"-3", -3},    {"+3", 3},         {" 7.25 ", 7.25},
        {".5", 0.5},    {"5.", 5},    {"1e3", 1000}, {"2.5E-2", 0.025}, {"abc", -1},
        {"", -1},       {".", -1},    {"1e", -1},    {"1,5", -1},       {"inf", -1},
        {"nan", -1},    {"0x10", -1}, {"1e999", -1}, {"12.5abc", -1},   {"--1", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseNumber(c.text, -1), c.value) << '"' << c.text << '"';
    // Without a second argument the fallback is 0.
    EXPECT_EQ(parseNumber("abc"), 0);
}

}  // namespace
}  // namespace quenbo
