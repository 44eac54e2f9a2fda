// Header and footer in the registry: what the dialog shows after creation for each stored
// state, and what it stores when destroyed.
#include "DialogTestSupport.h"

#include "testing/ClipboardAccess.h"
#include "tests/support/ScopedThread.h"
#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace pellwick;
using namespace pellwick::tests;
using pellwick::test_support::setClipboardText;
using namespace std::string_literals;

namespace
{

const std::string kInitialHeader = "These are the discs I have for sale/trade:\r\n\r\n";

struct StoredSetting
{
    DWORD type;
    std::string bytes;
};

struct SettingsRow
{
    const char* name;
    std::optional<StoredSetting> header; // nullopt: no such value
    std::optional<StoredSetting> footer;
    std::string shownHeader;
    std::string shownFooter;
};

const SettingsRow kRows[] = {
    {"first use: no values, so both boxes empty (not the initial header)", std::nullopt, std::nullopt, "",
     ""},
    {"stored values restored, a header of several lines with its CR LFs",
     StoredSetting{REG_SZ, sz("Selling:\r\n\r\nAll region 1.\r\n")},
     StoredSetting{REG_SZ, sz("PM me.\r\nThanks")}, "Selling:\r\n\r\nAll region 1.\r\n", "PM me.\r\nThanks"},
    {"an expandable string is not expanded", StoredSetting{REG_EXPAND_SZ, sz("%WINDIR% header")},
     StoredSetting{REG_EXPAND_SZ, sz("%PATH%")}, "%WINDIR% header", "%PATH%"},
    {"text ends at the first null", StoredSetting{REG_SZ, std::string("Head\0er", 7) + '\0'},
     StoredSetting{REG_SZ, std::string("\0hidden", 7) + '\0'}, "Head", ""},
    {"data without a terminating null", StoredSetting{REG_SZ, "no null"}, StoredSetting{REG_SZ, "F"},
     "no null", "F"},
    {"empty string values", StoredSetting{REG_SZ, sz("")}, StoredSetting{REG_SZ, ""}, "", ""},
    {"another type with data keeps the box's text; the other value is read all the same",
     StoredSetting{REG_DWORD, std::string("\x01\x02\x03\x04", 4)}, StoredSetting{REG_SZ, sz("Footer text")},
     kInitialHeader, "Footer text"},
    {"binary and multi-string values are other types", StoredSetting{REG_BINARY, "abc"},
     StoredSetting{REG_MULTI_SZ, std::string("a\0b\0\0", 5)}, kInitialHeader, ""},
    {"another type without data empties the box", StoredSetting{REG_BINARY, ""}, StoredSetting{REG_DWORD, ""},
     "", ""},
};

class Settings : public DialogTest
{
};

void expectStoredSz(const char* name, const std::string& text)
{
    const auto stored = readSettingsValue(name);
    ASSERT_TRUE(stored.has_value()) << name << " not stored";
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored->type) << name;
    EXPECT_EQ(sz(text), stored->bytes) << name << ": the text and its terminating null";
}

TEST_F(Settings, ReadOnCreationAndWrittenOnDestruction)
{
    for (const SettingsRow& row : kRows)
    {
        SCOPED_TRACE(row.name);
        deleteSettings();
        if (row.header)
        {
            writeSettingsValue(kHeaderValue, row.header->type, row.header->bytes);
        }
        if (row.footer)
        {
            writeSettingsValue(kFooterValue, row.footer->type, row.footer->bytes);
        }
        MessageBoxWatcher boxes;
        {
            TfrmMain form;
            EXPECT_EQ(row.shownHeader, windowText(form.mmoHeader));
            EXPECT_EQ(row.shownFooter, windowText(form.mmoFooter));
        }
        EXPECT_TRUE(boxes.boxes().empty()) << "no error shown";
        // Destruction stores what the boxes held, as strings, whatever was there before.
        expectStoredSz(kHeaderValue, row.shownHeader);
        expectStoredSz(kFooterValue, row.shownFooter);
    }
}

