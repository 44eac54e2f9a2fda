#include "tests/support/FailingImports.h"

#include <oleauto.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pellwick::tests
{

namespace
{

using State = ScopedFailingImports::State;

// Per import: the system's function (what the table held) and the scope that holds it. One
// scope per import at a time.
struct Slot
{
    std::atomic<void*> original{nullptr};
    std::atomic<State*> state{nullptr};
};

std::array<Slot, static_cast<size_t>(Import::count)> slots;

Slot& slot(Import import) noexcept
{
    return slots[static_cast<size_t>(import)];
}

template <class Function> Function original(Import import) noexcept
{
    return reinterpret_cast<Function>(slot(import).original.load());
}

// Counts the call; true when it is to fail, with the scope's last error set.
bool fails(Import import) noexcept
{
    State* state = slot(import).state.load();
    if (state == nullptr)
    {
        return false;
    }
    if (const DWORD delay = state->delay.load())
    {
        Sleep(delay);
    }
    const unsigned call = ++state->calls;
    const unsigned first = state->first.load();
    if (first == 0 || call < first || (call > first && !state->onward.load()))
    {
        return false;
    }
    ++state->failures;
    SetLastError(state->error);
    return true;
}

DWORD failure(Import import) noexcept
{
    return slot(import).state.load()->error;
}

// The stand-ins, each with the exact type of the call it stands for (checked where the table
// below names both).
void* failingMalloc(size_t size)
{
    if (fails(Import::malloc))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return original<decltype(&failingMalloc)>(Import::malloc)(size);
}

void* failingCalloc(size_t count, size_t size)
{
    if (fails(Import::calloc))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return original<decltype(&failingCalloc)>(Import::calloc)(count, size);
}

void* failingRealloc(void* block, size_t size)
{
    if (fails(Import::realloc))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return original<decltype(&failingRealloc)>(Import::realloc)(block, size);
}

char* failingStrdup(const char* text)
{
    if (fails(Import::strdup))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return original<decltype(&failingStrdup)>(Import::strdup)(text);
}

HGLOBAL WINAPI failingGlobalAlloc(UINT flags, SIZE_T bytes)
{
    return fails(Import::GlobalAlloc)
               ? nullptr
               : original<decltype(&failingGlobalAlloc)>(Import::GlobalAlloc)(flags, bytes);
}

HGLOBAL WINAPI failingGlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags)
{
    return fails(Import::GlobalReAlloc)
               ? nullptr
               : original<decltype(&failingGlobalReAlloc)>(Import::GlobalReAlloc)(block, bytes, flags);
}

LPVOID WINAPI failingGlobalLock(HGLOBAL block)
{
    return fails(Import::GlobalLock) ? nullptr
                                     : original<decltype(&failingGlobalLock)>(Import::GlobalLock)(block);
}

LPVOID WINAPI failingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    return fails(Import::HeapAlloc)
               ? nullptr
               : original<decltype(&failingHeapAlloc)>(Import::HeapAlloc)(heap, flags, bytes);
}

BSTR WINAPI failingSysAllocStringLen(const OLECHAR* text, UINT length)
{
    return fails(Import::SysAllocStringLen)
               ? nullptr
               : original<decltype(&failingSysAllocStringLen)>(Import::SysAllocStringLen)(text, length);
}

BOOL WINAPI failingOpenClipboard(HWND owner)
{
    return fails(Import::OpenClipboard)
               ? FALSE
               : original<decltype(&failingOpenClipboard)>(Import::OpenClipboard)(owner);
}

BOOL WINAPI failingEmptyClipboard()
{
    return fails(Import::EmptyClipboard)
               ? FALSE
               : original<decltype(&failingEmptyClipboard)>(Import::EmptyClipboard)();
}

HANDLE WINAPI failingSetClipboardData(UINT format, HANDLE data)
{
    return fails(Import::SetClipboardData)
               ? nullptr
               : original<decltype(&failingSetClipboardData)>(Import::SetClipboardData)(format, data);
}

