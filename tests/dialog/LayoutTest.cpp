// The dialog as laid out on this screen: every control's class, caption, rectangle, tab order,
// z-order and style, and the window's place. At 96 dots per inch the rectangles are the
// designed ones; at another resolution (tests/dialog/CMakeLists.txt runs this at 120 and 144)
// the font and every position and size are scaled, and labels grow to their text.
// PELLWICK_EXPECTED_DPI, when set, is the resolution the screen must have; PELLWICK_EXPECT_MOVED
// says whether the designed place lies partly off this screen's work area.
#include "DialogTestSupport.h"

#include "com/ComServer.h"
#include "form/Form.h"
#include "posting/MainFormLayout.h"
#include "win/UniqueBstr.h"
#include "win/UniqueHandle.h"

#include <gtest/gtest.h>

#include <oleacc.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace pellwick;
using namespace pellwick::tests;

namespace
{

struct ControlRow
{
    const char* name;
    const char* className;
    const char* caption;
    RECT designed; // left, top, right, bottom at 96 dots per inch
    int tabOrder;  // -1: no tab stop
    DWORD styleSet;
    DWORD styleClear;
    DWORD exStyleSet;
    bool growsToText = false; // a label: at least as wide as its text
};

constexpr DWORD kMemoSet = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN;
// No horizontal scrolling: lines wrap at the box's width.
constexpr DWORD kMemoClear = WS_HSCROLL | ES_AUTOHSCROLL | ES_READONLY;

const ControlRow kRows[] = {
    {"Label1",
     "Static",
     "Post Header:",
     {8, 16, 8 + 62, 16 + 13},
     -1,
     WS_CHILD | WS_VISIBLE,
     WS_TABSTOP,
     0,
     true},
    {"mmoHeader",
     "Edit",
     "These are the discs I have for sale/trade:\r\n\r\n",
     {80, 8, 80 + 465, 8 + 57},
     0,
     kMemoSet,
     kMemoClear,
     WS_EX_CLIENTEDGE},
    {"Label2",
     "Static",
     "Post Footer:",
     {8, 80, 8 + 57, 80 + 13},
     -1,
     WS_CHILD | WS_VISIBLE,
     WS_TABSTOP,
     0,
     true},
    {"mmoFooter", "Edit", "", {80, 72, 80 + 465, 72 + 57}, 1, kMemoSet, kMemoClear, WS_EX_CLIENTEDGE},
    {"btnCopyToClipboard",
     "Button",
     "Copy to Clipboard",
     {424, 136, 424 + 123, 136 + 25},
     2,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP,
     0,
     0},
    {"Button1",
     "Button",
     "Button1",
     {24, 136, 24 + 75, 136 + 25},
     3,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP,
     0,
     0},
};

struct Screen
{
    int pixelsPerInch;
    int fontHeight;
    int multiplier; // text height of "0" in the scaled font
    int divisor;
};

Screen thisScreen()
{
    const pellwick::UniqueWindowDc screenDc = pellwick::getWindowDc(nullptr);
    const HDC dc = screenDc.get();
    Screen screen{GetDeviceCaps(dc, LOGPIXELSY), -11, 1, 1};
    if (screen.pixelsPerInch != 96)
    {
        screen.fontHeight = MulDiv(-11, screen.pixelsPerInch, 96);
        HFONT font = CreateFontA(screen.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                 "MS Sans Serif");
        const pellwick::UniqueHfont owned(font);
        SIZE size{};
        {
            const pellwick::ScopedSelection selected = pellwick::selectObject(dc, font);
            GetTextExtentPoint32A(dc, "0", 1, &size);
        }
        screen.multiplier = size.cy;
        screen.divisor = 13;
    }
    return screen;
}

int scaled(const Screen& screen, int designed)
{
    return MulDiv(designed, screen.multiplier, screen.divisor);
}

RECT rectInParent(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LOGFONTA fontOf(HWND window)
{
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// The width of a control's text in the control's own font.
int textWidth(HWND control)
{
    const std::string text = windowText(control);
    const pellwick::UniqueWindowDc controlDc = pellwick::getWindowDc(control);
    const HDC dc = controlDc.get();
    const pellwick::ScopedSelection selected =
        pellwick::selectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

class Layout : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Values of another type leave the boxes with their initial texts.
        deleteSettings();
        writeSettingsValue(kHeaderValue, REG_DWORD, std::string(4, '\1'));
        writeSettingsValue(kFooterValue, REG_DWORD, std::string(4, '\1'));
        screen = thisScreen();
        if (const auto expected = environmentVariable("PELLWICK_EXPECTED_DPI"))
        {
            ASSERT_EQ(std::atoi(expected->c_str()), screen.pixelsPerInch)
                << "the screen's resolution did not take effect";
            ASSERT_NE(13, screen.multiplier) << "at this resolution the font should have grown";
        }
    }
    void TearDown() override
    {
        deleteSettings();
    }

    Screen screen{};
};

TEST_F(Layout, FormMatchesItsDefinition)
{
    TfrmMain form;
    HWND window = form.handle();
    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(IsWindowVisible(window)) << "created hidden";
    EXPECT_EQ(nullptr, GetWindow(window, GW_OWNER)) << "no owner";
    EXPECT_EQ("Pellwick", windowText(window));

    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    EXPECT_EQ(WS_CAPTION | WS_SYSMENU | WS_POPUP, style & (WS_CAPTION | WS_SYSMENU | WS_POPUP));
    EXPECT_EQ(0, style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD))
        << "fixed, system menu only";
    EXPECT_EQ(WS_EX_DLGMODALFRAME, exStyle & WS_EX_DLGMODALFRAME) << "dialog border";
    EXPECT_EQ(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1), GetClassLongPtrA(window, GCLP_HBRBACKGROUND));

    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(scaled(screen, 554), client.right);
    EXPECT_EQ(scaled(screen, 167), client.bottom);

