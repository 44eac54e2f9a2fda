// Text of the user's language typed at the keyboard into both boxes: shown as typed, stored as
// typed, posted in the bytes of the system's ANSI code page. One row per code page; a run takes
// the row of the code page it finds, and the build runs the program once in a prefix of each
// (with keys from the X server, tests/dialog/CMakeLists.txt).
#include "DialogTestSupport.h"

#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"

#include <gtest/gtest.h>

#include <string>

using namespace pellwick;
using namespace pellwick::test_support;
using namespace pellwick::tests;
using Microsoft::WRL::ComPtr;

namespace
{

struct TypedRow
{
    const char* name;
    UINT codePage;
    const wchar_t* header;    // typed into the header box, then Tab, then
    const wchar_t* footer;    // typed into the footer box
    const char* postedHeader; // the code page's bytes, from its table
    const char* postedFooter;
};

const TypedRow kRows[] = {
    {"Japanese, double-byte (932)", 932, L"\u58f2\u308a\u307e\u3059", L"PM \u9023\u7d61\u4e0b\u3055\u3044",
     "\x94\x84\x82\xe8\x82\xdc\x82\xb7", "PM \x98\x41\x97\x8d\x89\xba\x82\xb3\x82\xa2"},
    {"Simplified Chinese, double-byte, a character twice (936)", 936, L"\u51fa\u552e", L"PM \u8c22\u8c22",
     "\xb3\xf6\xca\xdb", "PM \xd0\xbb\xd0\xbb"},
    {"Korean, double-byte (949)", 949, L"\ud310\ub9e4", L"PM \uac10\uc0ac\ud569\ub2c8\ub2e4",
     "\xc6\xc7\xb8\xc5", "PM \xb0\xa8\xbb\xe7\xc7\xd5\xb4\xcf\xb4\xd9"},
    // Stored as typed; posted with the look-alike where the code page's table has one (A for
    // A with macron), else its default character.
    {"Western European, characters outside the code page (1252)", 1252, L"\u0100m\u00e9lie \u2603", L"PM me",
     "Am\xe9lie ?", "PM me"},
};

const TypedRow* rowForThisCodePage()
{
    for (const TypedRow& row : kRows)
    {
        if (row.codePage == GetACP())
        {
            return &row;
        }
    }
    return nullptr;
}

class TypedText : public DialogTest
{
};

// Types `text` one character at a time, each seen in the box before the next. False, with the
// failure recorded, when the box shows anything but what was typed so far.
bool typeInto(HWND box, const std::wstring& text)
{
    std::wstring typed = wideWindowText(box);
    for (const wchar_t character : text)
    {
        const std::wstring before = typed;
        pressCharacter(character);
        const bool changed = waitUntil([&] { return wideWindowText(box) != before; });
        typed = before + character;
        if (!changed || wideWindowText(box) != typed)
        {
            ADD_FAILURE() << "typed U+" << std::hex << static_cast<unsigned>(character) << std::dec
                          << " after " << before.size() << " characters: the box shows "
                          << testing::PrintToString(wideWindowText(box)) << ", not "
                          << testing::PrintToString(typed);
            return false;
        }
    }
    return true;
}

TEST_F(TypedText, ShownStoredAndPostedInTheCodePage)
{
    if (const auto expected = environmentVariable("PELLWICK_EXPECT_ACP"))
    {
        ASSERT_EQ(std::stoul(*expected), GetACP()) << "the run is not in the code page it was started for";
    }
    const TypedRow* row = rowForThisCodePage();
    ASSERT_NE(nullptr, row) << "no row for code page " << GetACP();
    SCOPED_TRACE(row->name);
    setClipboardText("before");
    MessageBoxWatcher boxes;
    std::wstring headerShown;
    std::wstring footerShown;
    {
        TfrmMain form;
        form.setHost(host);
        const DWORD thread = GetCurrentThreadId();
        showModalDriven(form, [&] {
            ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == form.handle(); }))
                << "the dialog is active";
            ASSERT_TRUE(waitUntil([&] { return focusOf(thread) == form.mmoHeader; }))
                << "focus in the header";
            // The first key a freshly started program gets from the X server can be lost.
            pressKey(VK_SHIFT);
            if (!typeInto(form.mmoHeader, row->header))
            {
                return;
            }
            pressKey(VK_TAB);
            ASSERT_TRUE(waitUntil([&] { return focusOf(thread) == form.mmoFooter; })) << "Tab to the footer";
            if (!typeInto(form.mmoFooter, row->footer))
            {
                return;
            }
            headerShown = wideWindowText(form.mmoHeader);
            footerShown = wideWindowText(form.mmoFooter);
            sendClick(form.btnCopyToClipboard);
        });
    }
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(row->header, headerShown);
    EXPECT_EQ(row->footer, footerShown);
    EXPECT_EQ(std::wstring(row->header) + L'\0', readWideSettingsValue(L"Header").value_or(L"(none)"))
        << "stored as typed, with its terminating null";
    EXPECT_EQ(std::wstring(row->footer) + L'\0', readWideSettingsValue(L"Footer").value_or(L"(none)"));
    // No profiles: the post is the header and the footer.
    EXPECT_EQ(std::string(row->postedHeader) + row->postedFooter, readClipboardFromOtherProcess().text);
}

} // namespace
