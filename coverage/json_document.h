#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What the JSON readers share: a parse that stays bounded whatever the bytes, and values that
// know their path, so that every message says where in the document it went wrong. Only the
// readers' own sources include this; nlohmann stays out of the public headers.
namespace rangeconv::coverage::json {

using Json = nlohmann::json;

/// The JSON text of an outline, parsed; FormatError for anything else: not JSON, cut short,
/// not UTF-8, nested deeper than kMaxJsonDepth, longer than kMaxOutlineJsonBytes, a top level
/// that is no object.
Json parseOutlineJson(std::string_view bytes);

/// The shortest text that reads back as x: "48.5", "1e+300".
std::string numberText(double x);

/// A value of a parsed document and the path that leads to it ("slices[2].plots[5]").
class Node {
  public:
    Node(const Json& value, std::string path) : value_(&value), path_(std::move(path)) {}

    const Json& value() const { return *value_; }
    const std::string& path() const { return path_; }

    bool has(std::string_view key) const;
    /// The member; FormatError "PATH.KEY is missing" when there is none.
    Node member(std::string_view key) const;
    /// The member, or nothing when there is none.
    std::optional<Node> optionalMember(std::string_view key) const;
    /// The i-th element of an array.
    Node element(std::size_t i) const;

    /// FormatError "PATH is not an object" unless it is one.
    const Node& requireObject() const;
    /// The number of elements; FormatError "PATH is not an array" unless it is one.
    std::size_t arraySize() const;
    /// FormatError "PATH is not a number" unless it is one.
    double number() const;

    /// A number in [low, high]; FormatError "PATH is VALUE UNIT, outside [LOW, HIGH]".
    double numberWithin(double low, double high, std::string_view unit = {}) const;

    /// FormatError "PATH WHAT", or "the document WHAT" at the top.
    [[noreturn]] void fail(std::string_view what) const;

  private:
    const Json* value_;
    std::string path_;
};

/// A value of an element that is a tuple ([lat, lon, alt]) in [low, high]; FormatError
/// "PATH has NAME VALUE UNIT, outside [LOW, HIGH]".
double tupleNumberWithin(const Node& tuple, std::size_t i, std::string_view name, double low,
                         double high, std::string_view unit = {});

/// The array's elements as a tuple of n numbers; FormatError "PATH is not SHAPE" otherwise.
void requireNumberTuple(const Node& tuple, std::size_t n, std::string_view shape);

} // namespace rangeconv::coverage::json
