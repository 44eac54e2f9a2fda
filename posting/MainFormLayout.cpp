#include "posting/MainFormLayout.h"

namespace pellwick
{

namespace
{

using namespace frmMainControls;

// Labels: one line, at least as wide as their caption.
// Multi-line boxes that wrap at their width (no horizontal scrolling), take Enter as a new
// line and scroll vertically.
constexpr DWORD kMemo = WS_TABSTOP | WS_VSCROLL | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = SS_LEFTNOWORDWRAP;

// In the designer's order, which is also the z-order: each label comes just before the box it
// names, as screen readers expect. Positions and sizes in pixels at 96 dots per inch.
constexpr ControlDefinition kControls[] = {
    // class, designer name, caption or initial text, left, top, width, height, tab order, style, ex style
    {"STATIC", Label1, "Post Header:", 8, 16, 62, 13, -1, kLabel, 0, true},
    {"EDIT", mmoHeader, "These are the discs I have for sale/trade:\r\n\r\n", 80, 8, 465, 57, 0, kMemo,
     WS_EX_CLIENTEDGE},
    {"STATIC", Label2, "Post Footer:", 8, 80, 57, 13, -1, kLabel, 0, true},
    {"EDIT", mmoFooter, "", 80, 72, 465, 57, 1, kMemo, WS_EX_CLIENTEDGE},
    {"BUTTON", btnCopyToClipboard, "Copy to Clipboard", 424, 136, 123, 25, 2, kButton},
    {"BUTTON", Button1, "Button1", 24, 136, 75, 25, 3, kButton},
};

// A fixed dialog border with the system menu as its only border icon.
constexpr FormDefinition kFrmMain{
    .windowClass = "Pellwick.TfrmMain",
    .caption = "Pellwick",
    .left = 485,
    .top = 206,
    .clientWidth = 554,
    .clientHeight = 167,
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS,
    .exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE,
    .fontName = "MS Sans Serif",
    .fontHeight = -11,
    .textHeight = 13,
    .pixelsPerInch = 96,
    .controls = kControls,
};

} // namespace

const FormDefinition& frmMain()
{
    return kFrmMain;
}

} // namespace pellwick
