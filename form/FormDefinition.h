// A form's design as data: the window, its font and its controls, in pixels at the design
// resolution. Behaviour lives with the form class, not here. Texts are wide: the windows are
// Unicode windows, so that text of any language is typed and shown as it is.
#pragma once

#include <windows.h>

#include <span>

namespace pellwick
{

// A row of a form's design, written with designated initializers: a row shows only what
// differs from these defaults.
struct ControlDefinition
{
    const wchar_t* className = L"STATIC"; // window class: "STATIC", "EDIT", "BUTTON"
    const char* name = "";                // designer name, by which the form finds the control
    const wchar_t* caption = L"";         // caption, or an edit box's initial text
    int left = 0;                         // in the parent's client area
    int top = 0;
    int width = 0;
    int height = 0;
    int tabOrder = -1; // position among the tab stops; -1 for none
    DWORD style = 0;   // besides WS_CHILD | WS_VISIBLE
    DWORD exStyle = 0;
    // A label that grows to its caption in the form's font, as a designer's auto-sized label
    // does: never narrower than its text, otherwise the rectangle above.
    bool autoSize = false;
};

struct FormDefinition
{
    const wchar_t* windowClass; // registered for this form's windows
    const wchar_t* caption;
    int left; // window position on the screen, kept when the window fits its monitor's work area
    int top;
    int clientWidth;
    int clientHeight;
    DWORD style;
    DWORD exStyle;
    const wchar_t* fontName;
    int fontHeight;    // a LOGFONT height: negative for the character height
    int textHeight;    // height of "0" in that font at the design resolution
    int pixelsPerInch; // the design resolution
    std::span<const ControlDefinition> controls;
};

// How a form designed at one resolution is laid out on this screen: at the design resolution
// as designed; otherwise with the font height scaled by the ratio of the resolutions, and every
// position and size (the client area's included) by the ratio of the scaled font's height of
// "0" to the design text height. The window keeps its designed place on the screen unless that
// would put part of it outside the work area of its monitor; then it moves the least distance
// that brings it inside.
struct FormScale
{
    int fontHeight;
    int multiplier;
    int divisor;

    int apply(int designPixels) const noexcept
    {
        return MulDiv(designPixels, multiplier, divisor);
    }
};

} // namespace pellwick
