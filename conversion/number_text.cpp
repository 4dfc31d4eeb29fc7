#include "conversion/number_text.h"

#include "conversion/errors.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace rangeconv {

std::string Num(double x) {
    if (x == 0)
        return "0";
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";

    // Correctly rounded to 15 significant digits: "-d.dddddddddddddde+XX".
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

    const bool negative = sci.front() == '-';
    if (negative)
        sci.remove_prefix(1);
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent10 = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent10);
    const int E = exponent10 + 1; // x = 0.d1d2... * 10^E

    std::string text = negative ? "-" : "";
    if (E >= -3 && E <= 15) {
        if (E <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-E), '0');
            text += digits;
        } else if (digits.size() <= static_cast<std::size_t>(E)) {
            text += digits;
            text.append(static_cast<std::size_t>(E) - digits.size(), '0');
        } else {
            text.append(digits, 0, static_cast<std::size_t>(E));
            text += '.';
            text.append(digits, static_cast<std::size_t>(E));
        }
    } else {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(E - 1);
    }
    return text;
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
    if (s.empty())
        throwNotInteger(text);
    std::int64_t value = 0;
    for (char c : s) {
        if (!isDigit(c))
            throwNotInteger(text);
        value = value * 10 + (c - '0');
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
    if (res.ec != std::errc() || res.ptr != number.data() + number.size())
        throwNotFloat(text);
    return negative ? -value : value;
}

} // namespace rangeconv
