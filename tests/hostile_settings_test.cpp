// A settings file of a few KB, as the window writes it, cut after every byte: each cut loads
// the sections and lines that its text holds so far and nothing else.

#include "settings/section_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv {

// Failure messages show sections as text rather than as raw bytes.
void PrintTo(const TSectionFile::Section& section, std::ostream* out) {
    *out << "[" << section.name << "]";
    for (const std::string& line : section.lines)
        *out << " \"" << line << "\"";
}

namespace {

using testing_support::ScratchDir;
using Sections = std::vector<TSectionFile::Section>;

// Three windows' descriptions, the first with a memo of converted lines: more text than one
// read of the decompression takes.
Sections windowSections() {
    Sections sections;
    for (const char* form : {"Form1", "Form2", "AboutBox"}) {
        TSectionFile::Section section{form, {}};
        SectionLines& lines = section.lines;
        lines.push_back(std::string("object ") + form + ": T" + form);
        lines.push_back("  Left = 192");
        lines.push_back("  Top = 107");
        lines.push_back("  Caption = 'Caf\xe9 \xc0 la carte'");
        lines.push_back("  Font.Name = 'MS Sans Serif'");
        if (std::string(form) == "Form1") {
            lines.push_back("  object Memo: TFlatMemo");
            lines.push_back("    Lines.Strings = (");
            for (int k = 0; k < 120; ++k)
                lines.push_back("      '{               trk=" + std::to_string(k) +
                                " - d= " + std::to_string(100 + k * 7 % 200) + "}'");
            lines.push_back("    )");
            lines.push_back("  end");
        }
        lines.push_back("end");
        sections.push_back(section);
    }
    return sections;
}

std::string textOf(const Sections& sections) {
    std::string text;
    for (const auto& section : sections) {
        text += "[" + section.name + "]\r\n";
        for (const std::string& line : section.lines)
            text += line + "\r\n";
    }
    return text;
}

// What the first `size` bytes of the text of `full` hold: the sections and lines so far, the
// last line perhaps cut. A cut header is no header: "[For" is a line of the section before,
// or of none.
Sections sectionsInPrefix(const Sections& full, std::size_t size) {
    Sections got;
    std::size_t at = 0;
    // Takes the next line of the text; false when the prefix ends inside it or before it.
    auto take = [&](const std::string& line, std::string& part) {
        part = line.substr(0, std::min(line.size(), size - std::min(size, at)));
        at += line.size() + 2;
        return at - 2 <= size;
    };
    std::string part;
    for (const auto& section : full) {
        if (!take("[" + section.name + "]", part)) {
            if (!part.empty() && !got.empty())
                got.back().lines.push_back(part);
            return got;
        }
        got.push_back({section.name, {}});
        for (const std::string& line : section.lines) {
            if (!take(line, part)) {
                if (!part.empty())
                    got.back().lines.push_back(part);
                return got;
            }
            got.back().lines.push_back(line);
        }
    }
    return got;
}

TEST(SettingsFileCut, EveryCutLoadsTheSectionsOfItsTextSoFar) {
    const Sections full = windowSections();
    const std::string text = textOf(full);
    ASSERT_GT(text.size(), 4096u);
    std::string packed;
    TSectionFile::CompressStream(text, packed);

    ScratchDir scratch{"rangeconv_hostile_settings"};
    const SectionLines sentinel = {"kept"};
    std::size_t previous = 0;
    int cutHeaders = 0; // cuts whose text ends inside a header line
    int cutLines = 0;   // and inside another line
    for (std::size_t size = 0; size <= packed.size(); ++size) {
        SCOPED_TRACE("first " + std::to_string(size) + " of " + std::to_string(packed.size()) +
                     " bytes");
        // How much text the cut holds; the store must show exactly that.
        std::string decoded;
        TSectionFile::DecompressStream(std::string_view(packed).substr(0, size), decoded);
        ASSERT_EQ(text.compare(0, decoded.size(), decoded), 0);
        ASSERT_GE(decoded.size(), previous);
        previous = decoded.size();

        const std::string file = scratch.write("rangeconv-gui.ini", packed.substr(0, size));
        TSectionFile store;
        store.SetSection("Sentinel", &sentinel);
        ASSERT_TRUE(store.LoadFromFile(file));
        ASSERT_EQ(store.Sections(), sectionsInPrefix(full, decoded.size()));
        if (size + 4 >= packed.size()) { // at most the checksum missing
            ASSERT_EQ(store.Sections(), full);
        }
        const std::size_t lineStart = decoded.rfind('\n') + 1; // 0 when there is none
        const std::string_view cutLine = std::string_view(decoded).substr(lineStart);
        (cutLine.starts_with("[") ? cutHeaders : cutLines) += !cutLine.empty();
    }
    // Both kinds of cut occurred, not only cuts at line ends.
    EXPECT_GT(cutHeaders, 0);
    EXPECT_GT(cutLines, 0);
}

} // namespace
} // namespace rangeconv