// Values as the system keeps them, UTF-16, written and read back with the wide API: what the
// ANSI code page lacks is shown and stored again whole, so the box and the stored value agree.
std::string wideBytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

void writeWideValue(const wchar_t* name, const std::string& bytes)
{
    UniqueHkey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, toWide(kSettingsKey).c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())));
}

// A stored value's text, up to its first null.
std::wstring storedWideValue(const wchar_t* name)
{
    return readWideSettingsValue(name).value_or(L"(none)").c_str();
}

TEST_F(Settings, WideTextShownAndStoredWhole)
{
    const std::wstring longText(3000, L'\x58f2');
    struct Row
    {
        const char* name;
        std::string bytes; // of the stored header
        std::wstring shown;
    } rows[] = {
        {"characters outside the ANSI code page", wideBytes(L"\u0100m\u00e9lie \u2603\u58f2"s + L'\0'),
         L"\u0100m\u00e9lie \u2603\u58f2"},
        {"an odd byte count: half a unit is no character", wideBytes(L"ab") + 'c', L"ab"},
        {"longer than a first read, no terminating null", wideBytes(longText), longText},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        deleteSettings();
        writeWideValue(L"Header", row.bytes);
        MessageBoxWatcher boxes;
        {
            TfrmMain form;
            EXPECT_EQ(row.shown, wideWindowText(form.mmoHeader));
        }
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(row.shown, storedWideValue(L"Header"));
    }
}

TEST_F(Settings, KeyCreatedWhenMissingAndNothingElseStored)
{
    {
        TfrmMain form;
    }
    UniqueHkey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()));
    DWORD values = 0;
    DWORD subkeys = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                              nullptr, &values, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(2u, values) << "Header and Footer only";
    EXPECT_EQ(0u, subkeys);
}

TEST_F(Settings, EditsAreStoredWhenClosedWithTheCloseBox)
{
    writeSettingsValue(kHeaderValue, REG_SZ, sz("old header"));
    writeSettingsValue(kFooterValue, REG_SZ, sz("old footer"));
    setClipboardText("clipboard before");
    {
        TfrmMain form;
        const int result = showModalDriven(form, [&] {
            SetWindowTextA(form.mmoHeader, "new header\r\nsecond line");
            SetWindowTextA(form.mmoFooter, "new footer");
            PostMessageA(form.handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(form.handle()); }));
        });
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_TRUE(IsWindow(form.handle())) << "closing hides; the owner destroys";
    }
    expectStoredSz(kHeaderValue, "new header\r\nsecond line");
    expectStoredSz(kFooterValue, "new footer");
    EXPECT_EQ("clipboard before", readClipboardFromOtherProcess().text) << "the close box copies nothing";

    // The next use shows them again.
    TfrmMain next;
    EXPECT_EQ("new header\r\nsecond line", windowText(next.mmoHeader));
    EXPECT_EQ("new footer", windowText(next.mmoFooter));
}

TEST_F(Settings, EditsAreStoredWhenTheWindowIsDestroyedFromOutside)
{
    writeSettingsValue(kHeaderValue, REG_SZ, sz("old header"));
    {
        TfrmMain form;
        SetWindowTextA(form.mmoHeader, "edited header");
        SetWindowTextA(form.mmoFooter, "edited footer");
        ASSERT_TRUE(DestroyWindow(form.handle()));
        expectStoredSz(kHeaderValue, "edited header");
        writeSettingsValue(kHeaderValue, REG_SZ, sz("changed since"));
    }
    // Destroying the object afterwards stores nothing more, and nothing emptied.
    expectStoredSz(kHeaderValue, "changed since");
    expectStoredSz(kFooterValue, "edited footer");
}

