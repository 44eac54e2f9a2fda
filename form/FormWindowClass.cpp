#include "form/FormWindowClass.h"

#include "win/Error.h"
#include "win/ModuleState.h"
#include "win/Text.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace pellwick
{

namespace
{

struct ClassUse
{
    std::wstring name;
    int forms;
};

// At namespace scope, not a function-local static: that would take a lock of the runtime's
// that outlives the module.
std::vector<ClassUse> registeredClasses;

// Forms may live on several threads of a host at once: each thread's find, count, register,
// unregister and erase happen as one step, or a lost count unregisters a class in use and an
// erase goes through an iterator another thread's push_back made stale. A slim lock needs no
// destruction, so nothing of it outlives the module.
SRWLOCK registeredClassesLock = SRWLOCK_INIT;

class ScopedClassesLock
{
  public:
    ScopedClassesLock() noexcept
    {
        AcquireSRWLockExclusive(&registeredClassesLock);
    }
    ~ScopedClassesLock()
    {
        ReleaseSRWLockExclusive(&registeredClassesLock);
    }
    ScopedClassesLock(const ScopedClassesLock&) = delete;
    ScopedClassesLock& operator=(const ScopedClassesLock&) = delete;
};

} // namespace

void acquireFormClass(const wchar_t* name, WNDPROC windowProc)
{
    const ScopedClassesLock lock;
    auto& uses = registeredClasses;
    auto use = std::find_if(uses.begin(), uses.end(), [name](const ClassUse& u) { return u.name == name; });
    if (use != uses.end())
    {
        ++use->forms;
        return;
    }
    // Whatever can fail for lack of memory comes before the class is registered: a class left
    // behind would outlive this module and point into unloaded code.
    ClassUse added{name, 1};
    uses.reserve(uses.size() + 1);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    if (RegisterClassExW(&windowClass) == 0)
    {
        const DWORD error = GetLastError(); // before the text is built
        if (error != ERROR_CLASS_ALREADY_EXISTS)
        {
            throwWin32Error(error, "Cannot register the window class " + toAnsi(name));
        }
    }
    uses.push_back(std::move(added)); // room was made: no allocation
}

void releaseFormClass(const wchar_t* name) noexcept
{
    const ScopedClassesLock lock;
    auto& uses = registeredClasses;
    auto use = std::find_if(uses.begin(), uses.end(), [name](const ClassUse& u) { return u.name == name; });
    if (use != uses.end() && --use->forms == 0)
    {
        UnregisterClassW(name, thisModule());
        uses.erase(use);
    }
}

} // namespace pellwick