int WINAPI failingGetWindowTextA(HWND window, LPSTR text, int most)
{
    if (fails(Import::GetWindowTextA))
    {
        if (text != nullptr && most > 0)
        {
            text[0] = '\0';
        }
        return 0;
    }
    return original<decltype(&failingGetWindowTextA)>(Import::GetWindowTextA)(window, text, most);
}

int WINAPI failingGetWindowTextW(HWND window, LPWSTR text, int most)
{
    if (fails(Import::GetWindowTextW))
    {
        if (text != nullptr && most > 0)
        {
            text[0] = L'\0';
        }
        return 0;
    }
    return original<decltype(&failingGetWindowTextW)>(Import::GetWindowTextW)(window, text, most);
}

int WINAPI failingGetWindowTextLengthA(HWND window)
{
    return fails(Import::GetWindowTextLengthA)
               ? 0
               : original<decltype(&failingGetWindowTextLengthA)>(Import::GetWindowTextLengthA)(window);
}

int WINAPI failingGetWindowTextLengthW(HWND window)
{
    return fails(Import::GetWindowTextLengthW)
               ? 0
               : original<decltype(&failingGetWindowTextLengthW)>(Import::GetWindowTextLengthW)(window);
}

ATOM WINAPI failingRegisterClassA(const WNDCLASSA* windowClass)
{
    return fails(Import::RegisterClassA)
               ? 0
               : original<decltype(&failingRegisterClassA)>(Import::RegisterClassA)(windowClass);
}

ATOM WINAPI failingRegisterClassW(const WNDCLASSW* windowClass)
{
    return fails(Import::RegisterClassW)
               ? 0
               : original<decltype(&failingRegisterClassW)>(Import::RegisterClassW)(windowClass);
}

ATOM WINAPI failingRegisterClassExA(const WNDCLASSEXA* windowClass)
{
    return fails(Import::RegisterClassExA)
               ? 0
               : original<decltype(&failingRegisterClassExA)>(Import::RegisterClassExA)(windowClass);
}

ATOM WINAPI failingRegisterClassExW(const WNDCLASSEXW* windowClass)
{
    return fails(Import::RegisterClassExW)
               ? 0
               : original<decltype(&failingRegisterClassExW)>(Import::RegisterClassExW)(windowClass);
}

LSTATUS WINAPI failingRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                       LPDWORD size)
{
    if (fails(Import::RegQueryValueExA))
    {
        return static_cast<LSTATUS>(failure(Import::RegQueryValueExA));
    }
    return original<decltype(&failingRegQueryValueExA)>(Import::RegQueryValueExA)(key, name, reserved, type,
                                                                                  data, size);
}

LSTATUS WINAPI failingRegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                       LPDWORD size)
{
    if (fails(Import::RegQueryValueExW))
    {
        return static_cast<LSTATUS>(failure(Import::RegQueryValueExW));
    }
    return original<decltype(&failingRegQueryValueExW)>(Import::RegQueryValueExW)(key, name, reserved, type,
                                                                                  data, size);
}

LSTATUS WINAPI failingRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size)
{
    if (fails(Import::RegSetValueExA))
    {
        return static_cast<LSTATUS>(failure(Import::RegSetValueExA));
    }
    return original<decltype(&failingRegSetValueExA)>(Import::RegSetValueExA)(key, name, reserved, type, data,
                                                                              size);
}

LSTATUS WINAPI failingRegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size)
{
    if (fails(Import::RegSetValueExW))
    {
        return static_cast<LSTATUS>(failure(Import::RegSetValueExW));
    }
    return original<decltype(&failingRegSetValueExW)>(Import::RegSetValueExW)(key, name, reserved, type, data,
                                                                              size);
}

struct Known
{
    const char* dll;
    const char* name;
    void* standIn;
};

