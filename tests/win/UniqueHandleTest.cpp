// The owners: UniqueHandle (what is empty for a kind of handle, a closer that keeps a second
// value), UniqueStruct for a structure held by value, and a selection in a device context.
#include "win/UniqueHandle.h"

#include "win/UniqueVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using pellwick::InvalidIsEmpty;
using pellwick::UniqueFile;
using pellwick::UniqueHandle;
using pellwick::UniqueWindowDc;

namespace
{

// Each handle given back, with the value its closer kept beside it.
struct Closed
{
    HANDLE handle;
    int kept;
    bool operator==(const Closed&) const = default;
};
std::vector<Closed> closed;

struct RecordClose
{
    int kept = 0;
    void operator()(HANDLE handle) const noexcept
    {
        closed.push_back({handle, kept});
    }
};

using NullOwner = UniqueHandle<HANDLE, RecordClose>;
using InvalidOwner = UniqueHandle<HANDLE, RecordClose, InvalidIsEmpty>;

HANDLE fake(int value)
{
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(value));
}

// The steps every owner goes through, with what an empty one holds as the parameter.
template <class Owner> void checkSteps(HANDLE empty, const char* kind)
{
    SCOPED_TRACE(kind);
    closed.clear();
    {
        Owner owner;
        EXPECT_EQ(owner.get(), empty);
        EXPECT_FALSE(owner);
        owner.reset();
        EXPECT_TRUE(closed.empty()) << "an empty owner closes nothing";

        owner.reset(fake(8));
        EXPECT_TRUE(owner);
        owner.reset(fake(8));
        EXPECT_TRUE(closed.empty()) << "holding the same handle again closes nothing";
        owner.reset(fake(12));
        EXPECT_EQ(closed, (std::vector<Closed>{{fake(8), 0}}));

        EXPECT_EQ(owner.release(), fake(12));
        EXPECT_EQ(owner.get(), empty);
        EXPECT_FALSE(owner);

        owner.reset(fake(16), RecordClose{7});
        Owner taken(std::move(owner));
        EXPECT_EQ(owner.get(), empty);
        EXPECT_EQ(taken.get(), fake(16));
        EXPECT_EQ(taken.closer().kept, 7);

        owner.reset(fake(20), RecordClose{3});
        *owner.put() = fake(24);
        EXPECT_EQ(closed, (std::vector<Closed>{{fake(8), 0}, {fake(20), 3}}))
            << "put gives back what is held";
        owner = std::move(taken);
        EXPECT_EQ(closed, (std::vector<Closed>{{fake(8), 0}, {fake(20), 3}, {fake(24), 3}}));
        EXPECT_EQ(owner.closer().kept, 7) << "the handle moved over keeps the closer it came with";
    }
    EXPECT_EQ(closed, (std::vector<Closed>{{fake(8), 0}, {fake(20), 3}, {fake(24), 3}, {fake(16), 7}}));
}

} // namespace

TEST(UniqueHandle, EmptyResetReleaseAndMoveForEachKindOfEmpty)
{
    checkSteps<NullOwner>(nullptr, "null is empty");
    checkSteps<InvalidOwner>(INVALID_HANDLE_VALUE, "INVALID_HANDLE_VALUE is empty");
}

// Null is a handle for an owner whose empty is INVALID_HANDLE_VALUE, and is given back as one.
TEST(UniqueHandle, NullIsAHandleWhereInvalidIsEmpty)
{
    closed.clear();
    {
        InvalidOwner owner(nullptr);
        EXPECT_TRUE(owner);
    }
    EXPECT_EQ(closed, (std::vector<Closed>{{nullptr, 0}}));
}