    // Move and Close: the commands a fixed dialog can carry out.
    HMENU menu = GetSystemMenu(window, FALSE);
    EXPECT_NE(-1, static_cast<int>(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND)));
    EXPECT_EQ(-1, static_cast<int>(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND)));
    EXPECT_EQ(-1, static_cast<int>(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND)));
}

TEST_F(Layout, ControlsMatchTheirDefinition)
{
    TfrmMain form;
    const HWND fields[] = {form.Label1,    form.mmoHeader,          form.Label2,
                           form.mmoFooter, form.btnCopyToClipboard, form.Button1};
    std::vector<HWND> tabStops(4, nullptr);
    for (size_t i = 0; i < std::size(kRows); ++i)
    {
        const ControlRow& row = kRows[i];
        SCOPED_TRACE(row.name);
        HWND control = form.control(row.name);
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(fields[i], control) << "the field of that name";
        EXPECT_EQ(form.handle(), GetParent(control));

        char className[32] = {};
        GetClassNameA(control, className, sizeof className);
        EXPECT_STRCASEEQ(row.className, className);
        EXPECT_EQ(row.caption, windowText(control));

        const RECT rect = rectInParent(control);
        EXPECT_EQ(scaled(screen, row.designed.left), rect.left);
        EXPECT_EQ(scaled(screen, row.designed.top), rect.top);
        const int width = scaled(screen, row.designed.right - row.designed.left);
        EXPECT_EQ(row.growsToText ? std::max(width, textWidth(control)) : width, rect.right - rect.left);
        EXPECT_EQ(scaled(screen, row.designed.bottom - row.designed.top), rect.bottom - rect.top);

        const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
        EXPECT_EQ(row.styleSet, style & row.styleSet);
        EXPECT_EQ(0u, style & row.styleClear);
        EXPECT_EQ(row.exStyleSet, static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE)) & row.exStyleSet);
        if (std::strcmp(row.className, "Button") == 0)
        {
            EXPECT_EQ(static_cast<DWORD>(BS_PUSHBUTTON), style & BS_TYPEMASK) << "not a default button";
        }
        if (std::strcmp(row.className, "Static") == 0)
        {
            EXPECT_EQ(static_cast<DWORD>(SS_LEFTNOWORDWRAP), style & SS_TYPEMASK) << "one line";
        }

        // The dialog manager's Enter and Escape (IDOK, IDCANCEL) must find no control.
        const int id = GetDlgCtrlID(control);
        EXPECT_NE(IDOK, id);
        EXPECT_NE(IDCANCEL, id);

        const LOGFONTA font = fontOf(control);
        EXPECT_STREQ("MS Sans Serif", font.lfFaceName);
        EXPECT_EQ(screen.fontHeight, font.lfHeight);

        if (row.tabOrder >= 0)
        {
            tabStops[static_cast<size_t>(row.tabOrder)] = control;
        }
    }

    // Tab order: the dialog manager's walk from the start visits the tab stops in order and
    // comes round again.
    HWND current = GetNextDlgTabItem(form.handle(), nullptr, FALSE);
    for (size_t order = 0; order < tabStops.size(); ++order)
    {
        EXPECT_EQ(tabStops[order], current) << "tab order " << order;
        current = GetNextDlgTabItem(form.handle(), current, FALSE);
    }
    EXPECT_EQ(tabStops[0], current) << "after the last tab stop comes the first";
}