// A key that can be neither opened nor created: HKEY_CURRENT_USER is redirected, for this
// process, to a volatile key, below which no lasting key can be created.
TEST_F(Settings, AValueThatGrowsBetweenItsSizeAndItsReadIsReadWhole)
{
    // Another program rewrites the header, long and short in turn, while it is read: a read
    // that finds it longer than its size said asks again with the size it needs.
    const std::string shortText = "short";
    const std::string longText(3000, 'x');
    writeSettingsValue(kHeaderValue, REG_SZ, sz(shortText));
    std::atomic<bool> stop{false};
    pellwick::tests::ScopedThread writer([&] {
        UniqueHkey key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        {
            return;
        }
        for (bool longer = true; !stop; longer = !longer)
        {
            const std::string& text = longer ? longText : shortText;
            RegSetValueExA(key.get(), kHeaderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
        }
    });
    RegistryKey settings;
    ASSERT_TRUE(settings.openKey(kSettingsKey, false));
    int failures = 0;
    int wrong = 0;
    for (int read = 0; read < 3000; ++read)
    {
        try
        {
            const std::wstring text = settings.readString(kHeaderValue).value_or(L"");
            wrong += text != toWide(shortText) && text != toWide(longText) ? 1 : 0;
        }
        catch (const Error&)
        {
            ++failures;
        }
    }
    stop = true;
    writer.join();
    EXPECT_EQ(0, failures);
    EXPECT_EQ(0, wrong);
}

class UnusableKey : public Settings
{
  protected:
    void SetUp() override
    {
        Settings::SetUp();
        RegDeleteTreeA(HKEY_CURRENT_USER, kRedirect);
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, kRedirect, 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, redirect_.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, redirect_.get()));
        UniqueHkey probe;
        ASSERT_NE(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_WRITE, nullptr, probe.put(), nullptr))
            << "the settings key must not be creatable here";
    }
    void TearDown() override
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        redirect_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, kRedirect);
        Settings::TearDown();
    }

    static constexpr char kRedirect[] = "Software\\Pellwick Tests\\Volatile Root";
    UniqueHkey redirect_;
};

TEST_F(UnusableKey, BoxesEmptyAndTheWriteFailureReported)
{
    MessageBoxWatcher boxes;
    HWND window = nullptr;
    {
        TfrmMain form;
        window = form.handle();
        EXPECT_EQ("", windowText(form.mmoHeader));
        EXPECT_EQ("", windowText(form.mmoFooter));
        EXPECT_TRUE(boxes.boxes().empty()) << "reading reports nothing";
        SetWindowTextA(form.mmoHeader, "typed");
    }
    EXPECT_FALSE(IsWindow(window)) << "destroyed all the same";
    ASSERT_TRUE(boxes.waitForBoxes(1));
    const auto seen = boxes.boxes();
    ASSERT_EQ(1u, seen.size()) << "a failed Header leaves Footer unwritten, so one report";
    EXPECT_EQ("Failed to set data for 'Header'", seen[0].text);
    EXPECT_EQ("Pellwick", seen[0].caption);
    EXPECT_TRUE(seen[0].stopIcon);
}

HWND windowToDestroy = nullptr;

void CALLBACK destroyFromOutside(HWND, UINT, UINT_PTR timer, DWORD) noexcept
{
    KillTimer(nullptr, timer);
    DestroyWindow(windowToDestroy);
}

// A host destroying the shown dialog: the write failure is reported while no window of the
// thread is active (the dialog is gone, the others are still disabled), and afterwards the
// host's window is active again.
TEST_F(UnusableKey, DialogDestroyedWhileShownReportsAndGivesTheActivationBack)
{
    HWND hostWindow = createTopLevelWindow("host", true, true);
    SetForegroundWindow(hostWindow);
    ASSERT_EQ(hostWindow, GetActiveWindow());
    MessageBoxWatcher boxes;
    {
        TfrmMain form;
        windowToDestroy = form.handle();
        SetTimer(nullptr, 0, 200, destroyFromOutside);
        EXPECT_EQ(IDCANCEL, form.showModal());
        EXPECT_FALSE(IsWindow(windowToDestroy));
    }
    const auto seen = boxes.boxes();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Failed to set data for 'Header'", seen[0].text);
    EXPECT_EQ(nullptr, seen[0].owner) << "no window was active";
    EXPECT_TRUE(IsWindowEnabled(hostWindow));
    EXPECT_EQ(hostWindow, GetActiveWindow());
    EXPECT_EQ(hostWindow, GetForegroundWindow());
    DestroyWindow(hostWindow);
}

} // namespace
