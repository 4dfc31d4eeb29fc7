#pragma once

#include "platform/components/writer.h"
#include "platform/controls/standard_controls.h"
#include "settings/section_file.h"

#include <string>
#include <vector>

namespace rangeconv {

/// The component writer of the settings file: pictures and other opaque byte blocks are
/// left out, name and value.
class TFormSettingsWriter : public TWriter {
  public:
    using TWriter::TWriter;
    void DefineBinaryProperty(const char* name, const std::function<QByteArray()>& data,
                              bool hasData) override;
};

/// Start-up, before any window exists: every later description lists every property,
/// default values included.
void ForceFullPropertyWriting();

/// At close: records every existing window, shown or hidden, in the settings file.
void SaveAllFormsState();
/// One section per window, named after it, holding its text description; other sections
/// of the file are kept. The file's own failures pass silently; an error while describing
/// a window propagates and leaves the file as it was.
void SaveFormsState(const std::vector<TForm*>& forms);
/// The window's byte-form description, appended to buffer.
void WriteFormState(const TForm& form, std::string& buffer);

} // namespace rangeconv