// Tools and tests that drive the dialog of a loaded module have its window, not its object.
TEST_F(Layout, ControlsAreFoundFromTheWindowByTheirDesignerNames)
{
    TfrmMain form;
    for (const ControlRow& row : kRows)
    {
        EXPECT_EQ(form.control(row.name), Form::controlOf(form.handle(), frmMain(), row.name)) << row.name;
    }
    EXPECT_EQ(nullptr, Form::controlOf(form.handle(), frmMain(), "mmoNone"));
    EXPECT_EQ(nullptr, Form::controlOf(form.handle(), frmMain(), ""));
}

TEST_F(Layout, LabelsShowTheirWholeText)
{
    TfrmMain form;
    for (HWND label : {form.Label1, form.Label2})
    {
        RECT client;
        GetClientRect(label, &client);
        EXPECT_LE(textWidth(label), client.right)
            << windowText(label) << " at " << screen.pixelsPerInch << " dpi";
    }
}

// The window's children, topmost first: the order the dialog manager tabs in.
std::vector<HWND> childrenInZOrder(HWND window)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    {
        children.push_back(child);
    }
    return children;
}

// Screen readers name an edit box by the static text just before it in z-order; the dialog
// manager tabs in z-order too, so the labels, which are no tab stops, sit between the boxes.
TEST_F(Layout, EachBoxComesAfterItsLabelAndIsNamedByIt)
{
    TfrmMain form;
    const std::vector<HWND> zOrder = childrenInZOrder(form.handle());
    const std::vector<HWND> designed = {form.Label1,    form.mmoHeader,          form.Label2,
                                        form.mmoFooter, form.btnCopyToClipboard, form.Button1};
    EXPECT_EQ(designed, zOrder);

    const std::pair<HWND, HWND> named[] = {{form.mmoHeader, form.Label1}, {form.mmoFooter, form.Label2}};
    for (const auto& [memo, label] : named)
    {
        SCOPED_TRACE(windowText(label));
        Microsoft::WRL::ComPtr<IAccessible> accessible;
        ASSERT_EQ(S_OK, AccessibleObjectFromWindow(memo, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                   reinterpret_cast<void**>(accessible.GetAddressOf())));
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        ASSERT_EQ(S_OK, accessible->get_accName(self, &name));
        const UniqueBstr owned(name);
        wchar_t labelText[64] = {};
        GetWindowTextW(label, labelText, static_cast<int>(std::size(labelText)));
        EXPECT_EQ(std::wstring(labelText), std::wstring(owned.get() != nullptr ? owned.get() : L""));
    }
}

// A design whose controls are not listed in their tab order: the form moves them into it.
constexpr ControlDefinition kOutOfOrderControls[] = {
    {.className = L"BUTTON",
     .name = "second",
     .caption = L"Second",
     .left = 8,
     .top = 8,
     .width = 80,
     .height = 25,
     .tabOrder = 1,
     .style = WS_TABSTOP | BS_PUSHBUTTON},
    {.name = "label", .caption = L"Box:", .left = 8, .top = 40, .width = 40, .height = 13},
    {.className = L"EDIT",
     .name = "box",
     .left = 50,
     .top = 40,
     .width = 80,
     .height = 20,
     .tabOrder = 0,
     .style = WS_TABSTOP},
};
constexpr FormDefinition kOutOfOrder{.windowClass = L"Pellwick.LayoutTest.OutOfOrder",
                                     .caption = L"Out of order",
                                     .left = 100,
                                     .top = 100,
                                     .clientWidth = 200,
                                     .clientHeight = 80,
                                     .style = WS_POPUP | WS_CAPTION,
                                     .exStyle = 0,
                                     .fontName = L"MS Sans Serif",
                                     .fontHeight = -11,
                                     .textHeight = 13,
                                     .pixelsPerInch = 96,
                                     .controls = kOutOfOrderControls};

class OutOfOrderForm : public Form
{
  public:
    OutOfOrderForm()
    {
        create(kOutOfOrder);
    }
};

TEST_F(Layout, ControlsDesignedOutOfTabOrderAreMovedIntoIt)
{
    OutOfOrderForm form;
    const std::vector<HWND> zOrder = childrenInZOrder(form.handle());
    const std::vector<HWND> expected = {form.control("label"), form.control("box"), form.control("second")};
    EXPECT_EQ(expected, zOrder);
}

