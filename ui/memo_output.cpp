#include "ui/memo_output.h"

#include "platform/flat_memo.h"
#include "ui/text_codec.h"

#include <QTextCursor>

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
