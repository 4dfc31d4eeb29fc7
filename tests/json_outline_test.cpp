/*
 * Checks how a JSON text is told to be an outline, which kind it is, and how damaged text is
 * refused. Tables of short or broken texts go through the look at the head, the choice of kind by
 * key, the four readers and the refusal of a text of no known kind. The first two steps must
 * answer even for broken text, while the readers and the refusal report through FormatError, whose
 * whole message is compared. The tests share only the station and two builders of text, so their
 * order does not matter.
 */
#include "coverage/format_error.h"
#include "coverage/geojson_outline.h"
#include "coverage/heywhatsthat_outline.h"
#include "coverage/json_outline.h"
#include "coverage/readsb_outline.h"
#include "coverage/vrs_outline.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace rangeconv::coverage {
namespace {

// Some readers need a station to measure from. No expected message depends on its values.
const Station kStation{50.0, 8.5};

// Gives balanced arrays, nested(2) being "[[]]". Put as a value inside an object, the whole text
// nests depth + 1 levels, since the object counts as one; the tests at the 64-level bound rely on
// this.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Joins copies without closing anything, so repeating an opening such as {"a": gives objects that
// are all still open where the text ends.
std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

TEST(JsonOutline, LooksLikeAJsonObject) {
    struct Case {
        const char* name;
        std::string head;
        bool json;
    };
    // A brace alone does not decide, because the plotter's own comments and layer headers start
    // with one too. After optional blanks the brace must be followed by a quote or by the closing
    // brace. The first row stops in the middle of an object, so the head need not be complete
    // JSON. A byte order mark is accepted only as the very first bytes.
    const Case cases[] = {
        {"a key", R"({"points")", true},
        {"an empty object", "{}", true},
        {"blanks around", " \r\n\t{ \r\n\t\"", true},
        {"byte order mark", "\xEF\xBB\xBF{\"", true},
        {"nothing", "", false},
        {"only a brace", "{", false},
        {"an array", "[1]", false},
        {"a number", "223", false},
        {"a layer header", "{ Layer 29 = all data }", false},
        {"an outline comment", "{               trk=0 - d= 223}", false},
        {"a bare word after the brace", "{points}", false},
        {"byte order mark not at the start", " \xEF\xBB\xBF{\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikeJsonObject(c.head), c.json);
    }
}

TEST(JsonOutline, KindByTheFirstTellingKey) {
    struct Case {
        const char* name;
        std::string json;
        JsonOutlineKind kind;
    };
    // The answer comes from the keys of the top object in the order of the text, so damage behind
    // the telling key does no harm, while damage or too much depth before it hides the key and
    // gives Unknown. For GeoJSON the key alone is not enough: "type" must have the value
    // "FeatureCollection" at the top level. The row with nested(63) reaches 64 levels, the deepest
    // that is still passed over to find "points".
    const Case cases[] = {
        {"readsb", R"({"actualRange":{"last24h":{"points":[]}}})", JsonOutlineKind::Readsb},
        {"readsb, older form", R"({"points":[]})", JsonOutlineKind::Readsb},
        {"Virtual Radar Server", R"({"slices":[]})", JsonOutlineKind::Vrs},
        {"heywhatsthat", R"({"id":"X","lat":1,"lon":2,"rings":[]})", JsonOutlineKind::Heywhatsthat},
        {"the first telling key wins", R"({"rings":[],"slices":[]})",
         JsonOutlineKind::Heywhatsthat},
        {"keys deeper down do not tell", R"({"x":{"points":[],"slices":[]}})",
         JsonOutlineKind::Unknown},
        {"no telling key", R"({"x":1})", JsonOutlineKind::Unknown},
        {"empty object", "{}", JsonOutlineKind::Unknown},
        {"cut short after the key", R"({"slices":[{"lowAlt":)", JsonOutlineKind::Vrs},
        {"broken after the key", R"({"rings":[},])", JsonOutlineKind::Heywhatsthat},
        {"broken before the key", R"({"x":[1,,],"rings":[]})", JsonOutlineKind::Unknown},
        {"deep before the key", "{\"x\":" + std::string(100000, '['), JsonOutlineKind::Unknown},
        {"deep but within the bound, then the key", "{\"x\":" + nested(63) + ",\"points\":[]}",
         JsonOutlineKind::Readsb},
        {"not JSON", "223\r\n224\r\n", JsonOutlineKind::Unknown},
        {"GeoJSON as geojson writes it", R"({"type":"FeatureCollection","features":[]})",
         JsonOutlineKind::GeoJson},
        {"GeoJSON, its type last",
         R"({"features":[{"type":"Feature"}],"type":"FeatureCollection"})",
         JsonOutlineKind::GeoJson},
        {"GeoJSON cut short after its type", R"({"type":"FeatureCollection","feat)",
         JsonOutlineKind::GeoJson},
        {"a GeoJSON feature alone", R"({"type":"Feature","geometry":null})",
         JsonOutlineKind::Unknown},
        {"a collection's type deeper down", R"({"x":{"type":"FeatureCollection"}})",
         JsonOutlineKind::Unknown},
        {"the text as another key's value", R"({"type":1,"name":"FeatureCollection"})",
         JsonOutlineKind::Unknown},
        {"the text as a key", R"({"FeatureCollection":"type"})", JsonOutlineKind::Unknown},
        {"a readsb key before the type", R"({"points":[],"type":"FeatureCollection"})",
         JsonOutlineKind::Readsb},
        {"the type before a heywhatsthat key", R"({"type":"FeatureCollection","rings":[]})",
         JsonOutlineKind::GeoJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exception from this call would fail the test, so broken text has to come back as a
        // kind, not as an error.
        EXPECT_EQ(jsonOutlineKind(c.json), c.kind);
    }
}

// Each reader parses through the same bounded parse: whatever the damage, the same message.
TEST(JsonOutline, DamagedTextGivesTheSameErrorInEveryReader) {
    struct Case {
        const char* name;
        std::string json;
        const char* message;
    };
    // Lines and columns count from 1, and columns count bytes. In {"points":[]} x the object ends
    // at column 13 and the x stands at 15. For UTF-8 the column is that of the byte that breaks
    // the sequence: \xC3 at column 8 is a good start, so the bracket after it at 9 is named, while
    // \xC0 can start nothing and is named itself. In the last row the padding alone is
    // kMaxOutlineJsonBytes long, so the text around it takes an otherwise valid object over the
    // limit.
    const Case cases[] = {
        {"empty", "", "the JSON text is cut short"},
        {"cut short", R"({"points":[[50,8,1000],[51,)", "the JSON text is cut short"},
        {"cut short after blanks", "{\"points\":[  \r\n ", "the JSON text is cut short"},
        {"garbage after the object", R"({"points":[]} x)",
         "the JSON text is not valid at line 1, column 15"},
        {"a comma too many", "{\n  \"points\": [1,]\n}",
         "the JSON text is not valid at line 2, column 16"},
        {"a control character in a string", "{\"id\":\"a\tb\"}",
         "the JSON text is not valid at line 1, column 9"},
        {"a byte that is no UTF-8", "{\"id\":\"\xFF\"}",
         "the JSON text holds a byte that is not UTF-8 at line 1, column 8"},
        {"UTF-8 cut inside a character", "{\"id\":\"\xC3(\"}",
         "the JSON text holds a byte that is not UTF-8 at line 1, column 9"},
        {"an overlong slash", "{\"id\":\"\xC0\xAF\"}",
         "the JSON text holds a byte that is not UTF-8 at line 1, column 8"},
        {"a surrogate", "{\n\"id\":\"\xED\xA0\x80\"}",
         "the JSON text holds a byte that is not UTF-8 at line 2, column 8"},
        {"not UTF-8 outside a string", "{\"id\":1,\xFF}",
         "the JSON text holds a byte that is not UTF-8 at line 1, column 9"},
        {"a number beyond a double", R"({"points":[[1e999,8,1000]]})",
         "the JSON text holds a number too large for a double"},
        {"a literal JavaScript allows", R"({"points":[[NaN,8,1000]]})",
         "the JSON text is not valid at line 1, column 13"},
        {"nested deeper than 64 levels", "{\"x\":" + nested(64) + "}",
         "the JSON text nests deeper than 64 levels"},
        {"100000 arrays open", "{\"points\":" + std::string(100000, '['),
         "the JSON text nests deeper than 64 levels"},
        {"100000 objects open", repeated("{\"a\":", 100000),
         "the JSON text nests deeper than 64 levels"},
        {"far larger than any outline",
         R"({"points":[],"pad":")" + std::string(kMaxOutlineJsonBytes, ' ') + "\"}",
         "the JSON text is longer than 67108864 bytes: not an outline"},
    };
    // The wrappers give the readers one signature, as they differ in what they take: a station, no
    // station, or a function that returns one.
    const std::pair<const char*, std::function<void(const std::string&)>> readers[] = {
        {"readsb", [](const std::string& json) { readReadsbOutline(json, kStation); }},
        {"Virtual Radar Server", [](const std::string& json) { readVrsOutline(json, kStation); }},
        {"heywhatsthat", [](const std::string& json) { readHeywhatsthatOutline(json); }},
        {"GeoJSON",
         [](const std::string& json) { readGeoJsonOutline(json, [] { return kStation; }); }},
    };
    // Every text goes to every reader, also where its keys belong to another format or to none.
    // The message can match only if the parse error comes before a reader's complaint about
    // missing keys.
    for (const Case& c : cases) {
        for (const auto& [reader, read] : readers) {
            SCOPED_TRACE(std::string(c.name) + ", " + reader);
            try {
                read(c.json);
                // Reached only when the reader accepts the text. It records a failure without
                // throwing, so the remaining pairs still run.
                ADD_FAILURE() << "no FormatError";
            } catch (const FormatError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
}

// 63 arrays inside the top object make 64 levels: still read, so the error is the reader's.
TEST(JsonOutline, SixtyFourLevelsAreRead) {
    // The outermost of the 63 arrays is the value of "points", so points[0] is an array that holds
    // one array instead of three numbers. That message proves that the parse got through; one
    // level more gives the nesting error in the test above.
    try {
        readReadsbOutline("{\"points\":" + nested(63) + "}", kStation);
        ADD_FAILURE() << "no FormatError";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "points[0] is not [lat, lon, alt]");
    }
}

TEST(JsonOutline, UnknownJsonSaysWhatIsWrong) {
    struct Case {
        const char* name;
        std::string json;
        const char* message;
    };
    // The list of expected keys is the answer only for text that parses. Broken or too deep text
    // gets the same messages as from the readers, here with the stray brace at column 16, so that
    // the user hears of the damage and not of an unknown format.
    const Case cases[] = {
        {"valid, of no known kind", R"({"aircraft":[]})",
         "no actualRange, points, slices or rings at the top, nor a GeoJSON FeatureCollection: "
         "not an outline of readsb, Virtual Radar Server, heywhatsthat or rangeconv geojson"},
        {"broken before any key", R"({"aircraft":[1,}])",
         "the JSON text is not valid at line 1, column 16"},
        {"deep before any key", "{\"x\":" + std::string(100000, '['),
         "the JSON text nests deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            refuseUnknownJsonOutline(c.json);
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
} // namespace rangeconv::coverage
