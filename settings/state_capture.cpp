/*
 * Turns each window into a binary component stream, converts that to text, cuts it into lines and
 * stores them as one section of an in-memory settings file. The file is loaded once before the
 * loop and saved once after it, so a description that throws skips the save.
 */
#include "settings/state_capture.h"

#include "platform/components/object_text.h"

#include <string_view>

namespace rangeconv {

namespace {

/// The text's lines at its CR LF pairs; the text ends with one.
void splitLines(std::string_view text, SectionLines& lines) {
    lines.clear();
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        lines.emplace_back(text.substr(0, end));
        // A last piece without CR LF is still kept, since substr up to npos takes the rest:
        // "a\r\nb" gives a, b, as does "a\r\nb\r\n".
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 2);
    }
}

} // namespace

void TFormSettingsWriter::DefineBinaryProperty(const char*, const std::function<QByteArray()>&,
                                               bool) {}

void ForceFullPropertyWriting() {
    TWriter::DisableDefaultValueTest();
}

void SaveAllFormsState() {
    SaveFormsState(TForm::existingForms());
}

void SaveFormsState(const std::vector<TForm*>& forms) {
    TSectionFile store;
    std::string binary;
    std::string text;
    SectionLines lines;
    store.LoadFromDisk();
    for (const TForm* form : forms) {
        // WriteFormState appends, so without this the previous window's bytes would stay in front.
        binary.clear();
        WriteFormState(*form, binary);
        text.clear();
        ObjectBinaryToText(binary, text);
        splitLines(text, lines);
        // Component names are identifiers: plain ASCII.
        store.SetSection(form->Name().toLatin1().toStdString(), &lines);
    }
    store.SaveToDisk();
}

void WriteFormState(const TForm& form, std::string& buffer) {
    TFormSettingsWriter writer(buffer);
    writer.WriteDescendent(form, nullptr);
}

} // namespace rangeconv
