// The form definition frmMain: the posting dialog's window and controls, as designed.
#pragma once

#include "form/FormDefinition.h"

namespace pellwick
{

const FormDefinition& frmMain();

// Designer names, by which TfrmMain binds its controls.
namespace frmMainControls
{
inline constexpr char Label1[] = "Label1";
inline constexpr char mmoHeader[] = "mmoHeader";
inline constexpr char Label2[] = "Label2";
inline constexpr char mmoFooter[] = "mmoFooter";
inline constexpr char btnCopyToClipboard[] = "btnCopyToClipboard";
inline constexpr char Button1[] = "Button1";
} // namespace frmMainControls

} // namespace pellwick