// A real file: CreateFile's failure value leaves the owner empty, a file is closed with it.
TEST(UniqueHandle, FileOwnsWhatCreateFileOpens)
{
    char directory[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0u);
    char path[MAX_PATH];
    ASSERT_NE(GetTempFileNameA(directory, "puh", 0, path), 0u);
    {
        UniqueFile file(
            CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        UniqueFile second(
            CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_EQ(second.get(), INVALID_HANDLE_VALUE) << "the file is not shared";
        EXPECT_FALSE(second);
    }
    UniqueFile again(
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(again) << "the first owner closed the file";
    again.reset();
    EXPECT_TRUE(DeleteFileA(path));
}

// A window's DC keeps its window: ReleaseDC with the wrong window would fail and leak the DC.
TEST(UniqueHandle, WindowDcKeepsItsWindowForReleaseDc)
{
    const HWND window =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        UniqueWindowDc dc = pellwick::getWindowDc(window);
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc.closer().window, window);
        EXPECT_EQ(WindowFromDC(dc.get()), window);
        UniqueWindowDc moved(std::move(dc));
        EXPECT_FALSE(dc);
        EXPECT_EQ(moved.closer().window, window);
    }
    UniqueWindowDc screen = pellwick::getWindowDc(nullptr);
    EXPECT_TRUE(screen);
    EXPECT_EQ(screen.closer().window, nullptr);
    EXPECT_GT(GetDeviceCaps(screen.get(), LOGPIXELSY), 0);
    DestroyWindow(window);
}

namespace
{

// A structure held by value, with the steps its owner takes recorded in order.
struct Held
{
    int value;
};
std::vector<std::string> steps;

void WINAPI initHeld(Held* held)
{
    held->value = 0;
    steps.push_back("init");
}

HRESULT WINAPI clearHeld(Held* held)
{
    steps.push_back("clear " + std::to_string(held->value));
    held->value = 0;
    return S_OK;
}

using HeldOwner = pellwick::UniqueStruct<Held, initHeld, clearHeld>;

} // namespace

// A by-value owner: empty made by its init, every held value cleared exactly once, moves leave
// the source empty.
TEST(UniqueStruct, ClearsEachHeldValueOnceAndMovesLeaveTheSourceEmpty)
{
    steps.clear();
    {
        HeldOwner owner;
        EXPECT_EQ(owner.get().value, 0);
        owner.put()->value = 5;
        owner.reset(Held{6});
        EXPECT_EQ(owner.release().value, 6) << "released, so never cleared";
        owner.get().value = 7;
        HeldOwner taken(std::move(owner));
        EXPECT_EQ(owner.get().value, 0);
        EXPECT_EQ(taken.get().value, 7);
        owner.get().value = 8;
        owner = std::move(taken);
        EXPECT_EQ(owner.get().value, 7);
    }
    // The move assignment takes the value over (its source made empty) before it clears its own.
    EXPECT_EQ(steps, (std::vector<std::string>{"init", "clear 0", "init", "clear 5", "init", "init", "init",
                                               "clear 8", "clear 0", "clear 7"}));
}

// The real VARIANT owner frees what it holds: a BSTR given back by put and by its end.
TEST(UniqueStruct, VariantOwnerTakesStringsOverAndGivesThemBack)
{
    pellwick::UniqueVariant variant;
    EXPECT_EQ(variant.get().vt, VT_EMPTY);
    VARIANT* slot = variant.put();
    slot->vt = VT_BSTR;
    slot->bstrVal = SysAllocString(L"held");
    pellwick::UniqueVariant moved(std::move(variant));
    EXPECT_EQ(variant.get().vt, VT_EMPTY);
    ASSERT_EQ(moved.get().vt, VT_BSTR);
    EXPECT_STREQ(moved.get().bstrVal, L"held");
    VARIANT released = moved.release();
    EXPECT_EQ(moved.get().vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&released), S_OK);
}

// A font selected for a scope: selected while it lasts, the DC's own font back after it.
TEST(ScopedSelection, SelectsTheFormerObjectBackWhenItEnds)
{
    const pellwick::UniqueWindowDc screen = pellwick::getWindowDc(nullptr);
    ASSERT_TRUE(screen);
    const HGDIOBJ before = GetCurrentObject(screen.get(), OBJ_FONT);
    const pellwick::UniqueHfont font(CreateFontA(-20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                                 DEFAULT_PITCH, "Arial"));
    ASSERT_TRUE(font);
    {
        const pellwick::ScopedSelection selected = pellwick::selectObject(screen.get(), font.get());
        EXPECT_TRUE(selected);
        EXPECT_EQ(selected.get(), before);
        EXPECT_EQ(GetCurrentObject(screen.get(), OBJ_FONT), font.get());
    }
    EXPECT_EQ(GetCurrentObject(screen.get(), OBJ_FONT), before);
    {
        const pellwick::ScopedSelection failed = pellwick::selectObject(nullptr, font.get());
        EXPECT_FALSE(failed) << "nothing to select back after a failure";
    }
}
