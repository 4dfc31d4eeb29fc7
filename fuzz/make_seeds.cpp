// Writes the seed inputs that no fixture file gives: byte forms of component descriptions,
// settings files, a layered file with one whole layer and one with control characters, the
// survey's state files. make_seeds FOLDER writes into FOLDER/object_text,
// FOLDER/section_file, FOLDER/layered and FOLDER/survey_state.
#include "platform/components/stream_format.h"
#include "settings/section_file.h"
#include "survey/survey.h"
#include "survey/survey_state.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace rangeconv;
using namespace std::string_literals;

// Builds byte forms one element at a time, as the component writer emits them.
class Form {
  public:
    // The signature goes in once, at construction, so every form starts with it and callers append
    // only elements.
    Form() { enc_.raw(stream::kStreamSignature); }

    // Writes only the opening of an object. Its properties follow up to one end(), then its child
    // objects up to a second, so each object() needs two end() calls.
    Form& object(std::string_view className, std::string_view name) {
        enc_.tag(stream::kObject);
        enc_.text(className);
        enc_.text(name);
        return *this;
    }
    // Writes the name alone; the next call has to supply the value.
    Form& property(std::string_view name) {
        enc_.tag(stream::kProperty);
        enc_.text(name);
        return *this;
    }
    Form& tag(stream::Tag t) {
        enc_.tag(t);
        return *this;
    }
    // Closes whatever was opened last: a list, an item, a collection, an object's properties or
    // its children. Nothing here counts the openings, so the caller has to balance them.
    Form& end() { return tag(stream::kEnd); }
    Form& integer(stream::Tag t, std::int64_t value) {
        enc_.tag(t);
        enc_.signedNumber(value);
        return *this;
    }
    Form& floating(double value) {
        enc_.tag(stream::kFloat);
        enc_.floatNumber(value);
        return *this;
    }
    Form& text(stream::Tag t, std::string_view bytes) {
        enc_.tag(t);
        enc_.text(bytes);
        return *this;
    }
    // The member count goes before the names, so a set takes no end(); an empty one is just the
    // tag and a count of 0.
    Form& set(std::initializer_list<std::string_view> members) {
        enc_.tag(stream::kSet);
        enc_.unsignedNumber(members.size());
        for (const std::string_view member : members)
            enc_.text(member);
        return *this;
    }
    // Refers to a member of this Form; the builders below return it by value, so their result
    // outlives the local Form.
    const std::string& bytes() const { return bytes_; }

  private:
    // Must stay declared before enc_, which is constructed from it: members are initialised in
    // declaration order.
    std::string bytes_;
    stream::Encoder enc_{bytes_};
};

std::string everyValueKind() {
    Form f;
    f.object("TForm1", "Form1");
    f.property("Left").integer(stream::kInteger, 192);
    f.property("Tag").integer(stream::kInteger, -1);
    f.property("Big").integer(stream::kInt64, std::numeric_limits<std::int64_t>::min());
    f.property("Scale").floating(0.5);
    f.property("Tiny").floating(-1.25e-7);
    f.property("Huge").floating(6.02e23);
    f.property("NotANumber").floating(std::numeric_limits<double>::quiet_NaN());
    f.property("Lowest").floating(-std::numeric_limits<double>::infinity());
    f.property("Caption").text(stream::kString,
                               "Caf\xc3\xa9 'quoted' \xf0\x9f\x9b\xb0\xf4\x8f\xbf\xbf");
    // 70 letters, a tab and one three-byte character: 74 bytes in all.
    f.property("Hint").text(stream::kString, std::string(70, 'x') + "\t\xe2\x82\xac");
    f.property("Empty").text(stream::kString, "");
    f.property("Color").text(stream::kIdent, "clBtnFace");
    f.property("Visible").tag(stream::kFalse);
    f.property("Enabled").tag(stream::kTrue);
    f.property("PopupMenu").tag(stream::kNil);
    f.property("Style").set({"fsBold", "fsItalic"});
    f.property("Anchors").set({});
    // Forty bytes in steps of 7 that wrap past 255: i = 36 gives 252, i = 37 gives 259 - 256 = 3.
    // The block therefore holds a zero byte, control bytes and bytes above 127.
    std::string block;
    for (int i = 0; i < 40; ++i)
        block += static_cast<char>(i * 7);
    f.property("Data").text(stream::kBinary, block);
    f.property("Items").tag(stream::kList);
    // List elements carry no property name. The first end() closes the empty inner list, the
    // second the outer one.
    f.text(stream::kString, "one").integer(stream::kInteger, 2).tag(stream::kList).end().end();
    f.property("Columns").tag(stream::kCollection);
    // Each item holds named properties and has its own end(); the collection is closed separately
    // after the last item.
    f.tag(stream::kItem).property("Width").integer(stream::kInteger, 64).end();
    f.tag(stream::kItem).property("Caption").text(stream::kString, "b").end();
    f.end();
    f.end(); // properties
    // This end() closes only the group box's properties, so the label that follows becomes its
    // child. The two bare end() calls after the label close the children of the group box and then
    // of the form.
    f.object("TGroupBox", "GroupBox1").property("Top").integer(stream::kInteger, 8).end();
    f.object("TLabel", "").end().end();
    f.end();
    f.end();
    return f.bytes();
}

