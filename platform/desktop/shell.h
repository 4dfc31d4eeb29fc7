#pragma once

#include <QString>

namespace rangeconv {

/// The desktop shell: opens a web address in the user's default browser.
class Shell {
  public:
    virtual ~Shell() = default;
    virtual void openAddress(const QString& address) = 0;
};

/// The shell through Qt's desktop services.
class QtShell : public Shell {
  public:
    void openAddress(const QString& address) override;
};

} // namespace rangeconv
