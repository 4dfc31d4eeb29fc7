/*
 * Takes one parsed job from its inputs to a published document and a summary on standard error.
 * runSurvey reads the earlier result, then either lets surveyLive drive an accumulator through
 * hooks or gets one finished result from surveyLogs. On both ways a result passes through
 * withEarlierResult, is rendered and goes to publish, and the last one is kept for the closing
 * watch call and the summary. The live hooks are lambdas that share locals of runSurvey by
 * reference: whether the run is ending, whether a write failed, how many lines the state file
 * holds. While the progress line may be standing, messages go through sayOver, which wipes it
 * first.
 */
#include "survey/survey_command.h"

#include "conversion/any_outline.h"
#include "conversion/cp1252.h"
#include "conversion/errors.h"
#include "conversion/input_file.h"
#include "coverage/format_error.h"
#include "coverage/geodesy.h"
#include "coverage/writer_text.h"
#include "portable/console.h"
#include "portable/stop_requests.h"
#include "survey/survey_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace rangeconv::survey {

namespace {

void say(std::string_view line) {
    portable::writeToStandardError({"rangeconv: ", line, "\n"});
}

// Messages, the documents' notes and the KML's name use this, so standard input appears under a
// name and not as the path that selects it.
std::string displayName(const std::string& path) {
    return path == kStandardInputPath ? std::string(kStandardInputName) : path;
}

std::string oneDecimal(double value) {
    std::string text;
    coverage::appendFixed(text, value, 1);
    return text;
}

// "1,234 lines", "1 line": a count and its noun.
std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
    // Exactly 1 takes the singular, so zero reads "0 lines".
    return withThousands(n) + " " + std::string(n == 1 ? one : many);
}

// One line rewritten in place on a terminal, at most four times a second; clear() before
// anything else is said, so that no message lands in the middle of it.
class ProgressLine {
  public:
    explicit ProgressLine(bool shown) : shown_(shown) {}
    bool shown() const { return shown_; }
    // Two copies would each keep a width for the same terminal line and wipe it separately.
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // When an exception leaves runSurvey, the line is wiped here, so what is said next starts on
    // an empty line.
    ~ProgressLine() { clear(); }

    void show(const std::string& text) {
        if (!shown_)
            return;
        const auto now = std::chrono::steady_clock::now();
        // width_ is 0 as long as nothing stands on the terminal, so the first text and the one
        // after a clear() appear at once. Otherwise a text that comes within 250 ms of the last
        // one is dropped, not kept for later, and an unchanged one is not drawn again.
        if (width_ > 0 && (now - last_ < std::chrono::milliseconds(250) || text == text_))
            return;
        last_ = now;
        text_ = text;
        // A line that wraps cannot be rewritten in place: it stays within 79 columns.
        std::string line = text.substr(0, kColumns);
        // Blanks over what a longer line before left.
        const std::size_t width = coverage::displayWidth(line);
        if (width < width_)
            line.append(width_ - width, ' ');
        // The width without the added blanks: after a line of 60 columns a text of 52 gets 8
        // blanks, and the next one has only 52 columns to cover.
        width_ = width;
        portable::writeToStandardError({"\r", line});
    }

    void clear() {
        // A second call, or one when no line was shown, writes nothing; sayOver and the destructor
        // can therefore call it without asking.
        if (width_ == 0)
            return;
        const std::string blanks(width_, ' ');
        portable::writeToStandardError({"\r", blanks, "\r"});
        width_ = 0;
    }

  private:
    static constexpr std::size_t kColumns = 79;

    bool shown_;
    std::string text_;
    // Columns that the text on the terminal takes up; 0 means that none stands there.
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

// How a KML to standard output names the survey, and, each log by its last name, the range
// diagram's title.
std::string sourceName(const SurveyJob& job, std::string (*nameOf)(const std::string&)) {
    // A live run is named by its feed, whichever nameOf was given.
    if (job.live)
        return liveInputName(*job.live);
    if (job.inputs.empty())
        return "survey";
    // With displayName, three logs of which a.log is the first give "a.log and 2 more".
    std::string name = nameOf(job.inputs.front());
    if (job.inputs.size() > 1)
        name += " and " + std::to_string(job.inputs.size() - 1) + " more";
    return name;
}

// When a watched survey is worth handing out again: a table that moved, at most four times a
// second; counts or the connection alone, at most once a second.
class WatchPacer {
  public:
    using Clock = std::chrono::steady_clock;

