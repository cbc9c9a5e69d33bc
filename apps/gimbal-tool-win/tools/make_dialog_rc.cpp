// Writes the Windows program's resource script from the dialog tables and the
// string table, so the templates are never edited by hand:
//   make-dialog-rc OUTPUT.rc ICON.ico BITMAP.bmp MANIFEST VERSION.rc
// (VERSION.rc: the file properties, written by CMake and included as it is)
// Texts go out as wide strings of UTF-16 escapes, so the script is plain
// ASCII whatever code page the resource compiler assumes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/res/dialog_layout.h"
#include "core/res/string_table.h"

namespace {

using gimbal::layout::Control;
using gimbal::layout::Dialog;
using gimbal::layout::Kind;

// UTF-8 to UTF-16 code units; the tables hold valid UTF-8.
std::u16string Utf16(std::string_view text) {
    // The lead byte gives the first bits and the number of continuation bytes, each of which adds
    // six bits. For E4 B8 AD, cp goes 0x4, 0x138, 0x4E2D, and one unit comes out.
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t cp = byte;
        int extra = 0;
        if (byte >= 0xF0) {
            cp = byte & 0x07;
            extra = 3;
        } else if (byte >= 0xE0) {
            cp = byte & 0x0F;
            extra = 2;
        } else if (byte >= 0xC0) {
            cp = byte & 0x1F;
            extra = 1;
        }
        ++i;
        // The size test ends a sequence cut short by the end of the text, so nothing is read past
        // it.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Code points beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction; its upper bits give 0xD83D and its low ten bits 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// A wide string literal of the resource compiler.
std::string Quote(std::string_view text) {
    std::string out = "L\"";
    // The longest piece is a backslash, x, four digits and the terminator: seven bytes.
    char buf[8];
    for (char16_t unit : Utf16(text)) {
        // Inside a resource string a quote is written twice, not escaped with a backslash.
        if (unit == u'"') {
            out += "\"\"";
        } else if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
            out.push_back(static_cast<char>(unit));
        } else {
            // Padded to four digits, so a line feed becomes \x000a. The script relies on the
            // escape ending there, so that a following digit or letter is not drawn into the
            // number.
            std::snprintf(buf, sizeof buf, "\\x%04x", static_cast<unsigned>(unit));
            out += buf;
        }
    }
    return out + "\"";
}

// A file name as a narrow literal with C escapes: C:\a.ico is written "C:\\a.ico". Other bytes
// pass through as given.
std::string Path(std::string_view path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

struct ClassAndStyle {
    const char* window_class;
    std::string style;
};

// Works in two steps: the kind picks the window class and its basic style, then the table of flags
// adds a name for each bit set in the control's style. A flag is not checked against the kind, so
// the layout tables must set only those that suit the control.
ClassAndStyle Describe(const Control& c) {
    using namespace gimbal::layout;
    std::vector<std::string> s = {"WS_CHILD", "WS_VISIBLE"};
    // Text, Icon and Frame keep this class; the other kinds replace it.
    const char* cls = "Static";
    switch (c.kind) {
        case Kind::PushButton:
            cls = "Button";
            s.push_back("BS_PUSHBUTTON");
            break;
        case Kind::DefPushButton:
            cls = "Button";
            s.push_back("BS_DEFPUSHBUTTON");
            break;
        case Kind::GroupBox:
            cls = "Button";
            s.push_back("BS_GROUPBOX");
            break;
        case Kind::Text:
            s.push_back((c.style & kCentre) ? "SS_CENTER" : "SS_LEFT");
            break;
        case Kind::Icon:
            s.push_back("SS_ICON");
            break;
        // A frame gets nothing from its kind; its look comes from flags such as kBlackFrame or
        // kSunken.
        case Kind::Frame:
            break;
        case Kind::Edit:
            cls = "Edit";
            break;
        case Kind::ComboBox:
            cls = "ComboBox";
            break;
        case Kind::Tab:
            cls = "SysTabControl32";
            break;
        case Kind::Progress:
            cls = "msctls_progress32";
            break;
        case Kind::RichEdit:
            cls = "RichEdit20A";
            break;
    }
    // One flag, kAutoHScroll, serves edits and combo boxes, whose style names differ, so the kind
    // decides which name is written.
    const bool edit = c.kind == Kind::Edit || c.kind == Kind::RichEdit;
    const struct {
        std::uint32_t flag;
        const char* name;
    } kFlags[] = {
        {kTabStop, "WS_TABSTOP"},
        {kBorder, "WS_BORDER"},
        {kReadOnly, "ES_READONLY"},
        {kAutoHScroll, edit ? "ES_AUTOHSCROLL" : "CBS_AUTOHSCROLL"},
        {kAutoVScroll, "ES_AUTOVSCROLL"},
        {kMultiLine, "ES_MULTILINE"},
        {kVScroll, "WS_VSCROLL"},
        {kSmooth, "PBS_SMOOTH"},
        {kDropDownList, "CBS_DROPDOWNLIST"},
        {kSort, "CBS_SORT"},
        {kMultiLineTabs, "TCS_MULTILINE"},
        {kRaggedRight, "TCS_RAGGEDRIGHT"},
        {kBlackFrame, "SS_BLACKFRAME"},
        {kSunken, "SS_SUNKEN"},
        {kCentreImage, "SS_CENTERIMAGE"},
        {kNotify, "SS_NOTIFY"},
        {kNoPrefix, "SS_NOPREFIX"},
        {kWantReturn, "ES_WANTRETURN"},
    };
    for (const auto& f : kFlags)
        if (c.style & f.flag) s.push_back(f.name);
    std::string joined;
    // The separator goes before every part but the first, as in "WS_CHILD | WS_VISIBLE | SS_LEFT".
    for (const std::string& part : s) joined += (joined.empty() ? "" : " | ") + part;
    return {cls, joined};
}

void WriteDialog(std::ostream& out, const Dialog& d) {
    out << d.id << " DIALOGEX 0, 0, " << d.width << ", " << d.height << "\n";
    // A child page has no caption or frame, so its caption, minimize_box and app_window are
    // ignored. DS_CONTROL lets the Tab key move through the page's controls as part of the window
    // around it.
    if (d.child) {
        out << "STYLE DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD\n";
    } else {
        out << "STYLE DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | WS_POPUP | WS_CAPTION | "
               "WS_SYSMENU"
            << (d.minimize_box ? " | WS_MINIMIZEBOX" : "") << "\n";
        if (d.app_window) out << "EXSTYLE WS_EX_APPWINDOW\n";
        out << "CAPTION " << Quote(d.caption) << "\n";
    }
    out << "FONT " << gimbal::layout::kFontPoints << ", " << Quote(gimbal::layout::kFontFace)
        << ", 0, 0, 0x1\nBEGIN\n";
    for (const Control& c : d.controls) {
        const ClassAndStyle cs = Describe(c);
        // An icon control's text names an icon resource, so it goes out bare; quoted like the
        // others it would be taken as a string.
        const std::string text = c.kind == Kind::Icon ? std::string(c.text) : Quote(c.text);
        out << "    CONTROL " << text << ", " << c.id << ", \"" << cs.window_class << "\", "
            << cs.style << ", " << c.x << ", " << c.y << ", " << c.width << ", " << c.height
            << "\n";
    }
    out << "END\n\n";
}

void WriteStrings(std::ostream& out, gimbal::Language language, const char* lang) {
    // LANGUAGE holds for all that follows until the next one, so these tables must come after the
    // dialogs, which belong to the language set at the top of the script.
    out << "LANGUAGE " << lang << "\nSTRINGTABLE\nBEGIN\n";
    for (const gimbal::StringId id : gimbal::StringIds()) {
        const std::string_view text = gimbal::LoadString(id, language);
        // A string with no text in this language gets no entry. Both languages use the same ids.
        if (!text.empty()) out << "    " << static_cast<int>(id) << ", " << Quote(text) << "\n";
    }
    out << "END\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Five arguments and the program's name. Exit code 2 means wrong usage, 1 a file that could
    // not be written.
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: make-dialog-rc OUTPUT.rc ICON.ico BITMAP.bmp MANIFEST VERSION.rc\n");
        return 2;
    }
    // The whole script is built in memory, and the output file is opened and truncated only once
    // it is complete.
    std::ostringstream out;
    out << "// Generated by make-dialog-rc from core/res/dialog_layout.cpp and\n"
           "// core/res/string_table.cpp; edit those, not this.\n"
           "#include <windows.h>\n#include <commctrl.h>\n#include <richedit.h>\n\n"
           "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\n";
    // The icon, bitmap, manifest and version files are only named here; the resource compiler
    // opens them.
    out << gimbal::layout::kAppIcon << " ICON " << Path(argv[2]) << "\n";
    out << gimbal::layout::kHelpBitmap << " BITMAP " << Path(argv[3]) << "\n";
    out << "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST " << Path(argv[4]) << "\n\n";
    // Ctrl+A, sent to the window as command 32772.
    out << gimbal::layout::kAccelerators
        << " ACCELERATORS\nBEGIN\n    \"A\", 32772, VIRTKEY, "
           "CONTROL, NOINVERT\nEND\n\n";
    out << "#include " << Path(argv[5]) << "\n\n";
    for (const Dialog& d : gimbal::layout::Dialogs()) WriteDialog(out, d);
    WriteStrings(out, gimbal::Language::English, "LANG_ENGLISH, SUBLANG_ENGLISH_US");
    WriteStrings(out, gimbal::Language::Chinese, "LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED");

    // Binary mode keeps each line end a single \n on any host.
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    // Flushing first brings out errors still held back by buffering. A failed open is caught here
    // too, as the stream is then already in a failed state.
    if (!file.flush()) {
        std::fprintf(stderr, "make-dialog-rc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
