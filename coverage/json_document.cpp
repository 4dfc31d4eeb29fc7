#include "coverage/json_document.h"

#include "coverage/format_error.h"
#include "coverage/json_outline.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rangeconv::coverage::json {

namespace {

struct TooDeep {};

// The document as Json::parse builds it, its depth refused as soon as it is seen: the parser
// keeps its own stack, but whatever walks the values later may recurse. Not the parser's
// callback, which in nlohmann/json 3.11 scans the parent at every object's end: quadratic in
// an array of objects, seconds for a polar plot of a few megabytes.
class BoundedDocument {
  public:
    explicit BoundedDocument(Json& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value) { return add(std::move(value)); }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& name) {
        // A repeated key's later value wins, as in Json::parse.
        member_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    // Rethrown as the parser made it, so its kind and position tell what went wrong.
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

  private:
    // Where the next value goes: the top, the member just named, or the open array's end.
    Json& place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return container.back();
        }
        *member_ = std::move(value);
        return *member_;
    }
    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }
    bool open(Json&& container) {
        if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth))
            throw TooDeep{};
        // Stays where it is while open: nothing else goes into its parent meanwhile.
        open_.push_back(&place(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;
    Json* member_ = nullptr;
};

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
    Json document;
    try {
        BoundedDocument builder(document);
        Json::sax_parse(bytes.begin(), bytes.end(), &builder);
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
