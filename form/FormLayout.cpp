#include "form/FormLayout.h"

#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueHandle.h"

#include <algorithm>
#include <climits>
#include <string>

namespace pellwick
{

namespace
{

// The screen's device context, for measuring text; throws when there is none.
UniqueWindowDc screenDc()
{
    UniqueWindowDc dc = getWindowDc(nullptr);
    if (!dc)
    {
        throw Error("Cannot reach the screen");
    }
    return dc;
}

// The width of a label's caption as the label draws it, in `font`.
int captionWidth(HDC dc, HFONT font, const ControlDefinition& control) noexcept
{
    const ScopedSelection selected = selectObject(dc, font);
    RECT rect{};
    const UINT prefix = (control.style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    DrawTextW(dc, control.caption, -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_LEFT | prefix);
    return rect.right - rect.left;
}

} // namespace

HFONT createFormFont(const wchar_t* name, int height)
{
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, name);
    if (font == nullptr)
    {
        throw Error("Cannot create the font " + toAnsi(name));
    }
    return font;
}

FormScale formScaleFor(const FormDefinition& definition)
{
    FormScale scale{definition.fontHeight, 1, 1};
    const UniqueWindowDc screen = screenDc();
    const int pixelsPerInch = GetDeviceCaps(screen.get(), LOGPIXELSY);
    if (pixelsPerInch <= 0 || pixelsPerInch == definition.pixelsPerInch)
    {
        return scale;
    }
    scale.fontHeight = MulDiv(definition.fontHeight, pixelsPerInch, definition.pixelsPerInch);
    UniqueHfont font(createFormFont(definition.fontName, scale.fontHeight));
    const ScopedSelection selected = selectObject(screen.get(), font.get());
    SIZE size{};
    const BOOL measured = GetTextExtentPoint32A(screen.get(), "0", 1, &size);
    if (measured && size.cy > 0)
    {
        scale.multiplier = size.cy;
        scale.divisor = definition.textHeight;
    }
    return scale;
}

POINT placeInWorkArea(int left, int top, int width, int height) noexcept
{
    RECT wanted{left, top, left + width, top + height};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor))
    {
        return {left, top};
    }
    const RECT& work = monitor.rcWork;
    // The left and top edges last: on a screen smaller than the window its title bar and system
    // menu stay reachable, and the rest runs past the right and bottom edges.
    const LONG x = std::max(std::min(static_cast<LONG>(left), work.right - width), work.left);
    const LONG y = std::max(std::min(static_cast<LONG>(top), work.bottom - height), work.top);
    return {x, y};
}

std::vector<int> controlWidths(const FormDefinition& definition, const FormScale& scale, HFONT font)
{
    const UniqueWindowDc screen = screenDc();
    std::vector<int> widths;
    widths.reserve(definition.controls.size());
    for (const ControlDefinition& control : definition.controls)
    {
        int width = scale.apply(control.width);
        if (control.autoSize)
        {
            width = std::max(width, captionWidth(screen.get(), font, control));
        }
        widths.push_back(width);
    }
    return widths;
}

std::vector<std::size_t> zOrderFromTabOrder(std::span<const int> tabOrders)
{
    // Each control's sort key: its own tab order, or that of the first tab stop after it.
    std::vector<int> keys(tabOrders.begin(), tabOrders.end());
    int following = INT_MAX;
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    {
        if (*key < 0)
        {
            *key = following;
        }
        else
        {
            following = *key;
        }
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t index = 0; index < order.size(); ++index)
    {
        order[index] = index;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

} // namespace pellwick
