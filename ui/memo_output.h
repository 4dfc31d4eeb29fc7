#pragma once

#include "conversion/output_text.h"

#include <QString>

namespace rangeconv {

class TFlatMemo;

/// The text area as the conversions' output. Lines are gathered and shown in one go, so
/// a long conversion lays the area out once, not once per line; whatever was added is
/// shown when this is destroyed, also when a conversion fails half way.
class MemoOutput : public OutputText {
  public:
    explicit MemoOutput(TFlatMemo& memo) : memo_(memo) {}
    ~MemoOutput() override;
    MemoOutput(const MemoOutput&) = delete;
    MemoOutput& operator=(const MemoOutput&) = delete;

    /// Empties the text area at once.
    void clear() override;
    void add(std::string_view line) override;
    /// Shows the gathered lines now.
    void flush();

  private:
    TFlatMemo& memo_;
    QString pending_;
};

} // namespace rangeconv
