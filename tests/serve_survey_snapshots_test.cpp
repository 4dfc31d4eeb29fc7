// From a survey to the board: the survey's watch, its last call and the board's snapshots;
// the saved results that `serve` follows, read again when their files change and kept when a
// change does not read.

#include "conversion/output_text.h"
#include "coverage/geodesy.h"
#include "serve/coverage_json.h"
#include "serve/survey_snapshots.h"
#include "survey/log_survey.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace rangeconv::serve {
namespace {

namespace fs = std::filesystem;
using survey::FarthestPosition;
using testing_support::ScratchDir;

const coverage::Station kStation{51.47, -0.4543};
const fs::path kSurveyData = fs::path(RANGECONV_TEST_DATA) / "survey_cli";

FarthestPosition at(double bearing, double nm) {
    const coverage::GeodesicFan fan({kStation.lat, kStation.lon});
    const coverage::LatLon p = fan.at(bearing, nm * coverage::kMetresPerNauticalMile);
    FarthestPosition position;
    position.lat = p.lat;
    position.lon = p.lon;
    position.distanceNm = nm;
    position.bearing = bearing;
    position.order = 1;
    return position;
}

// The survey's outline of a table of layer 29 points (bucket, NM).
std::string outlineOf(const std::vector<std::pair<int, double>>& points) {
    survey::SurveyResult result(survey::StationView{kStation});
    for (const auto& [bucket, nm] : points)
        result.farthest.offer(4, at(bucket, nm));
    survey::SurveyOrigin origin;
    origin.latText = "51.47";
    origin.lonText = "-0.4543";
    StringOutput out;
    survey::writeSurveyOutline(result, kStation, origin, out);
    return out.text();
}

// A file written again within the clock's tick must still look changed: its time moves on.
void rewrite(const fs::path& file, const std::string& bytes, int step) {
    const fs::file_time_type before = fs::last_write_time(file);
    testing_support::writeBytes(file, bytes);
    fs::last_write_time(file, before + std::chrono::seconds(step));
}

std::optional<double> rangeAt(const survey::SurveyResult& table, int bucket) {
    const std::optional<FarthestPosition>& p = table.farthest.at(4, bucket);
    if (!p)
        return std::nullopt;
    return p->distanceNm;
}

TEST(SavedResults, TheFilesCompeteAndAChangedFileIsReadAgain) {
    const ScratchDir dir("saved_results");
    const std::string a = dir.write("a.out", outlineOf({{10, 100}, {20, 50}}));
    const std::string b = dir.write("b.out", outlineOf({{20, 80}, {30, 30}}));
    SavedResults saved({a, b}, kStation, 500);
    std::vector<std::string> said;
    const auto say = [&said](std::string_view text) { said.emplace_back(text); };

    survey::SurveyResult table = saved.table();
    EXPECT_NEAR(rangeAt(table, 10).value_or(0), 100, 0.01);
    EXPECT_NEAR(rangeAt(table, 20).value_or(0), 80, 0.01);
    EXPECT_NEAR(rangeAt(table, 30).value_or(0), 30, 0.01);
    EXPECT_FALSE(rangeAt(table, 40));
    EXPECT_EQ(table.counts.lines, 0u);
    EXPECT_FALSE(table.firstTimeMs);

    EXPECT_FALSE(saved.poll(say)) << "nothing changed";

    struct Step {
        const char* name;
        std::string bytes;
        bool read;
        std::vector<std::string> saidEnds; // each line said, after the file's name
        double at20;                       // the table's range at bucket 20 after the step
    };
    const std::string broken = "{ a file cut off while it is written }\r\n$TYPE=29\r\n{ trk=0";
    const Step steps[] = {
        {"farther", outlineOf({{10, 100}, {20, 120}}), true, {}, 120},
        {"broken", broken, false, {"; the page keeps what it held before"}, 120},
        {"broken again, said once", broken + "1", false, {}, 120},
        {"whole again", outlineOf({{20, 60}}), true, {": read again"}, 80},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        rewrite(a, s.bytes, ++step);
        said.clear();
        EXPECT_EQ(saved.poll(say), s.read);
        ASSERT_EQ(said.size(), s.saidEnds.size());
        for (std::size_t i = 0; i < said.size(); ++i)
            EXPECT_TRUE(said[i].starts_with(a + ":") && said[i].ends_with(s.saidEnds[i]))
                << said[i];
        table = saved.table();
        EXPECT_NEAR(rangeAt(table, 20).value_or(0), s.at20, 0.01);
    }
    // Gone is a change too, and what it held stays.
    fs::remove(b);
    said.clear();
    EXPECT_FALSE(saved.poll(say));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(b), std::string::npos) << said[0];
    EXPECT_TRUE(said[0].ends_with("; the page keeps what it held before")) << said[0];
    EXPECT_NEAR(rangeAt(saved.table(), 30).value_or(0), 30, 0.01);
}

TEST(SavedResults, AFileThatDoesNotReadAtTheStartIsAnError) {
    const ScratchDir dir("saved_results");
    const std::string missing = (dir.path() / "missing.out").string();
    try {
        SavedResults saved({missing}, kStation, 500);
        ADD_FAILURE() << "no error";
    } catch (const survey::SurveyInputError& e) {
        EXPECT_TRUE(std::string(e.what()).find(missing) != std::string::npos) << e.what();
    }
}

// The survey of a log hands its last result to the watch, ended, and that is the result its
// document is made of; the document is the same bytes as without a watch.
TEST(SurveyWatch, TheLastCallIsTheDocumentsResult) {
    survey::SurveyJob job;
    job.inputs = {(kSurveyData / "small.log").string()};
    job.latText = "51.47";
    job.lonText = "-0.4543";
    job.station = kStation;
    job.quiet = true;
    job.threads = 2;
    std::string unwatched;
    survey::runSurvey(job, [&](const std::string& d) { unwatched = d; });

    SnapshotBoard board;
    SnapshotFrame frame;
    frame.station = kStation;
    frame.origin = survey::surveyOrigin(job);
    frame.document = survey::surveyDocumentOptions(job);
    job.watch = watchingSurvey(board, frame);
    std::string watched;
    survey::runSurvey(job, [&](const std::string& d) { watched = d; });
    EXPECT_TRUE(watched == unwatched) << "a watch changed the document";

    const std::shared_ptr<const CoverageSnapshot> last = board.latest();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->state, SnapshotState::Done);
    EXPECT_EQ(last->version, board.version());
    const std::lock_guard<std::mutex> hold(last->lock);
    StringOutput outline;
    survey::writeSurveyOutline(last->result, last->station, last->origin, outline);
    EXPECT_TRUE(outline.text() == unwatched) << "the last snapshot is not the document's result";
    EXPECT_NE(coverageJson(*last).find(R"("state":"done")"), std::string::npos);
}

} // namespace
} // namespace rangeconv::serve
