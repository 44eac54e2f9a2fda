// Where a form's window and controls go on this screen: the scale of a designed layout, the
// place in the work area, the widths of auto-sized labels, and the z-order from the tab order.
#pragma once

#include "form/FormDefinition.h"

#include <windows.h>

#include <cstddef>
#include <span>
#include <vector>

namespace pellwick
{

// Creates the form's font; throws Error when it cannot.
HFONT createFormFont(const wchar_t* name, int height);

// The scale the form was laid out with (FormScale), for this screen. Throws Error when the
// screen cannot be reached or the scaled font cannot be created.
FormScale formScaleFor(const FormDefinition& definition);

// The designed place when the window fits the work area of the monitor it would be on;
// otherwise the place nearest to it that is inside. A window larger than the work area keeps
// its top and left edges on it, where the title bar and the system menu are.
POINT placeInWorkArea(int left, int top, int width, int height) noexcept;

// The width of each control in definition order, scaled; an auto-sized label is never narrower
// than its caption in `font`. Throws Error when the screen cannot be reached.
std::vector<int> controlWidths(const FormDefinition& definition, const FormScale& scale, HFONT font);

// The controls' indices from top to bottom of the z-order, given each control's tab order (-1
// for none) in definition order. Tab stops go by their tab order, ties in definition order; a
// control that is no tab stop sorts with the first tab stop after it in the definition, so
// that a label stays just before the box it names, and at the end when none follows.
std::vector<std::size_t> zOrderFromTabOrder(std::span<const int> tabOrders);

} // namespace pellwick
