// A top-level window built from a FormDefinition: it keeps its object with its window, turns
// messages into virtual handlers, shows itself modally, and sends every failure of a handler to
// the error display (nothing escapes its window procedure).
//
// Why a registered window class and not a dialog template: the form is designed in pixels at a
// design resolution and scaled by its font's text height (FormLayout), where a template knows
// only dialog units; its controls are found by their designer names from the definition, not by
// resource identifiers; its windows carry a class name of their own, by which tools and tests
// find them; and its modal loop disables every other visible window of the thread, not only an
// owner, since the host gives the plug-in none. The price is the dialog manager's
// keyboard, which IsDialogMessage gives only halfway to a window that is not a dialog: the rest
// is in DialogKeys and MemoEditing.
//
// The windows, their loop and their texts are Unicode, so that text of any language is typed
// and shown as it is; a form converts to the ANSI code page only where it hands text on.
#pragma once

#include "form/DialogKeys.h"
#include "form/FormDefinition.h"
#include "win/ModuleState.h"
#include "win/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace pellwick
{

class Form
{
  public:
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    // Destroys the window and its controls.
    virtual ~Form();

    HWND handle() const noexcept;

    // Shows the window and runs a message loop on this thread until close() is called (or the
    // window is destroyed, or WM_QUIT arrives, which is posted again for the outer loop). While
    // it runs every other visible, enabled top-level window of the thread is disabled; exactly
    // those are enabled again before the window hides, and the window that was active before
    // is active again. Over a topmost window (the one active before, or one disabled) it is
    // topmost too. Returns the modal result.
    int showModal();

    // Ends showModal with `modalResult`; a form that is not modal hides.
    void close(int modalResult = IDCANCEL) noexcept;

    // A control by its designer name; throws Error for a name the definition does not hold.
    HWND control(std::string_view name) const;
    // The same for code that has a form's window but not its object (tests and tools driving
    // the dialog of a loaded module): the control that the form made from `definition` has for
    // `name`, or null when there is none.
    static HWND controlOf(HWND window, const FormDefinition& definition, std::string_view name) noexcept;

    // The scale the form was laid out with (FormScale), for this screen.
    static FormScale scaleFor(const FormDefinition& definition);

  protected:
    Form() noexcept;

    // Creates the hidden window, its font and its controls from `definition`, which must
    // outlive the form. Throws Error when the window or a control cannot be created.
    void create(const FormDefinition& definition);

    // Handles one message; overrides call Form::handleMessage for what they leave.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // WM_COMMAND from a control, such as BN_CLICKED.
    virtual void onCommand(HWND control, UINT notification);

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void createControls(const FormDefinition& definition, const FormScale& scale);
    void destroyWindow() noexcept;

    // The form's window class and window procedure are the module's code: while a form lives the
    // module must stay loaded, also when the call that made the form has returned to a host that
    // would otherwise unload it. First member, so released last: the window and its class are
    // gone by then.
    ScopedModuleHold hold_;
    HWND window_ = nullptr;
    const wchar_t* windowClass_ = nullptr;
    UniqueHfont font_;
    std::vector<std::pair<std::string, HWND>> controls_;
    FocusMemory focus_;
    bool modal_ = false;
    int modalResult_ = 0;
};

} // namespace pellwick
