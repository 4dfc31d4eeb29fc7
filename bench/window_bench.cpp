// The window, offscreen: a range-file conversion from the click to the text drawn, beside
// the core writing the same document into a string; and the settings capture at close
// beside zlib compressing the text area's text alone.

#include "bench/inputs.h"

#include "conversion/output_text.h"
#include "conversion/range_conversion.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"
#include "settings/state_capture.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace rangeconv::bench {
namespace {

// The open dialog answers with the input; the save dialog is cancelled.
class BenchDialogs : public Dialogs {
  public:
    QString input;
    std::optional<QString> chooseFile(QWidget*, const FileDialogRequest& request) override {
        if (request.kind == FileDialogRequest::Kind::Open)
            return input;
        return std::nullopt;
    }
    void showMessage(QWidget*, const QString&) override {}
    void showError(QWidget*, const QString& text) override {
        throw std::runtime_error("the window reported: " + text.toStdString());
    }
};

class NoShell : public Shell {
  public:
    void openAddress(const QString&) override {}
};

struct ShownWindow {
    BenchDialogs dialogs;
    NoShell shell;
    TForm1 form{dialogs, shell, benchTime};
    ShownWindow() {
        form.show();
        QApplication::processEvents();
    }
};

void countLines(benchmark::State& state) {
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Each run in a new window, as a user converts after starting the program: nothing is laid
// out or cached from an earlier run.
void BM_WindowRangeToKml(benchmark::State& state) {
    const QString input =
        QString::fromStdString(rangeFile(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<ShownWindow>();
        window->dialogs.input = input;
        state.ResumeTiming();
        window->form.btnSelectFile->click();
        // Drawn as the user sees it, with whatever layout that needs.
        window->form.Memo->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        if (window->form.Memo->blockCount() < state.range(0))
            state.SkipWithError("the text area did not get the document");
        window.reset();
        state.ResumeTiming();
    }
    countLines(state);
}

void BM_CoreRangeToKml(benchmark::State& state) {
    const RangeConversion job = rangeJob(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        StringOutput out;
        writeRangeKml(job, benchTime, out);
        benchmark::DoNotOptimize(out.text().data());
    }
    countLines(state);
}

// What Qt alone needs to show the same document: a plain text area of the same size given
// the whole text at once, then drawn.
void BM_QtShowsText(benchmark::State& state) {
    const RangeConversion job = rangeJob(static_cast<std::size_t>(state.range(0)));
    StringOutput out;
    writeRangeKml(job, benchTime, out);
    QString text = QString::fromLatin1(out.text());
    text.remove(QLatin1Char('\r'));
    for (auto _ : state) {
        state.PauseTiming();
        auto area = std::make_unique<QPlainTextEdit>();
        area->resize(313, 135);
        area->show();
        QApplication::processEvents();
        state.ResumeTiming();
        area->setPlainText(text);
        area->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        area.reset();
        state.ResumeTiming();
    }
    countLines(state);
}

// The window as the user leaves it after converting a range file of that many lines.
std::unique_ptr<ShownWindow> windowAfterConversion(std::size_t lines) {
    auto window = std::make_unique<ShownWindow>();
    window->dialogs.input = QString::fromStdString(rangeFile(lines));
    window->form.btnSelectFile->click();
    QApplication::processEvents();
    return window;
}

void BM_CaptureAtClose(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = windowAfterConversion(static_cast<std::size_t>(state.range(0)));
        state.ResumeTiming();
        SaveAllFormsState();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    countLines(state);
}

void BM_ZlibMemoText(benchmark::State& state) {
    const auto window = windowAfterConversion(static_cast<std::size_t>(state.range(0)));
    const QByteArray text = window->form.Memo->Text().toUtf8();
    std::string packed(compressBound(static_cast<uLong>(text.size())), '\0');
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(packed.size());
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(text.constData()),
                      static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(packed.data());
    }
    countLines(state);
}

BENCHMARK(BM_WindowRangeToKml)
    ->Arg(360)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CoreRangeToKml)->Arg(360)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtShowsText)->Arg(360)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureAtClose)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibMemoText)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace rangeconv::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program starts: the capture describes every property.
    rangeconv::ForceFullPropertyWriting();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