    /// table: anything that differs when the table does (a change count, a fingerprint).
    bool due(std::uint64_t table, std::uint64_t lines, bool connected) {
        // Returning true records the values as handed out, so the caller has to hand out its
        // result then. Returning false keeps the old values: a change that came too early is still
        // seen as one at the next call.
        const auto now = Clock::now();
        const bool moved = table != table_;
        const bool other = lines != lines_ || connected != connected_;
        if (started_ && !moved && !other)
            return false;
        // The wait runs from the last hand-out of either kind. 400 ms after it, a moved table
        // passes (250 ms), while a new line count alone is held back until 1000 ms.
        if (started_ && now - last_ < (moved ? kTableEvery : kCountsEvery))
            return false;
        started_ = true;
        last_ = now;
        table_ = table;
        lines_ = lines;
        connected_ = connected;
        return true;
    }

  private:
    static constexpr std::chrono::milliseconds kTableEvery{250};
    static constexpr std::chrono::milliseconds kCountsEvery{1000};

    // Until the first hand-out there is nothing to compare with, so the first call of due() passes
    // whatever its values are.
    bool started_ = false;
    Clock::time_point last_;
    std::uint64_t table_ = 0;
    std::uint64_t lines_ = 0;
    bool connected_ = false;
};

// A merged table has no change count of its own: its holders tell whether it moved. Each
// report's order is its own, and an earlier result's points never come and go during a run;
// FNV-1a over them.
std::uint64_t tableFingerprint(const SurveyResult& result) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (int l = 0; l < kSurveyLayers; ++l)
        for (int k = 0; k < kBuckets; ++k) {
            const std::optional<FarthestPosition>& p = result.farthest.at(l, k);
            // An empty bucket gives 0, an earlier result's point 1, and a report order + 2, so
            // that the report of order 0 gives 2 and is taken for neither of the others.
            const std::uint64_t key = !p ? 0 : p->fromEarlierResult ? 1 : p->order + 2;
            for (int byte = 0; byte < 8; ++byte) {
                // The key goes in byte by byte, lowest first, by shifts, so the hash does not
                // depend on the machine's byte order.
                hash ^= (key >> (8 * byte)) & 0xFF;
                hash *= 1099511628211ULL;
            }
        }
    return hash;
}

} // namespace

SurveyOrigin surveyOrigin(const SurveyJob& job) {
    // liveBefore is not filled here: runSurvey adds the earlier feeds once the state file has
    // named them.
    SurveyOrigin origin;
    for (const std::string& input : job.inputs)
        origin.inputs.push_back(displayName(input));
    if (job.live)
        origin.live = liveInputName(*job.live);
    origin.latText = job.latText;
    origin.lonText = job.lonText;
    if (job.mergePath)
        origin.merged = displayName(*job.mergePath);
    origin.maxRangeNm = job.maxRangeNm;
    origin.confirm = job.confirm;
    origin.mlat = job.mlat;
    return origin;
}

DocumentOptions surveyDocumentOptions(const SurveyJob& job) {
    DocumentOptions options;
    options.kind = job.as;
    options.layers = job.layers;
    options.layersGiven = job.layersGiven;
    options.airport = job.airport;
    options.includeHome = job.includeHome;
    // Named as the layers command names the KML of the outline in that file.
    options.kmlName =
        job.outputPath ? kmlNameForOutFile(*job.outputPath) : sourceName(job, displayName);
    options.diagramName = sourceName(job, inputTitleName);
    options.statsJson = job.statsJson;
    return options;
}