std::string smallest() {
    Form f;
    // One end() for the empty properties, one for the empty children.
    f.object("TForm1", "Form1").end().end();
    return f.bytes();
}

// As deep as objects may go, and lists one level past what is allowed.
std::string nested(bool lists, int levels) {
    Form f;
    f.object("TForm1", "Form1");
    if (lists) {
        f.property("Deep");
        for (int i = 0; i < levels; ++i)
            f.tag(stream::kList);
        for (int i = 0; i < levels; ++i)
            f.end();
        // The lists are closed by now; these two close the form's properties and its children.
        f.end().end();
        return f.bytes();
    }
    f.end();
    // Starts at 1 because the form is the first level: 64 levels are the form and panels P1 to
    // P63. Each panel's properties are closed at once and its children left open, so the next
    // panel lands inside it; the last loop then closes all 64.
    for (int i = 1; i < levels; ++i)
        f.object("TPanel", "P" + std::to_string(i)).end();
    for (int i = 0; i < levels; ++i)
        f.end();
    return f.bytes();
}

// All 360 bearings of layer 29, every tenth without reception, after the layered fuzzer's
// choice byte (all layers, with home).
std::string wholeLayer() {
    std::string file = "\x3f{ Layer 29 = all data }\r\n$TYPE=29\r\n";
    for (int k = 0; k < 360; ++k) {
        char line[80];
        // True for 9, 19 and so on up to 359: 36 bearings, written with distance 450.0 and
        // position 0+0. Bearing 123, for example, gets 100 + 23 = 123.0.
        const bool none = k % 10 == 9;
        std::snprintf(line, sizeof line, "{ trk=%03d d=%05.1f }\r\n%s\r\n", k,
                      none ? 450.0 : 100.0 + k % 50, none ? "0+0" : "50.5+8.5");
        file += line;
    }
    return file + "{ end }\r\n";
}

// A layer whose comment and position lines carry control characters, so that the data-check
// reports and the position message quote them.
std::string controlsInLayer() {
    // The s suffix covers the whole joined literal and keeps its length; as a plain C string it
    // would end at the zero byte in the last line.
    return "\x3f{ Layer 29 = all data }\r\n$TYPE=29\r\n"
           "{ trk=000 d=100.0 }\r\n50.5+8.5\r\n"
           "{ trk=005 d=100.0 }\t\x7f\x81\r\n50.5+8.5\r\n"
           "{ Layer 28 = above 30000 ft }\r\n$TYPE=28\r\n"
           "\x01 trk=000 d=100.0 }\r\n50.5+8.5\r\n"
           "{ Layer 27 = 20000 to 29999 ft }\r\n$TYPE=27\r\n"
           "{ trk=000 d=100.0 }\r\n\x00\x1b\x9d\r\n"s;
}

std::string compressed(std::string_view text) {
    std::string bytes;
    TSectionFile::CompressStream(text, bytes);
    return bytes;
}

