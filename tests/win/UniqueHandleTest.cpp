// UniqueHandle: what is empty for a kind of handle, and a closer that keeps a second value.
#include "win/UniqueHandle.h"

#include <gtest/gtest.h>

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
