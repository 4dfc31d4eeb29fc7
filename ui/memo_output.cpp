#include "ui/memo_output.h"

#include "platform/controls/flat_memo.h"
#include "ui/text_codec.h"

#include <QTextCursor>

#include <algorithm>

namespace rangeconv {

MemoOutput::~MemoOutput() {
    try {
        flush();
    } catch (...) {
        // Out of memory while unwinding from another error: that error is the one to show.
    }
}

void MemoOutput::clear() {
    pending_.clear();
    memo_.clear();
}

void MemoOutput::add(std::string_view line) {
    // The area keeps lines as blocks; its text puts the CR LF back (TFlatMemo::Text).
    // Windows-1252 is Latin-1 but for bytes 0x80 to 0x9F: most lines need no decoding.
    const bool latin1 = std::none_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 && b <= 0x9F;
    });
    if (latin1)
        pending_ += QLatin1StringView(line.data(), static_cast<qsizetype>(line.size()));
    else
        pending_ += fromCp1252(line);
    pending_ += QLatin1Char('\n');
}

void MemoOutput::flush() {
    if (pending_.isEmpty())
        return;
    if (memo_.document()->isEmpty()) {
        memo_.setPlainText(pending_);
    } else {
        QTextCursor end(memo_.document());
        end.movePosition(QTextCursor::End);
        end.insertText(pending_);
    }
    pending_.clear();
}

} // namespace rangeconv
