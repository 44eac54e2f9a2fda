// The window classes of the forms, registered while a form of the class exists.
#pragma once

#include <windows.h>

namespace pellwick
{

// Window classes belong to the module that holds this code, not to the host's executable. A
// class registered by a DLL outlives the DLL's unloading, so each is unregistered when its
// last form is gone. Forms live on the thread that shows them, and a host may show them on
// several threads at once: the bookkeeping is under one lock.

// Registers `name` with `windowProc` for this module, or counts one more form of it. Throws
// Error (or std::bad_alloc, before anything is registered) when it cannot.
void acquireFormClass(const wchar_t* name, WNDPROC windowProc);

// Counts one form of `name` less, and unregisters the class with the last.
void releaseFormClass(const wchar_t* name) noexcept;

} // namespace pellwick
