// The compiled dialog templates against the dialog tables they are generated
// from: every control with its window class, place and styles.
#include <string>

#include <gtest/gtest.h>

#include "apps/gimbal-tool-win/win32.h"
#include "core/res/dialog_layout.h"

namespace gimbal::layout {
namespace {

// Handles no message, so the dialog manager's defaults apply and the controls stay as the template
// made them. What the test measures is then the template alone.
INT_PTR CALLBACK Inert(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// Several kinds share a class, so a matching class alone does not prove the kind; group boxes get
// a style check of their own in the test. The switch has no default, which lets a compiler warn
// when a new Kind is missing.
const wchar_t* ClassOf(Kind kind) {
    switch (kind) {
        case Kind::PushButton:
        case Kind::DefPushButton:
        case Kind::GroupBox:
            return L"Button";
        case Kind::Text:
        case Kind::Icon:
        case Kind::Frame:
            return L"Static";
        case Kind::Edit:
            return L"Edit";
        case Kind::ComboBox:
            return L"ComboBox";
        case Kind::Tab:
            return L"SysTabControl32";
        case Kind::Progress:
            return L"msctls_progress32";
        case Kind::RichEdit:
            return L"RichEdit20A";
    }
    return L"";
}

// The window style bits each table flag must set and the control keeps. The
// border and the scroll bar are left out: edit, progress and list controls
// take those bits over and draw them their own way.
DWORD StyleOf(const Control& c) {
    // One table flag stands for different bits by class: horizontal auto-scroll is ES_AUTOHSCROLL
    // on edits but CBS_AUTOHSCROLL on a combo box. Rich edits count as edits here.
    const bool edit = c.kind == Kind::Edit || c.kind == Kind::RichEdit;
    const struct {
        std::uint32_t flag;
        DWORD bits;
    } kFlags[] = {
        {kTabStop, WS_TABSTOP},
        {kReadOnly, ES_READONLY},
        {kAutoHScroll, edit ? DWORD{ES_AUTOHSCROLL} : DWORD{CBS_AUTOHSCROLL}},
        {kAutoVScroll, ES_AUTOVSCROLL},
        {kMultiLine, ES_MULTILINE},
        {kSmooth, PBS_SMOOTH},
        {kDropDownList, CBS_DROPDOWNLIST},
        {kSort, CBS_SORT},
        {kMultiLineTabs, TCS_MULTILINE},
        {kRaggedRight, TCS_RAGGEDRIGHT},
        {kBlackFrame, SS_BLACKFRAME},
        {kSunken, SS_SUNKEN},
        {kCentre, SS_CENTER},
        {kCentreImage, SS_CENTERIMAGE},
        {kNotify, SS_NOTIFY},
        {kNoPrefix, SS_NOPREFIX},
        {kWantReturn, ES_WANTRETURN},
    };
    DWORD bits = 0;
    for (const auto& f : kFlags)
        if (c.style & f.flag) bits |= f.bits;
    return bits;
}

TEST(TemplatesTest, EveryControlIsWhereTheTableSays) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ASSERT_NE(LoadLibraryW(L"RICHED20.DLL"), nullptr);
    // A child dialog cannot be created without a parent. This one is never shown, and it must
    // outlive each dialog made in it, so it is destroyed last.
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                  nullptr, nullptr);
    for (const Dialog& d : Dialogs()) {
        HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(d.id),
                                         d.child ? parent : nullptr, Inert, 0);
        ASSERT_NE(dialog, nullptr) << "template " << d.id;
        RECT size = {0, 0, d.width, d.height};
        MapDialogRect(dialog, &size);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, size.right) << "template " << d.id;
        EXPECT_EQ(client.bottom, size.bottom) << "template " << d.id;
        for (const Control& c : d.controls) {
            // Such ids mark controls nobody looks up. They may be shared, and GetDlgItem could not
            // tell one from another.
            if (c.id < 0) continue;
            SCOPED_TRACE("template " + std::to_string(d.id) + " control " + std::to_string(c.id));
            HWND control = GetDlgItem(dialog, c.id);
            ASSERT_NE(control, nullptr);
            wchar_t cls[64] = {};
            GetClassNameW(control, cls, 64);
            EXPECT_EQ(lstrcmpiW(cls, ClassOf(c.kind)), 0);
            // Position and size are mapped apart, as the dialog manager does.
            RECT want = {c.x, c.y, c.width, c.height};
            MapDialogRect(dialog, &want);
            // After mapping, right still holds a width. Rounding makes the order matter: with a
            // horizontal base unit of 6, x = 1 and width = 1 map to 2 each and end at 4, whereas
            // mapping the edge 2 directly would give 3.
            want.right += want.left;
            want.bottom += want.top;
            RECT got;
            GetWindowRect(control, &got);
            // GetWindowRect answers in screen coordinates, while the table counts from the
            // dialog's client corner. The count of 2 converts both corners of the rectangle.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&got), 2);
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
            EXPECT_EQ(got.right, want.right);
            // A drop-down list's template height is its open list's.
            if (c.kind != Kind::ComboBox) {
                EXPECT_EQ(got.bottom, want.bottom);
            }
            const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
            // Only the bits the table asks for are compared. Further styles a control has by
            // itself do not fail the test.
            EXPECT_EQ(style & StyleOf(c), StyleOf(c));
            if (c.kind == Kind::GroupBox) {
                EXPECT_EQ(style & BS_TYPEMASK, DWORD{BS_GROUPBOX});
            }
            if (c.kind == Kind::Text && !c.text.empty()) {
                wchar_t text[64] = {};
                GetWindowTextW(control, text, 64);
                // Asks only that some text arrived, not which, so the 64-character buffer may cut
                // a long label without harm.
                EXPECT_NE(text[0], L'\0') << "template text missing";
            }
        }
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
}

}  // namespace
}  // namespace gimbal::layout
