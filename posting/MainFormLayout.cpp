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
    {.className = L"STATIC",
     .name = Label1,
     .caption = L"Post Header:",
     .left = 8,
     .top = 16,
     .width = 62,
     .height = 13,
     .style = kLabel,
     .autoSize = true},
    {.className = L"EDIT",
     .name = mmoHeader,
     .caption = L"These are the discs I have for sale/trade:\r\n\r\n",
     .left = 80,
     .top = 8,
     .width = 465,
     .height = 57,
     .tabOrder = 0,
     .style = kMemo,
     .exStyle = WS_EX_CLIENTEDGE},
    {.className = L"STATIC",
     .name = Label2,
     .caption = L"Post Footer:",
     .left = 8,
     .top = 80,
     .width = 57,
     .height = 13,
     .style = kLabel,
     .autoSize = true},
    {.className = L"EDIT",
     .name = mmoFooter,
     .left = 80,
     .top = 72,
     .width = 465,
     .height = 57,
     .tabOrder = 1,
     .style = kMemo,
     .exStyle = WS_EX_CLIENTEDGE},
    {.className = L"BUTTON",
     .name = btnCopyToClipboard,
     .caption = L"Copy to Clipboard",
     .left = 424,
     .top = 136,
     .width = 123,
     .height = 25,
     .tabOrder = 2,
     .style = kButton},
    {.className = L"BUTTON",
     .name = Button1,
     .caption = L"Button1",
     .left = 24,
     .top = 136,
     .width = 75,
     .height = 25,
     .tabOrder = 3,
     .style = kButton},
};

// A fixed dialog border with the system menu as its only border icon.
constexpr FormDefinition kFrmMain{
    .windowClass = L"Pellwick.TfrmMain",
    .caption = L"Pellwick",
    .left = 485,
    .top = 206,
    .clientWidth = 554,
    .clientHeight = 167,
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS,
    .exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE,
    .fontName = L"MS Sans Serif",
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
