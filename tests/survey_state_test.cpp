// The survey's state: saved after any line and taken up again, the survey goes on as if it had
// never stopped; the file's bytes read back to the same state; a file that is damaged, not
// ours, newer or of another survey is refused with what is wrong; the windows of aircraft
// long gone are given back without changing a verdict.

#include "survey/survey_state.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace rangeconv::survey {
namespace {

std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = bytes.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(bytes.substr(start, nl - start));
    return lines;
}

// tests/data/survey/small.sbs (see survey_accumulator_test): tracks that confirm and one that
// does not, reports beyond range, malformed lines, other message types.
std::vector<std::string> fixtureLines() {
    return linesOf(testing_support::readBytes(RANGECONV_TEST_DATA "/survey/small.sbs"));
}

SurveySettings london() {
    SurveySettings s;
    s.station = {51.5, -0.5};
    return s;
}

void feed(SurveyAccumulator& a, const std::vector<std::string>& lines, std::size_t from,
          std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        a.addLine(lines[i], "feed", i + 1);
}

// Everything a document shows of a result.
void expectSameResult(const SurveyResult& a, const SurveyResult& b) {
    EXPECT_EQ(a.counts.lines, b.counts.lines);
    EXPECT_EQ(a.counts.positionReports, b.counts.positionReports);
    EXPECT_EQ(a.counts.counted, b.counts.counted);
    EXPECT_EQ(a.counts.malformed, b.counts.malformed);
    EXPECT_EQ(a.counts.beyondRange, b.counts.beyondRange);
    EXPECT_EQ(a.counts.notConfirmed, b.counts.notConfirmed);
    EXPECT_EQ(a.counts.aircraft, b.counts.aircraft);
    EXPECT_EQ(a.counts.mlat, b.counts.mlat);
    EXPECT_EQ(a.counts.untimed, b.counts.untimed);
    EXPECT_EQ(a.firstTimeMs, b.firstTimeMs);
    EXPECT_EQ(a.lastTimeMs, b.lastTimeMs);
    ASSERT_EQ(a.firstMalformed.size(), b.firstMalformed.size());
    for (std::size_t i = 0; i < a.firstMalformed.size(); ++i) {
        EXPECT_EQ(a.firstMalformed[i].lineNumber, b.firstMalformed[i].lineNumber);
        EXPECT_EQ(a.firstMalformed[i].text, b.firstMalformed[i].text);
        EXPECT_EQ(a.firstMalformed[i].reason, b.firstMalformed[i].reason);
    }
    for (int l = 0; l < kSurveyLayers; ++l)
        for (int k = 0; k < kBuckets; ++k) {
            const auto& p = a.farthest.at(l, k);
            const auto& q = b.farthest.at(l, k);
            ASSERT_EQ(p.has_value(), q.has_value()) << "layer " << l << " bucket " << k;
            if (!p)
                continue;
            EXPECT_EQ(p->lat, q->lat);
            EXPECT_EQ(p->lon, q->lon);
            EXPECT_EQ(p->distanceNm, q->distanceNm);
            EXPECT_EQ(p->bearing, q->bearing);
            EXPECT_EQ(p->altitudeFt, q->altitudeFt);
            EXPECT_EQ(p->timeMs, q->timeMs);
            EXPECT_EQ(p->icao, q->icao);
            EXPECT_EQ(p->order, q->order);
        }
}

