#pragma once

#include <string>
#include <string_view>

namespace rangeconv {

/// The output text of a conversion: cleared, then only appended to. Lines are 8-bit text
/// (Windows-1252) without their line end; every added line ends in CR LF wherever it lands.
class OutputText {
  public:
    virtual ~OutputText() = default;
    virtual void clear() = 0;
    virtual void add(std::string_view line) = 0;
};

/// Collects the text in memory, each line followed by CR LF.
class StringOutput : public OutputText {
  public:
    void clear() override { text_.clear(); }
    void add(std::string_view line) override;
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

} // namespace rangeconv
