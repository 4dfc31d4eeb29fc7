/*
 * Converts between numbers and text without regard to the locale. Writing goes through to_chars
 * and then reshapes the exponent in place. Both parsers skip leading blanks and check the
 * characters themselves; a failure is reported with the text as it was passed in, blanks included.
 */
#include "conversion/number_text.h"

#include "conversion/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace rangeconv {

char* writeNum(char* out, double x) {
    // Negative zero compares equal to 0 too, so it is written as "0" without a sign.
    if (x == 0) {
        *out = '0';
        return out + 1;
    }
    if (std::isnan(x))
        return std::copy_n("NAN", 3, out);
    if (std::isinf(x))
        return x < 0 ? std::copy_n("-INF", 4, out) : std::copy_n("INF", 3, out);

    // %.15g's choice between fixed and scientific is the format's, and so are the dropped
    // trailing zeros; only the exponent is written differently: "5E-5", not "5e-05".
    char* end = std::to_chars(out, out + kNumMaxChars, x, std::chars_format::general, 15).ptr;
    char* e = std::find(out, end, 'e');
    if (e == end)
        return end;
    *e++ = 'E';
    // digits reads ahead while e marks where to write, so the exponent shrinks inside the same
    // buffer: "5e-05" becomes "5E-5" and "2.5e+20" becomes "2.5E20".
    const char* digits = e;
    if (*digits == '+')
        ++digits;
    else if (*digits == '-')
        *e++ = '-', ++digits;
    // Stops at the last digit, so an exponent never loses all its digits.
    while (digits + 1 < end && *digits == '0')
        ++digits;
    return std::copy(digits, static_cast<const char*>(end), e);
}

std::string Num(double x) {
    char buf[kNumMaxChars];
    return std::string(buf, writeNum(buf, x));
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::int32_t parseInteger(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Catches empty text, blanks alone and a sign with nothing after it.
    if (s.empty())
        throwNotInteger(text);
    std::int64_t value = 0;
    for (char c : s) {
        if (!isDigit(c))
            throwNotInteger(text);
        value = value * 10 + (c - '0');
        // The limit is one above the 32-bit maximum, so that 2147483648 gets through for
        // "-2147483648"; without a minus, the test after the loop refuses it. Testing after each
        // digit also keeps value from overflowing, however long the text is.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throwNotInteger(text);
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        throwNotInteger(text);
    return static_cast<std::int32_t>(value);
}

double parseDecimal(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);

    // Check the whole grammar first: from_chars alone would take "inf", "nan" and hex.
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t numberStart = i;
    std::size_t mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++mantissaDigits;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
    if (mantissaDigits == 0)
        throwNotFloat(text);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            throwNotFloat(text);
    }
    if (i != s.size())
        throwNotFloat(text);

    // from_chars takes no sign of its own; out-of-range magnitudes are no usable number.
    std::string_view number = s.substr(numberStart);
    double value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number can fit the grammar and still not fit a double: "1E400" is refused here.
    if (res.ec != std::errc() || res.ptr != number.data() + number.size())
        throwNotFloat(text);
    return negative ? -value : value;
}

} // namespace rangeconv