EarlierResult readEarlierResult(const std::string& path, coverage::Station station,
                                double maxRangeNm) {
    EarlierResult earlier;
    earlier.name = displayName(path);
    ReadOptions read;
    read.station = station;
    // Said without wiping a progress line: runSurvey makes its line after this function has
    // returned.
    read.report = [&earlier](const std::string& message) {
        say(earlier.name + ": " + cp1252ToUtf8(message));
    };
    coverage::Outline outline;
    // What the readers throw does not name the file; the survey's errors do.
    try {
        outline = readAnyOutline(path, read);
    } catch (const InputOutputError& e) {
        throw SurveyInputError(e.message()); // names it already
    } catch (const ConversionError& e) {
        // This message is turned from cp1252 into UTF-8, as the reader's reports above are; those
        // of the two catches below are appended as they stand.
        throw SurveyInputError(earlier.name + ": " + cp1252ToUtf8(e.message()));
    } catch (const coverage::FormatError& e) {
        throw SurveyInputError(earlier.name + ": " + e.what());
    } catch (const StationError& e) {
        throw SurveyInputError(earlier.name + ": " + e.what());
    }
    // Seen from this survey's station, whichever station the file was drawn around.
    const coverage::GeodesicFan fan({station.lat, station.lon});
    for (const coverage::Layer& layer : outline.layers) {
        // A layer without a classic number has no row in the survey's table, so its points are
        // left out.
        const std::optional<int> number = coverage::classicLayerOf(layer);
        if (!number)
            continue;
        for (const coverage::OutlinePoint& point : layer.points) {
            const coverage::Separation seen = fan.to({point.lat, point.lon});
            FarthestPosition position;
            position.lat = point.lat;
            position.lon = point.lon;
            // The geodesic gives metres: 463,000 m become 250 NM.
            position.distanceNm = seen.distanceM / coverage::kMetresPerNauticalMile;
            position.bearing = seen.azimuth;
            position.fromEarlierResult = true;
            // A point exactly at maxRangeNm stays. The number less 25 is the row in the table: a
            // point of layer 27 goes in with index 2.
            if (position.distanceNm <= maxRangeNm)
                earlier.points.emplace_back(*number - 25, position);
        }
    }
    return earlier;
}

SurveyResult withEarlierResult(const SurveyResult& result, const StationView& station,
                               const EarlierResult& earlier) {
    // A new result is filled, and the one passed in is left as it was; a live survey can thus have
    // its snapshots combined again and again without the earlier points piling up in them.
    SurveyResult combined(station);
    for (const auto& [layer, position] : earlier.points)
        combined.farthest.offer(layer, position);
    combined.farthest.merge(result.farthest);
    // Counts, quoted lines and times are the survey's alone: the earlier points compete for the
    // table but are no lines or reports of this run.
    combined.counts = result.counts;
    combined.firstMalformed = result.firstMalformed;
    combined.firstTimeMs = result.firstTimeMs;
    combined.lastTimeMs = result.lastTimeMs;
    return combined;
}

std::vector<std::string> surveySummary(const SurveyResult& result, const EarlierResult* earlier,
                                       bool confirm) {
    const SurveyCounts& n = result.counts;
    std::vector<std::string> lines;
    lines.push_back(counted(n.lines, "line", "lines") + ", " +
                    counted(n.positionReports, "position report", "position reports") + ", " +
                    withThousands(n.counted) + " counted");
    std::string notCounted = "not counted: " + withThousands(n.malformed) + " malformed, " +
                             withThousands(n.beyondRange) + " beyond range, " +
                             withThousands(n.notConfirmed) + " not confirmed";
    // This part is left out at zero, unlike the three before it, which are said even when nothing
    // was turned away.
    if (n.mlat > 0)
        notCounted += ", " + withThousands(n.mlat) + " MLAT";
    lines.push_back(std::move(notCounted));
    if (n.untimed > 0)
        lines.push_back(untimedText(n.untimed, withThousands(n.untimed), confirm));
    lines.push_back(withThousands(n.aircraft) + " aircraft seen");
    const std::vector<coverage::Layer> names = coverage::classicLayers();
    // Earlier points that still hold a bucket. A bucket has one holder, so of two earlier points
    // in the same bucket at most one is counted here.
    std::size_t stayed = 0;
    for (int i = 0; i < kSurveyLayers; ++i) {
        int bearings = 0;
        const FarthestPosition* farthest = nullptr;
        for (int k = 0; k < kBuckets; ++k) {
            const std::optional<FarthestPosition>& p = result.farthest.at(i, k);
            if (!p)
                continue;
            ++bearings;
            if (p->fromEarlierResult)
                ++stayed;
            // Strictly greater: of equal distances the one in the lowest bucket is named.
            if (!farthest || p->distanceNm > farthest->distanceNm)
                farthest = &*p;
        }
        // The table's row 0 is layer 25, so row 2 is told as layer 27.
        std::string line = "layer " + std::to_string(25 + i) + " " +
                           names[static_cast<std::size_t>(i)].name + ": ";
        if (farthest)
            line += std::to_string(bearings) + (bearings == 1 ? " bearing" : " bearings") +
                    " with data, farthest " + oneDecimal(farthest->distanceNm) + " NM at bearing " +
                    oneDecimal(farthest->bearing);
        else
            line += "no data";
        lines.push_back(std::move(line));
    }
    if (earlier)
        lines.push_back(earlier->name + ": " +
                        counted(earlier->points.size(), "earlier point", "earlier points") + ", " +
                        withThousands(stayed) + " of them still the farthest");
    // The quoted text and its reason are converted from cp1252, while the input's name goes in
    // unchanged.
    for (const QuotedLine& quoted : result.firstMalformed)
        lines.push_back(quoted.input + ":" + std::to_string(quoted.lineNumber) +
                        ": malformed line '" + cp1252ToUtf8(messageExcerpt(quoted.text)) +
                        "': " + cp1252ToUtf8(quoted.reason));
    return lines;
}