// Deduces one type from both: a stand-in of another type or calling convention does not
// compile.
template <class Function> void* standIn(Function replacement, Function /*system*/) noexcept
{
    return reinterpret_cast<void*>(replacement);
}

// In the order of Import.
const std::array<Known, static_cast<size_t>(Import::count)>& known()
{
    static const std::array<Known, static_cast<size_t>(Import::count)> table = {{
        {"msvcrt.dll", "malloc", standIn(&failingMalloc, &std::malloc)},
        {"msvcrt.dll", "calloc", standIn(&failingCalloc, &std::calloc)},
        {"msvcrt.dll", "realloc", standIn(&failingRealloc, &std::realloc)},
        {"msvcrt.dll", "_strdup", standIn(&failingStrdup, &::_strdup)},
        {"kernel32.dll", "GlobalAlloc", standIn(&failingGlobalAlloc, &::GlobalAlloc)},
        {"kernel32.dll", "GlobalReAlloc", standIn(&failingGlobalReAlloc, &::GlobalReAlloc)},
        {"kernel32.dll", "GlobalLock", standIn(&failingGlobalLock, &::GlobalLock)},
        {"kernel32.dll", "HeapAlloc", standIn(&failingHeapAlloc, &::HeapAlloc)},
        {"oleaut32.dll", "SysAllocStringLen", standIn(&failingSysAllocStringLen, &::SysAllocStringLen)},
        {"user32.dll", "OpenClipboard", standIn(&failingOpenClipboard, &::OpenClipboard)},
        {"user32.dll", "EmptyClipboard", standIn(&failingEmptyClipboard, &::EmptyClipboard)},
        {"user32.dll", "SetClipboardData", standIn(&failingSetClipboardData, &::SetClipboardData)},
        {"user32.dll", "GetWindowTextA", standIn(&failingGetWindowTextA, &::GetWindowTextA)},
        {"user32.dll", "GetWindowTextW", standIn(&failingGetWindowTextW, &::GetWindowTextW)},
        {"user32.dll", "GetWindowTextLengthA",
         standIn(&failingGetWindowTextLengthA, &::GetWindowTextLengthA)},
        {"user32.dll", "GetWindowTextLengthW",
         standIn(&failingGetWindowTextLengthW, &::GetWindowTextLengthW)},
        {"user32.dll", "RegisterClassA", standIn(&failingRegisterClassA, &::RegisterClassA)},
        {"user32.dll", "RegisterClassW", standIn(&failingRegisterClassW, &::RegisterClassW)},
        {"user32.dll", "RegisterClassExA", standIn(&failingRegisterClassExA, &::RegisterClassExA)},
        {"user32.dll", "RegisterClassExW", standIn(&failingRegisterClassExW, &::RegisterClassExW)},
        {"advapi32.dll", "RegQueryValueExA", standIn(&failingRegQueryValueExA, &::RegQueryValueExA)},
        {"advapi32.dll", "RegQueryValueExW", standIn(&failingRegQueryValueExW, &::RegQueryValueExW)},
        {"advapi32.dll", "RegSetValueExA", standIn(&failingRegSetValueExA, &::RegSetValueExA)},
        {"advapi32.dll", "RegSetValueExW", standIn(&failingRegSetValueExW, &::RegSetValueExW)},
    }};
    return table;
}

template <class T> T* at(HMODULE module, DWORD offset) noexcept
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

