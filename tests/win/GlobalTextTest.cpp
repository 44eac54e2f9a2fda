// GlobalText: growth, writing in place, the hand-over of its block and freeing it.
#include "win/GlobalText.h"

#include "tests/support/FailingImports.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

using pellwick::GlobalText;
using pellwick::UniqueHglobal;

namespace
{

// The bytes of a handed-over block, all of them.
std::string blockBytes(const UniqueHglobal& block)
{
    const SIZE_T size = GlobalSize(block.get());
    const auto* bytes = static_cast<const char*>(GlobalLock(block.get()));
    if (bytes == nullptr)
    {
        ADD_FAILURE() << "the block does not lock";
        return {};
    }
    std::string copy(bytes, size);
    GlobalUnlock(block.get());
    return copy;
}

} // namespace

// Pieces of every size, across many doublings: the text is what was appended, and each growth
// at least doubles the block.
TEST(GlobalText, GrowsByDoublingAndKeepsTheText)
{
    GlobalText text;
    std::string expected;
    size_t capacity = text.capacity();
    unsigned growths = 0;
    for (size_t piece = 0; expected.size() < (3u << 20); ++piece)
    {
        const std::string bytes(piece % 5000 + 1, static_cast<char>('a' + piece % 26));
        if (piece % 3 == 0)
        {
            text.append(bytes);
        }
        else if (piece % 3 == 1)
        {
            text.append(bytes[0]);
            text.append(std::string_view(bytes).substr(1));
        }
        else
        {
            // Room for twice the bytes, half of it used.
            text.append(2 * bytes.size(), [&](char* to) {
                bytes.copy(to, bytes.size());
                return bytes.size();
            });
        }
        expected += bytes;
        ASSERT_EQ(expected.size(), text.size());
        if (text.capacity() != capacity)
        {
            EXPECT_GE(text.capacity(), 2 * capacity) << "growth " << growths;
            capacity = text.capacity();
            ++growths;
            ASSERT_EQ(expected, text.view()) << "after growth " << growths;
        }
    }
    EXPECT_GE(growths, 10u);
    EXPECT_EQ(expected, text.view());
}

// The block handed over holds the text and exactly one null byte after it, nothing more.
TEST(GlobalText, ReleaseEndsTheTextWithOneNullAndShrinksTheBlock)
{
    for (const size_t length : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{100000}})
    {
        GlobalText text;
        text.tryReserve(4 * length + 1000);
        const std::string expected(length, 'x');
        text.append(expected);
        const UniqueHglobal block = text.finish();
        ASSERT_TRUE(block) << length;
        EXPECT_EQ(expected + '\0', blockBytes(block)) << length;
        EXPECT_EQ(0u, GlobalFlags(block.get()) & GMEM_LOCKCOUNT) << "handed over unlocked";
        EXPECT_EQ(0u, text.size());
        EXPECT_EQ(0u, text.capacity());

        // Empty afterwards, and ready for a new text.
        text.append("again");
        EXPECT_EQ("again\0"s, blockBytes(text.finish()));
    }
}

TEST(GlobalText, MovesItsBlock)
{
    GlobalText first;
    first.append("post");
    GlobalText second = std::move(first);
    EXPECT_EQ("post", second.view());
    EXPECT_EQ(0u, first.size());
    first.append("other");
    second = std::move(first);
    EXPECT_EQ("other", second.view());
}

// A text dropped before its hand-over frees its block: a hundred blocks of 64 MiB would not fit
// in the address space of a 32-bit process together.
TEST(GlobalText, ABlockIsFreedWhenDroppedOrByItsNewOwner)
{
    constexpr size_t kLarge = size_t{64} << 20;
    for (int round = 0; round < 100; ++round)
    {
        GlobalText text;
        text.tryReserve(kLarge);
        ASSERT_GE(text.capacity(), kLarge) << "round " << round << ": the blocks before were not freed";
        text.append("partial post");
        if (round % 2 == 0)
        {
            const UniqueHglobal block = text.finish(); // freed by its owner
        }
    }
}

// Global memory failing under the text, through this program's own imports: GlobalText is linked
// in here. Each row grows a text of 300 bytes (one block, then a reallocation) while one call
// fails, and the text is then either as it was or empty, never larger than its memory.
TEST(GlobalText, StaysWhatItsMemoryHoldsWhenGlobalMemoryFails)
{
    using pellwick::tests::Import;
    using pellwick::tests::onCall;
    const std::string first(200, 'a');
    const std::string more(100, 'b');
    struct Row
    {
        const char* name;
        std::vector<Import> imports;
        pellwick::tests::FailAt when;
        bool firstFits;        // the first 200 bytes were written
        std::string afterMore; // the text after the 100 more, or after their failure
    } rows[] = {
        {"the first block does not lock", {Import::GlobalLock}, onCall(1), false, ""},
        {"the first block is refused", {Import::GlobalAlloc}, onCall(1), false, ""},
        {"the growth is refused", {Import::GlobalReAlloc}, onCall(1), true, first},
        {"the grown block does not lock", {Import::GlobalLock}, onCall(2), true, ""},
        {"the growth is refused and the old block does not lock again",
         {Import::GlobalReAlloc, Import::GlobalLock},
         pellwick::tests::fromCall(2),
         true,
         ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        GlobalText text;
        {
            pellwick::tests::ScopedFailingImports failing(GetModuleHandleA(nullptr), row.imports, row.when);
            bool threw = false;
            try
            {
                text.append(first);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            EXPECT_EQ(threw, !row.firstFits);
            if (row.firstFits)
            {
                EXPECT_THROW(text.append(more), std::bad_alloc);
            }
            EXPECT_GE(failing.failures(), 1u);
        }
        EXPECT_EQ(text.view(), row.afterMore);
        EXPECT_EQ(text.size(), row.afterMore.size());
        EXPECT_GE(text.capacity(), text.size());
        // Usable again.
        text.append(more);
        EXPECT_EQ(row.afterMore + more + '\0', blockBytes(text.finish()));
    }
}

TEST(GlobalText, AReserveThatCannotBeMetIsNoFailureUnlessTheTextIsLost)
{
    using pellwick::tests::Import;
    GlobalText text;
    text.append("kept");
    {
        pellwick::tests::ScopedFailingImports refused(GetModuleHandleA(nullptr), Import::GlobalReAlloc,
                                                      pellwick::tests::onCall(1));
        text.tryReserve(1 << 20);
    }
    EXPECT_EQ(text.view(), "kept");
    {
        pellwick::tests::ScopedFailingImports unlocked(GetModuleHandleA(nullptr), Import::GlobalLock,
                                                       pellwick::tests::onCall(1));
        EXPECT_THROW(text.tryReserve(1 << 20), std::bad_alloc);
    }
    EXPECT_EQ(text.size(), 0u);

    // A block that cannot shrink is handed over as it is, the text still ended by its null.
    text.append("post");
    text.tryReserve(4096);
    UniqueHglobal block;
    {
        pellwick::tests::ScopedFailingImports refused(GetModuleHandleA(nullptr), Import::GlobalReAlloc,
                                                      pellwick::tests::onCall(1));
        block = text.finish();
    }
    const std::string bytes = blockBytes(block);
    EXPECT_GE(bytes.size(), 4096u);
    EXPECT_STREQ(bytes.c_str(), "post");
}