// A survey's state after a few aircraft, one of them still waiting for a report that confirms
// it, and a line that does not read: with its checksum line (first byte 0), and without it
// (first byte 1, so the fuzzer puts it back).
std::string surveyState(bool withChecksum) {
    survey::SurveySettings settings;
    // Keep equal to the station in the survey state fuzzer's fuzzedSettings(), which decodes these
    // seeds with its own settings.
    settings.station = {51.47, -0.4543};
    survey::SurveyAccumulator accumulator(settings);
    // The first address reports twice, five seconds and 25 ft apart, the next two once each; the
    // last line breaks off inside a time.
    const char* lines[] = {
        "MSG,3,1,1,4CA2D6,1,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,,30000,,,51.9,-0.45,,,0,0,0,0",
        "MSG,3,1,1,4CA2D6,1,2024/05/01,12:00:05.000,2024/05/01,12:00:05.000,,30025,,,51.91,-0.45,,,0,0,0,0",
        "MSG,3,1,1,3C6586,1,2024/05/01,12:00:06.000,2024/05/01,12:00:06.000,,8000,,,51.2,-1.1,,,0,0,0,0",
        "MSG,2,1,1,40621D,1,2024/05/01,12:00:07.000,2024/05/01,12:00:07.000,,,,,51.47,-0.46,,,0,0,0,1",
        "MSG,3,1,1,4CA2D6,1,2024/05/01,12:00:0",
    };
    std::uint64_t number = 0;
    for (const char* line : lines)
        accumulator.addLine(line, "127.0.0.1:30003", ++number);
    // The state is taken without calling finish(), so that a report still waiting stays in it as
    // waiting.
    const std::string bytes =
        survey::encodeSurveyState({settings, {"127.0.0.1:30003"}, accumulator.state()});
    // A char, not a string literal: "\x00" would count as empty and add no byte.
    if (withChecksum)
        return '\x00' + bytes;
    // Cuts at the last "crc32 ", since the checksum line ends the file; the fuzzer computes that
    // line anew over what remains.
    return '\x01' + bytes.substr(0, bytes.rfind("crc32 "));
}

// Binary mode keeps CR and LF as given. The flush comes before the verdict so that a failed write
// of buffered bytes counts too; a file that did not open also gives false.
bool put(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path text = root / "object_text";
    const fs::path sections = root / "section_file";
    const fs::path layered = root / "layered";
    const fs::path state = root / "survey_state";
    // Folders that already exist are accepted, so a second run overwrites the same seeds.
    for (const fs::path& folder : {text, sections, layered, state})
        fs::create_directories(folder);

    // Holds a line ahead of any section, a blank line and a comment inside one, and a header with
    // blanks within its brackets.
    const std::string forms =
        "orphan\r\n[Form1]\r\nobject Form1: TForm1\r\n  Left = 192\r\n"
        "\r\n; comment\r\nend\r\n[ Form2 ]\r\nobject Form2: TForm2\r\nend\r\n";
    // The chain stops at the first file that fails, leaving later ones unwritten. The line_ends
    // text needs its s suffix to get past the zero byte, and trailing_bytes adds plain text after
    // the end of the compressed stream.
    const bool ok = put(text / "smallest.bin", smallest()) &&
                    put(text / "every_kind.bin", everyValueKind()) &&
                    put(text / "deep_objects.bin", nested(false, 64)) &&
                    put(text / "deep_lists.bin", nested(true, 64)) &&
                    put(sections / "forms.ini", compressed(forms)) &&
                    put(sections / "line_ends.ini",
                        compressed("[A]\rx\ny\r\n[]\r\n[B]\r\n;x\r\n\r\nz\0[C]\r\n"s)) &&
                    put(sections / "empty.ini", compressed("")) &&
                    put(sections / "trailing_bytes.ini", compressed("[A]\r\nx\r\n") + "[B]\r\n") &&
                    put(layered / "whole_layer.out", wholeLayer()) &&
                    put(layered / "controls.out", controlsInLayer()) &&
                    put(state / "with_checksum.state", surveyState(true)) &&
                    put(state / "checksum_added.state", surveyState(false));
    if (!ok) {
        std::fprintf(stderr, "make_seeds: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