void runSurvey(const SurveyJob& job, const Publish& publish) {
    // Read first: it may be the file that publishing replaces, and a bad one should stop the
    // run before a day of listening rather than after.
    std::optional<EarlierResult> earlier;
    if (job.mergePath)
        earlier = readEarlierResult(*job.mergePath, job.station, job.maxRangeNm);

    const StationView station(job.station);
    SurveySettings settings;
    settings.station = job.station;
    settings.maxRangeNm = job.maxRangeNm;
    settings.confirm = job.confirm;
    settings.mlat = job.mlat;
    SurveyOrigin origin = surveyOrigin(job);
    DocumentOptions document = surveyDocumentOptions(job);
    // Without --merge an empty earlier result takes its place, so the hooks can combine without a
    // case of their own. It is a named local because competing refers to it for the whole run.
    const EarlierResult none;
    const EarlierResult& competing = earlier ? *earlier : none;

    ProgressLine progress(!job.quiet && portable::isTerminal(portable::StandardStream::Error));
    const auto sayOver = [&progress](std::string_view text) {
        progress.clear();
        say(text);
    };
    // origin and document are captured by reference: feeds put into origin.liveBefore further down
    // appear in the documents rendered after that.
    const auto render = [&](const SurveyResult& result) {
        // The clock is asked at each render, so a long live run does not keep the date of its
        // start.
        document.dateText = diagramDate(job.clock());
        return surveyDocument(result, job.station, origin, document);
    };

    // The combined result of the latest publish, for the closing watch call and the summary; the
    // live hook sets it also when the write failed.
    std::optional<SurveyResult> last;
    std::optional<std::string> failedAtTheEnd;
    if (job.live) {
        SurveyAccumulator survey(settings);
        const std::string liveName = liveInputName(*job.live);
        // The survey the state holds goes on; its feeds stay in the notes.
        std::vector<std::string> inputs;
        // The line count that the state file holds, empty while there is no file. A save that was
        // not asked for is skipped when the survey still has this count: with 5,000 lines read
        // back and none heard since, the end writes nothing. An empty value equals no number, so a
        // first save is made even at 0 lines.
        std::optional<std::uint64_t> savedLines;
        if (job.statePath) {
            std::optional<SavedSurvey> saved;
            // A file that is not there yet gives no bytes and the survey starts empty. Other
            // trouble with it throws here or in decodeSurveyState, before listening begins.
            if (const std::optional<std::string> bytes = readStateFile(*job.statePath))
                saved = decodeSurveyState(*bytes, *job.statePath, settings);
            if (saved) {
                survey.restore(saved->survey);
                inputs = saved->inputs;
                savedLines = saved->survey.counts.lines;
                std::string line = "state read from " + *job.statePath + ": " +
                                   counted(saved->survey.table.size(), "point", "points") + ", " +
                                   counted(saved->survey.counts.lines, "line", "lines");
                if (saved->survey.firstTimeMs)
                    line += " since " + logTimeText(*saved->survey.firstTimeMs);
                sayOver(line + "; connecting to " + liveName);
            } else {
                sayOver("no state at " + *job.statePath + " yet; starting empty; connecting to " +
                        liveName);
            }
        }
        for (const std::string& input : inputs)
            if (input != liveName)
                origin.liveBefore.push_back(input);
        // Keeps each feed once, for the next state file. With a and b saved, a run on a notes b as
        // an earlier feed and leaves the list alone; a run on c notes both and appends c.
        if (std::find(inputs.begin(), inputs.end(), liveName) == inputs.end())
            inputs.push_back(liveName);

        // Set by the save hook and read by failed(): it decides whether a failed write is said and
        // left to the next one or kept to be thrown.
        bool ending = false;
        // A failed write is said each time; the next one tries again.
        const auto failed = [&](const OutputFailed& e) {
            if (ending)
                failedAtTheEnd = failedAtTheEnd.value_or(e.what());
            else
                sayOver(std::string(e.what()) + "; trying again at the next write");
        };
        LiveHooks hooks;
        hooks.every = job.every;
        hooks.publishOnRequest = job.outputPath.has_value();
        bool publishFailed = false;
        hooks.publish = [&](const SurveyResult& result) {
            SurveyResult combined = withEarlierResult(result, station, competing);
            progress.clear();
            // OutputFailed alone is caught; anything else that rendering or publish throws leaves
            // the hook.
            try {
                publish(render(combined));
                // Said once after a failure, when a write has gone through again; other publishes
                // say nothing.
                if (publishFailed && job.outputPath)
                    sayOver(*job.outputPath + " written again");
                publishFailed = false;
            } catch (const OutputFailed& e) {
                publishFailed = true;
                failed(e);
            }
            last.emplace(std::move(combined));
        };
        // With a path but no saveState the state is read at the start and not written back.
        const bool saving = job.statePath && job.saveState;
        if (saving)
            hooks.saveEvery = job.stateEvery;
        // Also without a state file: the call at the end tells the last publish that a failure
        // is no longer tried again.
        hooks.save = [&](LiveHooks::SaveCall call) {
            ending = call == LiveHooks::SaveCall::End;
            // The file holds these lines already.
            if (!saving || (call != LiveHooks::SaveCall::Asked && savedLines == survey.lines()))
                return;
            // One copy of the state serves the file, the remembered count and the message, so the
            // three agree.
            SavedSurvey saved{settings, inputs, survey.state()};
            try {
                job.saveState(encodeSurveyState(saved));
            } catch (const OutputFailed& e) {
                failed(e);
                return;
            }
            // Set after the write succeeded: lines that did not reach the file are still due at
            // the next call.
            savedLines = saved.survey.counts.lines;
            sayOver("state written to " + *job.statePath + ": " +
                    counted(saved.survey.counts.lines, "line", "lines") + ", " +
                    counted(saved.survey.counts.counted, "counted report", "counted reports") +
                    ", " + counted(saved.survey.table.size(), "point", "points"));
        };
        // The text takes a snapshot of the survey: only for a line that is shown.
        if (progress.shown())
            hooks.progress = [&progress](const LiveProgress& p) {
                progress.show(liveProgressText(p));
            };
        hooks.say = sayOver;
        WatchPacer pacer;
        if (job.watch)
            hooks.watch = [&](const LiveProgress& p) {
                // The copy and its finish only when there is something new to show.
                if (pacer.due(survey.tableChanges(), survey.lines(), p.connected))
                    job.watch(withEarlierResult(survey.snapshot(), station, competing),
                              SurveyWatchState{p.connected, false});
            };
        // A stop request ends the listening; what was heard is published before the end.
        const portable::StopRequests stops;
        // Both objects have names because an unnamed one would be destroyed at the end of its own
        // statement, before surveyLive starts.
        const portable::WriteRequests writes;
        // The last argument is the count before listening begins, which includes the lines
        // restored from the state.
        surveyLive(*job.live, job.duration, survey, hooks, survey.lines());
    } else {
        LogSurveyHooks hooks;
        if (progress.shown())
            hooks.progress = [&progress](const LogProgress& p) { progress.show(progressLine(p)); };
        hooks.warn = sayOver;
        WatchPacer pacer;
        if (job.watch)
            hooks.snapshot = [&](const SurveyResult& soFar) {
                // The fingerprint needs the merged table, so it is built for each snapshot, also
                // when the pacer then turns it down. The live hook can ask the accumulator's
                // change count first.
                SurveyResult combined = withEarlierResult(soFar, station, competing);
                if (pacer.due(tableFingerprint(combined), combined.counts.lines, false))
                    job.watch(std::move(combined), SurveyWatchState{});
            };
        const SurveyResult result = surveyLogs(job.inputs, settings, job.threads, hooks);
        SurveyResult combined = withEarlierResult(result, station, competing);
        progress.clear();
        // Nothing is caught here: a failed write of a log survey leaves runSurvey at once, without
        // the closing watch call and the summary.
        publish(render(combined));
        last.emplace(std::move(combined));
    }
    progress.clear();
    // last is empty when nothing was published, and there is then neither a closing call nor a
    // summary.
    if (job.watch && last)
        job.watch(*last, SurveyWatchState{false, true});
    if (!job.quiet && last)
        for (const std::string& line :
             surveySummary(*last, earlier ? &*earlier : nullptr, job.confirm))
            say(line);
    // Thrown last, so that a live run whose closing write failed has still given its result to the
    // watcher and said its summary.
    if (failedAtTheEnd)
        throw OutputFailed(*failedAtTheEnd);
}

} // namespace rangeconv::survey