// The module's import table entry for `wanted`, or null when it does not import it by name.
void** findEntry(HMODULE module, const Known& wanted)
{
    const auto* dos = at<IMAGE_DOS_HEADER>(module, 0);
    const auto* nt = at<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
    {
        return nullptr;
    }
    for (const auto* dll = at<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); dll->Name != 0;
         ++dll)
    {
        if (lstrcmpiA(at<char>(module, dll->Name), wanted.dll) != 0)
        {
            continue;
        }
        auto* entries = at<IMAGE_THUNK_DATA>(module, dll->FirstThunk);
        if (dll->OriginalFirstThunk == 0)
        {
            // No names kept beside the bound table: find the system's address in it.
            const auto system =
                reinterpret_cast<ULONG_PTR>(GetProcAddress(GetModuleHandleA(wanted.dll), wanted.name));
            for (; entries->u1.Function != 0; ++entries)
            {
                if (system != 0 && entries->u1.Function == system)
                {
                    return reinterpret_cast<void**>(&entries->u1.Function);
                }
            }
            continue;
        }
        for (const auto* names = at<IMAGE_THUNK_DATA>(module, dll->OriginalFirstThunk);
             names->u1.AddressOfData != 0; ++names, ++entries)
        {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
            {
                continue;
            }
            const auto* byName =
                at<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), wanted.name) == 0)
            {
                return reinterpret_cast<void**>(&entries->u1.Function);
            }
        }
    }
    return nullptr;
}

bool writeEntry(void** entry, void* value) noexcept
{
    DWORD protection = 0;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection))
    {
        return false;
    }
    *entry = value;
    VirtualProtect(entry, sizeof *entry, protection, &protection);
    return true;
}

} // namespace

const char* importName(Import import) noexcept
{
    return known()[static_cast<size_t>(import)].name;
}

std::vector<Import> allocationImports()
{
    return {Import::malloc,      Import::calloc,        Import::realloc,          Import::strdup,
            Import::GlobalAlloc, Import::GlobalReAlloc, Import::SysAllocStringLen};
}

ScopedFailingImports::ScopedFailingImports(HMODULE module, std::vector<Import> imports, FailAt when,
                                           DWORD error)
{
    state_.first = when.first;
    state_.onward = when.onward;
    state_.error = error;
    for (Import import : imports)
    {
        const Known& wanted = known()[static_cast<size_t>(import)];
        void** entry = findEntry(module, wanted);
        if (entry == nullptr)
        {
            continue;
        }
        State* none = nullptr;
        if (!slot(import).state.compare_exchange_strong(none, &state_))
        {
            restore();
            throw std::runtime_error(std::string(wanted.name) + " is already made to fail");
        }
        slot(import).original = *entry;
        patches_.push_back({import, entry, *entry});
        if (!writeEntry(entry, wanted.standIn))
        {
            restore();
            throw std::runtime_error(std::string("cannot patch the import of ") + wanted.name);
        }
    }
    if (patches_.empty())
    {
        restore();
        throw std::runtime_error("the module imports none of " + describe(imports, when));
    }
}

ScopedFailingImports::~ScopedFailingImports()
{
    restore();
}

void ScopedFailingImports::restore() noexcept
{
    for (auto patch = patches_.rbegin(); patch != patches_.rend(); ++patch)
    {
        writeEntry(patch->entry, patch->original);
        slot(patch->import).state = nullptr;
    }
    patches_.clear();
}

unsigned ScopedFailingImports::calls() const noexcept
{
    return state_.calls.load();
}

unsigned ScopedFailingImports::failures() const noexcept
{
    return state_.failures.load();
}

void ScopedFailingImports::failFrom(FailAt when) noexcept
{
    state_.onward = when.onward;
    state_.first = when.first == 0 ? 0 : state_.calls.load() + when.first;
}

void ScopedFailingImports::delayEachCall(DWORD milliseconds) noexcept
{
    state_.delay = milliseconds;
}

std::string describe(const std::vector<Import>& imports, FailAt when)
{
    std::string text;
    for (Import import : imports)
    {
        if (!text.empty())
        {
            text += ", ";
        }
        text += importName(import);
    }
    if (when.first == 0)
    {
        return text + " never failing";
    }
    return text + (when.onward ? " from call " : " on call ") + std::to_string(when.first);
}

} // namespace pellwick::tests
