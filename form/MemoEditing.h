// A form's memo (a multi-line edit box) edits as a memo does in a designed form: no length
// limit but the system's, Escape left to the form, Ctrl+A selecting the whole text.
#pragma once

#include "form/FormDefinition.h"

#include <windows.h>

namespace pellwick
{

// Whether the control is a memo: an EDIT with ES_MULTILINE.
bool isMemo(const ControlDefinition& control) noexcept;

// Lifts the text limit of `memo` and stands in front of its window procedure until the memo is
// destroyed. Throws Error when the window procedure cannot be swapped.
void makeMemoEditing(HWND memo);

} // namespace pellwick
