#include "coverage/json_document.h"

#include "coverage/format_error.h"
#include "coverage/json_outline.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace rangeconv::coverage::json {

namespace {

struct TooDeep {};

// Bytes that decode as UTF-8 the way JSON takes it: no overlong forms, no surrogates, nothing
// past U+10FFFF. A sequence cut by the end of the text counts as bad.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t lowest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string lineAndColumn(std::string_view text, std::size_t index) {
    const std::string_view before = text.substr(0, index);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t column = lastBreak == std::string_view::npos ? index + 1 : index - lastBreak;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own message names its internals; ours says what is wrong and where.
[[noreturn]] void failParse(std::string_view text, std::size_t position) {
    // position counts from 1 and points at the byte that broke the grammar, or past the end
    // when the text stopped first.
    if (position > text.size())
        throw FormatError("the JSON text is cut short");
    const std::size_t index = position == 0 ? 0 : position - 1;
    if (!isUtf8(text.substr(0, index + 1)))
        throw FormatError("the JSON text holds a byte that is not UTF-8 at " +
                          lineAndColumn(text, index));
    throw FormatError("the JSON text is not valid at " + lineAndColumn(text, index));
}

std::string memberPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string boundsText(double low, double high) {
    return "[" + numberText(low) + ", " + numberText(high) + "]";
}

std::string valueText(double value, std::string_view unit) {
    return unit.empty() ? numberText(value) : numberText(value) + " " + std::string(unit);
}

} // namespace

Json parseOutlineJson(std::string_view bytes) {
    if (bytes.size() > kMaxOutlineJsonBytes)
        throw FormatError("the JSON text is longer than " + std::to_string(kMaxOutlineJsonBytes) +
                          " bytes: not an outline");
    // The parser keeps its own stack, but whatever walks the values later may recurse: the
    // depth is refused as soon as it is seen.
    const Json::parser_callback_t refuseDeep = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            throw TooDeep{};
        return true;
    };
    Json document;
    try {
        document = Json::parse(bytes.begin(), bytes.end(), refuseDeep);
    } catch (const TooDeep&) {
        throw FormatError("the JSON text nests deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels");
    } catch (const Json::parse_error& e) {
        failParse(bytes, e.byte);
    } catch (const Json::out_of_range&) {
        // The one range failure of a parse: a number beyond a double's.
        throw FormatError("the JSON text holds a number too large for a double");
    } catch (const Json::exception&) {
        throw FormatError("the JSON text is not valid");
    }
    if (!document.is_object())
        throw FormatError("the JSON text is not an object");
    return document;
}

std::string numberText(double x) {
    // Plain digits where a reader expects them ("1000000 ft", not "1e+06 ft"); the shortest
    // form for the far ends, where plain digits would run long.
    char text[64];
    const double magnitude = x < 0 ? -x : x;
    const bool plain = x == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    const auto result = plain ? std::to_chars(text, text + sizeof text, x, std::chars_format::fixed)
                              : std::to_chars(text, text + sizeof text, x);
    return std::string(text, result.ptr);
}

bool Node::has(std::string_view key) const {
    return value_->is_object() && value_->contains(key);
}

Node Node::member(std::string_view key) const {
    std::optional<Node> found = optionalMember(key);
    if (!found)
        throw FormatError(memberPath(path_, key) + " is missing");
    return *found;
}

std::optional<Node> Node::optionalMember(std::string_view key) const {
    requireObject();
    const auto it = value_->find(key);
    if (it == value_->end())
        return std::nullopt;
    return Node(*it, memberPath(path_, key));
}

Node Node::element(std::size_t i) const {
    return Node((*value_)[i], path_ + "[" + std::to_string(i) + "]");
}

const Node& Node::requireObject() const {
    if (!value_->is_object())
        fail("is not an object");
    return *this;
}

std::size_t Node::arraySize() const {
    if (!value_->is_array())
        fail("is not an array");
    return value_->size();
}

double Node::number() const {
    if (!value_->is_number())
        fail("is not a number");
    return value_->get<double>();
}

double Node::numberWithin(double low, double high, std::string_view unit) const {
    const double value = number();
    if (!(value >= low && value <= high))
        fail("is " + valueText(value, unit) + ", outside " + boundsText(low, high));
    return value;
}

void Node::fail(std::string_view what) const {
    throw FormatError((path_.empty() ? std::string("the document") : path_) + " " +
                      std::string(what));
}

double tupleNumberWithin(const Node& tuple, std::size_t i, std::string_view name, double low,
                         double high, std::string_view unit) {
    const double value = tuple.value()[i].get<double>();
    if (!(value >= low && value <= high))
        tuple.fail("has " + std::string(name) + " " + valueText(value, unit) + ", outside " +
                   boundsText(low, high));
    return value;
}

void requireNumberTuple(const Node& tuple, std::size_t n, std::string_view shape) {
    const Json& value = tuple.value();
    const bool fits =
        value.is_array() && value.size() == n &&
        std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_number(); });
    if (!fits)
        tuple.fail("is not " + std::string(shape));
}

} // namespace rangeconv::coverage::json