TEST_F(Layout, WholeWindowOnTheWorkAreaOfItsMonitor)
{
    TfrmMain form;
    RECT frame;
    GetWindowRect(form.handle(), &frame);
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    RECT designed{485, 206, 485 + width, 206 + height};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromRect(&designed, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    const bool fits = designed.left >= work.left && designed.top >= work.top &&
                      designed.right <= work.right && designed.bottom <= work.bottom;
    if (const auto moved = environmentVariable("PELLWICK_EXPECT_MOVED"))
    {
        ASSERT_EQ(std::atoi(moved->c_str()) != 0, !fits)
            << "work area " << work.right << "x" << work.bottom << ", window " << width << "x" << height;
    }
    ASSERT_LE(width, work.right - work.left);
    ASSERT_LE(height, work.bottom - work.top);

    EXPECT_GE(frame.left, work.left);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.right, work.right);
    EXPECT_LE(frame.bottom, work.bottom);
    // The least move: an edge that was inside stays where it was designed.
    const LONG left = designed.right > work.right ? work.right - width : std::max(designed.left, work.left);
    const LONG top = designed.bottom > work.bottom ? work.bottom - height : std::max(designed.top, work.top);
    EXPECT_EQ(left, frame.left);
    EXPECT_EQ(top, frame.top);
    if (fits)
    {
        EXPECT_EQ(485, frame.left) << "placed where designed";
        EXPECT_EQ(206, frame.top);
    }
}

// A screen smaller than the dialog (tests/dialog/CMakeLists.txt runs this on 400x300 at 96 dots
// per inch and 640x480 at 144, PELLWICK_EXPECT_LARGER set): the title bar with the system menu stays on the
// work area, its left and top edges on the work area's; the rest runs past the right and bottom edges.
TEST(LayoutOnASmallScreen, TheTitleBarAndSystemMenuStayOnTheWorkArea)
{
    TfrmMain form;
    RECT frame;
    GetWindowRect(form.handle(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(form.handle(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    const bool wider = frame.right - frame.left > work.right - work.left;
    const bool taller = frame.bottom - frame.top > work.bottom - work.top;
    if (environmentVariable("PELLWICK_EXPECT_LARGER"))
    {
        ASSERT_TRUE(wider) << "the dialog fits a screen it was meant not to fit";
    }
    if (!wider && !taller)
    {
        GTEST_SKIP() << "the dialog fits this screen";
    }
    if (wider)
    {
        EXPECT_EQ(work.left, frame.left) << "work area " << work.right << "x" << work.bottom;
    }
    if (taller)
    {
        EXPECT_EQ(work.top, frame.top) << "work area " << work.right << "x" << work.bottom;
    }
    EXPECT_GE(frame.left, work.left);
    EXPECT_GE(frame.top, work.top);
    // The system menu's corner, the caption and the first label and the memos' left ends.
    TITLEBARINFO title{};
    title.cbSize = sizeof title;
    ASSERT_TRUE(GetTitleBarInfo(form.handle(), &title));
    EXPECT_GE(title.rcTitleBar.left, work.left);
    EXPECT_GE(title.rcTitleBar.top, work.top);
    for (HWND control : {form.Label1, form.mmoHeader, form.Label2, form.mmoFooter, form.Button1})
    {
        RECT rect;
        GetWindowRect(control, &rect);
        EXPECT_GE(rect.left, work.left) << windowText(control);
    }
}

TEST_F(Layout, MemosWrapAtTheirWidthWithoutAddingCharacters)
{
    TfrmMain form;
    const std::string longLine(400, 'x');
    for (HWND memo : {form.mmoHeader, form.mmoFooter})
    {
        SetWindowTextA(memo, (longLine + " " + longLine).c_str());
        EXPECT_GT(SendMessageA(memo, EM_GETLINECOUNT, 0, 0), 2) << "wrapped";
        EXPECT_EQ(longLine + " " + longLine, windowText(memo));
    }
}

} // namespace

namespace
{

bool classRegistered()
{
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    // The test program holds the code, so the class is registered for it.
    return GetClassInfoExA(GetModuleHandleA(nullptr), "Pellwick.TfrmMain", &info) != FALSE;
}

TEST(WindowClass, RegisteredForTheCodesModuleWhileADialogLives)
{
    // Each dialog also holds the module, whose code its class and its modal loop run.
    ASSERT_FALSE(classRegistered());
    ASSERT_EQ(0, ComServer::holdCount());
    {
        TfrmMain first;
        EXPECT_TRUE(classRegistered());
        {
            TfrmMain second;
            EXPECT_NE(first.handle(), second.handle());
            EXPECT_EQ(2, ComServer::holdCount());
        }
        EXPECT_TRUE(classRegistered()) << "still in use by the first dialog";
        EXPECT_EQ(1, ComServer::holdCount());
    }
    EXPECT_FALSE(classRegistered()) << "unregistered with the last dialog, as a DLL's classes outlive it";
    EXPECT_EQ(0, ComServer::holdCount());
    deleteSettings();
}

} // namespace