// Stopped after any line, saved to bytes, read back and fed the rest: the one uninterrupted
// survey's result, with and without confirmation, with MLAT counted or not, and with reports
// without a time (confirmed by order, whose waiting reports the state must carry).
TEST(SurveyState, ARestartAfterAnyLineGivesTheUninterruptedResult) {
    const std::vector<std::string> lines = fixtureLines();
    struct Variant {
        const char* name;
        bool confirm;
        bool mlat;
        bool untimed; // the times cut from every line
    };
    const Variant variants[] = {
        {"confirmed", true, false, false},
        {"unconfirmed", false, false, false},
        {"MLAT counted", true, true, false},
        {"without times", true, false, true},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        SurveySettings settings = london();
        settings.confirm = v.confirm;
        settings.mlat = v.mlat;
        std::vector<std::string> input = lines;
        if (v.untimed)
            for (std::string& line : input) {
                // Fields 7 to 10 (the dates and times) emptied.
                std::vector<std::string> fields;
                std::size_t start = 0;
                for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;
                     start = comma + 1)
                    fields.push_back(line.substr(start, comma - start));
                fields.push_back(line.substr(start));
                if (fields.size() != 22)
                    continue;
                for (int f = 6; f <= 9; ++f)
                    fields[static_cast<std::size_t>(f)].clear();
                line.clear();
                for (std::size_t f = 0; f < fields.size(); ++f)
                    line += (f ? "," : "") + fields[f];
            }
        SurveyAccumulator whole(settings);
        feed(whole, input, 0, input.size());
        const SurveyResult expected = whole.finish();
        if (v.untimed) {
            ASSERT_GT(expected.counts.untimed, 0u);
        }
        for (std::size_t k = 0; k <= input.size(); ++k) {
            SCOPED_TRACE("stopped after line " + std::to_string(k));
            SurveyAccumulator first(settings);
            feed(first, input, 0, k);
            const std::string bytes = encodeSurveyState({settings, {"feed"}, first.state()});
            const SavedSurvey saved = decodeSurveyState(bytes, "survey.state", settings);
            EXPECT_EQ(saved.inputs, std::vector<std::string>{"feed"});
            // The same state gives the same bytes.
            EXPECT_EQ(encodeSurveyState(saved), bytes);
            SurveyAccumulator second(settings);
            second.restore(saved.survey);
            feed(second, input, k, input.size());
            expectSameResult(second.finish(), expected);
        }
    }
}

