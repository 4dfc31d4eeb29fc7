#include "coverage/json_outline.h"

#include "coverage/format_error.h"
#include "coverage/json_document.h"

#include <nlohmann/json.hpp>

#include <string>

namespace rangeconv::coverage {

namespace {

using Json = nlohmann::json;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Listens to the parse only for the keys of the top-level object and stops at the first that
// tells the kind; everything else passes by without being kept.
class KindListener : public nlohmann::json_sax<Json> {
  public:
    JsonOutlineKind kind = JsonOutlineKind::Unknown;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& text) override {
        // GeoJSON is told by a value: every GeoJSON object has a "type", only a collection of
        // features this one.
        if (typeNext_ && text == "FeatureCollection")
            kind = JsonOutlineKind::GeoJson;
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return value() && enter(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return value() && enter(); }
    bool end_array() override { return leave(); }
    bool key(string_t& name) override {
        if (depth_ != 1)
            return true;
        if (name == "actualRange" || name == "points")
            kind = JsonOutlineKind::Readsb;
        else if (name == "slices")
            kind = JsonOutlineKind::Vrs;
        else if (name == "rings")
            kind = JsonOutlineKind::Heywhatsthat;
        typeNext_ = name == "type";
        return kind == JsonOutlineKind::Unknown;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Any value ends the wait for the top level's "type" value; false once the kind is told.
    bool value() {
        typeNext_ = false;
        return kind == JsonOutlineKind::Unknown;
    }
    bool enter() { return ++depth_ <= kMaxJsonDepth; }
    bool leave() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    bool typeNext_ = false; ///< the value that comes is that of the top level's "type"
};

} // namespace

// The head may be just the start of a file, but it must reach past the brace to the next non-blank
// character: "{" alone gives false.
bool looksLikeJsonObject(std::string_view head) {
    std::size_t i = 0;
    if (head.starts_with("\xEF\xBB\xBF"))
        i = 3;
    while (i < head.size() && isBlank(head[i]))
        ++i;
    if (i == head.size() || head[i] != '{')
        return false;
    ++i;
    while (i < head.size() && isBlank(head[i]))
        ++i;
    return i < head.size() && (head[i] == '"' || head[i] == '}');
}

JsonOutlineKind jsonOutlineKind(std::string_view bytes) {
    if (!looksLikeJsonObject(bytes))
        return JsonOutlineKind::Unknown;
    // A parse error only stops the listening: what is wrong with the text is its reader's to
    // report.
    KindListener listener;
    // The result is ignored because false means either a key found or a broken text; listener.kind
    // tells them apart.
    Json::sax_parse(bytes.begin(), bytes.end(), &listener);
    return listener.kind;
}

void refuseUnknownJsonOutline(std::string_view bytes) {
    static_cast<void>(json::parseOutlineJson(bytes));
    throw FormatError("no actualRange, points, slices or rings at the top, nor a GeoJSON "
                      "FeatureCollection: not an outline of readsb, Virtual Radar Server, "
                      "heywhatsthat or rangeconv geojson");
}

} // namespace rangeconv::coverage
