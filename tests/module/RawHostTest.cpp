// A host that knows Pellwick only by vtable positions: hand-built tables of __stdcall functions
// with a trap in every slot the contract never calls. Independent of the project's interface
// declarations, it proves their positions and calling convention from the outside.
#include "ModuleUnderTest.h"
#include "UiDriver.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Slot = void (*)();

// {821F3161-31F3-4778-A9CE-A026EDE00B3D}
constexpr IID kPluginIid = {0x821F3161, 0x31F3, 0x4778, {0xA9, 0xCE, 0xA0, 0x26, 0xED, 0xE0, 0x0B, 0x3D}};
// {38D6312C-4B22-4620-A04F-2CC80C873118}
constexpr IID kInfoIid = {0x38D6312C, 0x4B22, 0x4620, {0xA0, 0x4F, 0x2C, 0xC8, 0x0C, 0x87, 0x31, 0x18}};
// {F4D739B8-0A66-4D3E-9230-680370B399B2}
constexpr IID kApiIid = {0xF4D739B8, 0x0A66, 0x4D3E, {0x92, 0x30, 0x68, 0x03, 0x70, 0xB3, 0x99, 0xB2}};

std::vector<std::string> calls;

// The clipboard through the system alone, not testing/ClipboardAccess: that helper is built on
// the plug-in's own clipboard code (win/Clipboard), and this host checks the plug-in from the
// outside with nothing of the project between it and the system.
std::string clipboardText()
{
    std::string text = "(none)";
    if (!OpenClipboard(nullptr))
    {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_TEXT))
    {
        if (const char* chars = static_cast<const char*>(GlobalLock(data)))
        {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void setClipboardText(const std::string& text)
{
    if (!OpenClipboard(nullptr))
    {
        return;
    }
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (memory != nullptr)
    {
        std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        if (SetClipboardData(CF_TEXT, memory) == nullptr)
        {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

std::string narrow(BSTR text)
{
    std::string result;
    for (UINT i = 0; text != nullptr && i < SysStringLen(text); ++i)
    {
        result += static_cast<char>(text[i]);
    }
    return result;
}

// A host object: its vtable and its reference count.
struct RawObject
{
    const Slot* vtable;
    LONG references;
};

template <char Interface, int N> HRESULT STDMETHODCALLTYPE trap(RawObject*)
{
    calls.push_back(std::string("TRAP ") + Interface + std::to_string(N));
    return E_NOTIMPL;
}

template <char Interface, size_t... N>
constexpr std::array<Slot, sizeof...(N)> traps(std::index_sequence<N...>)
{
    return {reinterpret_cast<Slot>(&trap<Interface, static_cast<int>(N)>)...};
}

HRESULT STDMETHODCALLTYPE queryInterface(RawObject* self, REFIID iid, void** object)
{
    if (iid == IID_IUnknown || iid == kApiIid)
    {
        *object = self;
        ++self->references;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE addRef(RawObject* self)
{
    return static_cast<ULONG>(++self->references);
}
ULONG STDMETHODCALLTYPE release(RawObject* self)
{
    return static_cast<ULONG>(--self->references);
}

// IKelvadonProfile, positions 6 to 106.
HRESULT STDMETHODCALLTYPE getTitle(RawObject*, BSTR* out)
{
    calls.push_back("GetTitle");
    *out = SysAllocString(L"Heat");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE getReleaseDate(RawObject*, DATE* out)
{
    calls.push_back("GetReleaseDate");
    *out = 36526.0; // 1 January 2000
    return S_OK;
}
template <int N, VARIANT_BOOL Answer> HRESULT STDMETHODCALLTYPE getFlag(RawObject*, VARIANT_BOOL* out)
{
    calls.push_back("Flag" + std::to_string(N));
    *out = Answer;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE getAspectRatio(RawObject*, BSTR* out)
{
    calls.push_back("GetAspectRatio");
    *out = SysAllocString(L"2.35");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE getTitleSuffix(RawObject*, BSTR* out)
{
    calls.push_back("GetTitleSuffix");
    *out = SysAllocString(L"Special Edition");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE getRegion(RawObject*, LONG region, VARIANT_BOOL* out)
{
    calls.push_back("GetRegion " + std::to_string(region));
    *out = region == 1 || region == 4 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE getMediaTypes(RawObject*, VARIANT_BOOL* dvd, VARIANT_BOOL* hdDvd,
                                        VARIANT_BOOL* bluRay)
{
    calls.push_back("GetMediaTypes");
    *dvd = VARIANT_TRUE;
    *hdDvd = VARIANT_FALSE;
    *bluRay = VARIANT_TRUE;
    return S_OK;
}

std::array<Slot, 107> profileTable()
{
    std::array<Slot, 107> table = traps<'P'>(std::make_index_sequence<107>());
    table[0] = reinterpret_cast<Slot>(&queryInterface);
    table[1] = reinterpret_cast<Slot>(&addRef);
    table[2] = reinterpret_cast<Slot>(&release);
    table[6] = reinterpret_cast<Slot>(&getTitle);
    table[15] = reinterpret_cast<Slot>(&getReleaseDate);
    table[30] = reinterpret_cast<Slot>(&getFlag<30, VARIANT_TRUE>);  // widescreen
    table[32] = reinterpret_cast<Slot>(&getFlag<32, VARIANT_FALSE>); // anamorphic
    table[34] = reinterpret_cast<Slot>(&getFlag<34, VARIANT_FALSE>); // pan and scan
    table[36] = reinterpret_cast<Slot>(&getFlag<36, VARIANT_FALSE>); // full frame
    table[38] = reinterpret_cast<Slot>(&getAspectRatio);
    table[56] = reinterpret_cast<Slot>(&getTitleSuffix);
    table[78] = reinterpret_cast<Slot>(&getRegion);
    table[106] = reinterpret_cast<Slot>(&getMediaTypes);
    return table;
}

const std::array<Slot, 107> kProfileTable = profileTable();
RawObject profile{kProfileTable.data(), 0};

// IKelvadonAPI, positions 5 to 61.
HRESULT STDMETHODCALLTYPE getFlaggedProfileIds(RawObject*, VARIANT* out)
{
    calls.push_back("GetFlaggedProfileIds");
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT id;
    id.vt = VT_BSTR;
    id.bstrVal = SysAllocString(L"025192011");
    LONG index = 0;
    SafeArrayPutElement(out->parray, &index, &id);
    VariantClear(&id);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE setPluginLevel(RawObject*, LONG level)
{
    calls.push_back("SetPluginLevel " + std::to_string(level));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE getProfile(RawObject*, RawObject** record, BSTR id, LONG fields, LONG options)
{
    calls.push_back("GetProfile " + std::string(*record == nullptr ? "empty " : "held ") + narrow(id) + " " +
                    std::to_string(fields) + " " + std::to_string(options));
    if (*record != nullptr)
    {
        release(*record);
    }
    ++profile.references;
    *record = &profile;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE addMenuItem(RawObject*, LONG a, LONG b, BSTR path, BSTR caption, LONG item,
                                      BSTR text, LONG c, LONG d, LONG e, BSTR* result)
{
    calls.push_back("AddMenuItem " + std::to_string(a) + " " + std::to_string(b) + " " + narrow(path) + " " +
                    narrow(caption) + " " + std::to_string(item) + " " + narrow(text) + " " +
                    std::to_string(c) + " " + std::to_string(d) + " " + std::to_string(e));
    *result = SysAllocString(L"returned, not used");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE menuItemByCaption(RawObject*, LONG a, LONG b, BSTR menu, BSTR item)
{
    calls.push_back("MenuItemByCaption " + std::to_string(a) + " " + std::to_string(b) + " " + narrow(menu) +
                    " " + narrow(item));
    return S_OK;
}

std::array<Slot, 62> apiTable()
{
    std::array<Slot, 62> table = traps<'A'>(std::make_index_sequence<62>());
    table[0] = reinterpret_cast<Slot>(&queryInterface);
    table[1] = reinterpret_cast<Slot>(&addRef);
    table[2] = reinterpret_cast<Slot>(&release);
    table[5] = reinterpret_cast<Slot>(&getFlaggedProfileIds);
    table[10] = reinterpret_cast<Slot>(&setPluginLevel);
    table[20] = reinterpret_cast<Slot>(&getProfile);
    table[60] = reinterpret_cast<Slot>(&addMenuItem);
    table[61] = reinterpret_cast<Slot>(&menuItemByCaption);
    return table;
}

const std::array<Slot, 62> kApiTable = apiTable();

// Calls slot `N` of a plug-in interface pointer with the given signature.
template <class Signature> Signature slot(void* object, int index)
{
    return reinterpret_cast<Signature>((*static_cast<Slot**>(object))[index]);
}

using QueryFn = HRESULT(STDMETHODCALLTYPE*)(void*, REFIID, void**);
using ReleaseFn = ULONG(STDMETHODCALLTYPE*)(void*);
using TextFn = HRESULT(STDMETHODCALLTYPE*)(void*, BSTR*);
using NumberFn = HRESULT(STDMETHODCALLTYPE*)(void*, LONG*);
using LoadFn = HRESULT(STDMETHODCALLTYPE*)(void*, RawObject*);
using UnloadFn = HRESULT(STDMETHODCALLTYPE*)(void*);
using EventFn = HRESULT(STDMETHODCALLTYPE*)(void*, LONG, VARIANT);

TEST(RawHost, ReachesEverySlotOfTheContractAndNoOther)
{
    // The module reads the short date format of the thread that loads it: German here.
    const LCID locale = GetThreadLocale();
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT)));
    pellwick::tests::LoadedModule module(pellwick::tests::dllPath());
    SetThreadLocale(locale);
    ASSERT_NE(module.handle, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        module.getClassObject(pellwick::tests::kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    void* unknown = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &unknown), S_OK);
    factory->Release();

    void* info = nullptr;
    ASSERT_EQ(slot<QueryFn>(unknown, 0)(unknown, kInfoIid, &info), S_OK);
    const char* expectedTexts[] = {"Pellwick", nullptr, "Quorbeck Software, Inc.",
                                   "https://www.quorbeck.com/"};
    for (int index = 3; index <= 6; ++index)
    {
        BSTR text = nullptr;
        ASSERT_EQ(slot<TextFn>(info, index)(info, &text), S_OK) << index;
        if (expectedTexts[index - 3] != nullptr)
        {
            EXPECT_EQ(narrow(text), expectedTexts[index - 3]) << index;
        }
        else
        {
            EXPECT_EQ(narrow(text).rfind("<P>Generates content", 0), 0u);
        }
        SysFreeString(text);
    }
    const LONG expectedNumbers[] = {4, 1, 0};
    for (int index = 7; index <= 9; ++index)
    {
        LONG value = -99;
        ASSERT_EQ(slot<NumberFn>(info, index)(info, &value), S_OK) << index;
        EXPECT_EQ(value, expectedNumbers[index - 7]) << index;
    }
    slot<ReleaseFn>(info, 2)(info);

    RawObject api{kApiTable.data(), 1};
    void* plugin = nullptr;
    ASSERT_EQ(slot<QueryFn>(unknown, 0)(unknown, kPluginIid, &plugin), S_OK);
    slot<ReleaseFn>(unknown, 2)(unknown);
    ASSERT_EQ(slot<LoadFn>(plugin, 3)(plugin, &api), S_OK);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "SetPluginLevel 300",
                         "AddMenuItem 0 0 &Collection\\&Flagged Pellwick 1 Contribute... 117 24576 -1"}));
    EXPECT_EQ(api.references, 2);
    calls.clear();

    // The event's VARIANT travels by value on the stack.
    VARIANT data;
    data.vt = VT_BSTR;
    data.bstrVal = SysAllocString(L"1");
    setClipboardText("before");
    {
        pellwick::tests::UiDriver ui;
        ASSERT_EQ(slot<EventFn>(plugin, 5)(plugin, 100, data), S_OK);
        EXPECT_EQ(ui.seen().dialogs, 1);
    }
    EXPECT_EQ(narrow(data.bstrVal), "1") << "the caller's VARIANT is left alone";
    VariantClear(&data);
    EXPECT_EQ(calls, (std::vector<std::string>{"GetFlaggedProfileIds", "GetFlaggedProfileIds",
                                               "GetProfile empty 025192011 1668 0", "GetTitleSuffix",
                                               "GetTitle", "GetRegion 1", "GetRegion 2", "GetRegion 3",
                                               "GetRegion 4", "GetRegion 5", "GetRegion 6", "GetReleaseDate",
                                               "GetAspectRatio", "Flag32", "Flag30", "GetMediaTypes"}));
    // 1 January 2000 as the system writes it in German's short date format.
    const SYSTEMTIME newYear{2000, 1, 6, 1, 0, 0, 0, 0};
    char german[64] = {};
    GetDateFormatA(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT), DATE_SHORTDATE, &newYear,
                   nullptr, german, sizeof german);
    ASSERT_STRNE(german, "1/1/2000");
    const std::string block = "[DIV][DIVLEFT][DVDIMG UPC=\"025192011\" LOCALITY=\"0\"/][/DIVLEFT]"
                              "[DIVLEFT MARGIN=\"10px\"][FONT COLOR=\"Navy\"][B]Heat: Special Edition"
                              "[/B][/FONT][/DIVLEFT][BR][BR]"
                              "[DIVLEFT MARGIN=\"10px\"]Regions: 1, 4[/DIVLEFT][BR]"
                              "[DIVLEFT MARGIN=\"10px\"]Released: " +
                              std::string(german) +
                              "[/DIVLEFT][BR]"
                              "[DIVLEFT MARGIN=\"10px\"]Widescreen 2.35:1[/DIVLEFT][BR][BR]"
                              "[DIVLEFT MARGIN=\"10px\"][IMG SRC=\"/images/DVDLogo.png\"/]"
                              "[IMG SRC=\"/images/BluRayLogo.png\"/][/DIVLEFT][BR][/DIV]\r";
    EXPECT_NE(clipboardText().find(block), std::string::npos) << clipboardText();
    EXPECT_EQ(profile.references, 0) << "the record is released after the build";
    calls.clear();

    data.vt = VT_I4;
    data.lVal = 2;
    EXPECT_EQ(slot<EventFn>(plugin, 5)(plugin, 100, data), S_OK);
    EXPECT_EQ(slot<UnloadFn>(plugin, 4)(plugin), S_OK);
    EXPECT_TRUE(calls.empty());

    EXPECT_EQ(slot<ReleaseFn>(plugin, 2)(plugin), 0u);
    EXPECT_EQ(api.references, 1) << "the host reference goes with the object";
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

} // namespace