// The bytes of a saved state and the ways they go wrong. Each is refused with what is wrong.
TEST(SurveyState, AFileThatCannotBeUsedIsRefusedWithWhatIsWrong) {
    const SurveySettings settings = london();
    SurveyAccumulator a(settings);
    const std::vector<std::string> lines = fixtureLines();
    feed(a, lines, 0, lines.size());
    const std::string good = encodeSurveyState({settings, {"feed"}, a.state()});
    ASSERT_NO_THROW(decodeSurveyState(good, "s", settings));

    const auto flipped = [&](std::size_t at, unsigned char bit) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ bit);
        return bytes;
    };
    std::string newer = good;
    newer.replace(newer.find("version 1"), 9, "version 2");
    SurveySettings elsewhere = settings;
    elsewhere.station.lon = -0.4;
    SurveySettings shorter = settings;
    shorter.maxRangeNm = 300;
    SurveySettings unconfirmed = settings;
    unconfirmed.confirm = false;
    SurveySettings mlat = settings;
    mlat.mlat = true;
    struct Case {
        const char* name;
        std::string bytes;
        SurveySettings settings;
        std::string says; // a part of the message
    };
    const std::string advice = "; it is left as it is: move it away to start the survey afresh";
    const Case cases[] = {
        {"empty", "", settings, "s: the survey state is damaged (the file is empty)" + advice},
        {"zeroed", std::string(good.size(), '\0'), settings,
         "s: the survey state is damaged (it holds only zero bytes)" + advice},
        {"cut in the middle", good.substr(0, good.size() / 2), settings,
         "s: the survey state is damaged (cut short: it does not end with its checksum)"},
        {"cut before its last LF", good.substr(0, good.size() - 1), settings,
         "(cut short: it does not end with its checksum)"},
        {"cut after a line", good.substr(0, good.find('\n', good.size() / 2) + 1), settings,
         "(cut short: it does not end with its checksum)"},
        {"a bit flipped in a number", flipped(good.find("point ") + 6, 1), settings,
         "(its checksum does not match what it holds)"},
        {"a bit flipped in the checksum", flipped(good.size() - 2, 4), settings,
         "(its checksum does not match what it holds)"},
        {"another program's file", "{ rangeconv survey: the farthest }\r\n", settings,
         "s: not a survey state of rangeconv (its first line is not 'rangeconv survey state')"},
        {"a bit flipped in the first line", flipped(3, 0x20), settings,
         "s: not a survey state of rangeconv"},
        {"a newer version", newer, settings,
         "s: the survey state is of a newer format (version 2; this rangeconv reads version "
         "1)"},
        {"another station", good, elsewhere,
         "s: the survey of another station (51.5, -0.5; this one is 51.5, -0.4): give that "
         "station's --lat and --lon, or another --state file"},
        {"another --max-range", good, shorter,
         "s: surveyed with --max-range 500 (this run: 300): give the same --max-range"},
        {"--no-confirm", good, unconfirmed,
         "s: surveyed with each report confirmed (this run: --no-confirm)"},
        {"--mlat", good, mlat, "s: surveyed without --mlat (this run: with): leave out --mlat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeSurveyState(c.bytes, "s", c.settings);
            ADD_FAILURE() << "taken up";
        } catch (const StateFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// One report line of an aircraft at a time of the log's clock.
std::string report(std::uint32_t icao, int secondsOfDay, double lat, double lon) {
    char line[256];
    const int h = secondsOfDay / 3600, m = secondsOfDay / 60 % 60, s = secondsOfDay % 60;
    std::snprintf(line, sizeof line,
                  "MSG,3,1,1,%06X,1,2024/05/01,%02d:%02d:%02d.000,2024/05/01,%02d:%02d:%02d.000,,"
                  "30000,,,%.5f,%.5f,,,0,0,0,0",
                  icao, h, m, s, h, m, s, lat, lon);
    return line;
}

// Aircraft pass one after the other over a day, each heard for a few minutes, some with a bad
// decode at the end that nothing confirms: released now and then, the windows held stay those
// of the aircraft heard lately, and the result is that of a survey that never releases any.
TEST(SurveyState, WindowsOfAircraftLongGoneAreGivenBackWithTheSameVerdicts) {
    const SurveySettings settings = london();
    std::vector<std::string> lines;
    constexpr int kAircraft = 60;
    for (int n = 0; n < kAircraft; ++n) {
        const std::uint32_t icao = 0x400000u + static_cast<std::uint32_t>(n);
        const int start = 6 * 3600 + n * 240; // one every four minutes
        for (int s = 0; s < 300; s += 10)
            lines.push_back(report(icao, start + s, 51.5 + 0.001 * s, -0.5 + 0.01 * n));
        if (n % 3 == 0) // a decode 200 NM off that nothing confirms, left waiting
            lines.push_back(report(icao, start + 305, 54.8, -0.5));
        // The same aircraft back an hour later, its old window long released.
        if (n % 10 == 0)
            lines.push_back(report(icao, start + 3600, 51.6, -0.5));
    }
    // In time order, as a live feed brings them.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.find("2024/05/01,") + 11, 12) < b.substr(b.find("2024/05/01,") + 11, 12);
    });

    SurveyAccumulator keeping(settings);
    SurveyAccumulator releasing(settings);
    std::size_t mostHeld = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        keeping.addLine(lines[i], "feed", i + 1);
        releasing.addLine(lines[i], "feed", i + 1);
        if (i % 25 == 0) {
            releasing.releaseIdleWindows();
            mostHeld = std::max(mostHeld, releasing.windowsHeld());
            // Saved and taken up again with the windows released: the state holds only those.
            if (i % 100 == 0) {
                const std::string bytes = encodeSurveyState({settings, {}, releasing.state()});
                SurveyAccumulator again(settings);
                again.restore(decodeSurveyState(bytes, "s", settings).survey);
                EXPECT_EQ(again.windowsHeld(), releasing.windowsHeld());
                releasing = again;
            }
        }
    }
    EXPECT_EQ(keeping.windowsHeld(), static_cast<std::size_t>(kAircraft));
    // Four minutes apart, ten minutes kept: a handful at a time, never all.
    EXPECT_LE(mostHeld, 8u);
    EXPECT_GT(mostHeld, 0u);
    const SurveyResult kept = keeping.finish();
    const SurveyResult released = releasing.finish();
    EXPECT_GT(kept.counts.notConfirmed, 0u);
    EXPECT_EQ(released.counts.aircraft, static_cast<std::uint64_t>(kAircraft));
    expectSameResult(released, kept);
}

} // namespace
} // namespace rangeconv::survey
