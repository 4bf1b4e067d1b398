/*
 * Converts between numbers and text independently of the process locale, using to_chars,
 * from_chars and to_string. formatGeneral rounds a double to 15 significant digits and lays those
 * digits out in fixed or scientific notation. formatGrouped inserts commas. parseWholeNumber and
 * parseNumber check the whole text by hand before converting it. None of the functions keeps
 * state.
 */
#include "core/number_format.h"

#include "platform/percent_encoding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quenbo {

namespace {

constexpr int kSignificantDigits = 15;
// The smallest rounded value still written in fixed notation is 1E-5.
constexpr int kSmallestFixedExponent = -5;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::string formatGeneral(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    // "d.dddddddddddddde+XX": the value rounded to 15 significant digits.
    char buffer[40];
    // Scientific form with 14 decimals takes at most 21 characters for any finite double, so the
    // 40-byte buffer holds it. The sign is dropped here and added to text later.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view scientific(buffer, std::size_t(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits;
    digits += scientific[0];
    digits.append(scientific.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // The exponent is read after rounding, so 999999999999999.9 rounds to 1.00000000000000e+15 and
    // is written as "1E15", not in fixed notation.
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

    std::string text = value < 0 ? "-" : "";
    if (exponent >= kSmallestFixedExponent && exponent < kSignificantDigits) {
        // For example, 0.05 has exponent -2 and digits "5", giving "0." plus one zero plus "5".
        if (exponent < 0) {
            text += "0.";
            text.append(std::size_t(-exponent - 1), '0');
            text += digits;
        } else {
            // whole is the number of digits before the point. For 1500 the digits are "15" and the
            // exponent is 3, so two zeros are padded to make "1500". For 12.34 the digits "1234"
            // are split after two into "12.34".
            const std::size_t whole = std::size_t(exponent) + 1;
            if (digits.size() <= whole) {
                text += digits;
                text.append(whole - digits.size(), '0');
            } else {
                text.append(digits, 0, whole);
                text += '.';
                text.append(digits, whole);
            }
        }
        return text;
    }
    // Outside the fixed range the mantissa keeps a point only when it has more than one digit:
    // 1e-6 gives "1E-6" and 1.5e20 gives "1.5E20".
    text += digits[0];
    if (digits.size() > 1) {
        text += '.';
        text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
    return text;
}

std::string formatGrouped(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    // The sign is taken from to_string's text rather than by negating value, so the minimum int64
    // needs no special case.
    const std::size_t first = value < 0 ? 1 : 0;
    std::string grouped = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        // A comma goes before digit i when digits.size() - i is a multiple of three, except before
        // the first digit, so "-1000" becomes "-1,000".
        if (i > first && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::optional<std::int32_t> parseWholeNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    // A negative decimal may reach 2147483648, so "-2147483648" reads as the minimum. Checking
    // after each digit keeps the 64-bit magnitude far below overflow.
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hexDigitValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + std::uint64_t(digit);
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negation wraps in 64 bits and the cast keeps the low 32 bits, so "$FFFFFFFF" gives -1 and
    // "-2147483648" gives the pattern 0x80000000, the minimum int32.
    const std::uint32_t pattern = std::uint32_t(negative ? 0 - magnitude : magnitude);
    return static_cast<std::int32_t>(pattern);
}

double parseNumber(std::string_view text, double defaultValue)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // Checked by hand first: from_chars would also take "inf", "nan" and hexadecimal forms.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    // At least one digit is needed before or after the point: "5." and ".5" pass, while "." and
    // "-" give defaultValue.
    if (digits == 0)
        return defaultValue;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == exponentStart)
            return defaultValue;
    }
    if (i != text.size())
        return defaultValue;
    double value = 0;
    // from_chars does not take a leading '+', so it starts after any sign, and a '-' is applied at
    // the end.
    const char *first = text.data() + numberStart;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return defaultValue;
    return text.front() == '-' ? -value : value;
}

}  // namespace quenbo
