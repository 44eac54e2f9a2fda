// The COM object base through THelloWorld, and the class factory, linked in statically.
#include "plugin/Main.h"

#include "com/AdoptRef.h"
#include "com/ComClassFactory.h"
#include "com/ComServer.h"
#include "tests/support/RefCount.h"
#include "tests/support/TakeErrorInfo.h"
#include "win/Error.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <new>
#include <string>

namespace
{

using Microsoft::WRL::ComPtr;
using pellwick::ComServer;
using pellwick::THelloWorld;
using pellwick::tests::ErrorInfo;
using pellwick::tests::kSentinel;
using pellwick::tests::refCount;
using pellwick::tests::takeErrorInfo;

ComPtr<IUnknown> newHelloWorld()
{
    return pellwick::adoptRef(THelloWorld::create(nullptr));
}

TEST(ComObject, AnswersItsInterfacesWithOneIdentity)
{
    const ComPtr<IUnknown> object = newHelloWorld();
    ASSERT_EQ(refCount(object.Get()), 1u);
    struct Row
    {
        const char* name;
        IID iid;
        HRESULT expected;
    } rows[] = {
        {"IUnknown", IID_IUnknown, S_OK},
        {"IKelvadonPlugin", __uuidof(IKelvadonPlugin), S_OK},
        {"IKelvadonPluginInfo", __uuidof(IKelvadonPluginInfo), S_OK},
        {"ISupportErrorInfo", IID_ISupportErrorInfo, S_OK},
        {"IDispatch", IID_IDispatch, E_NOINTERFACE},
        {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
        {"IKelvadonAPI", __uuidof(IKelvadonAPI), E_NOINTERFACE},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        void* result = kSentinel;
        ASSERT_EQ(object->QueryInterface(row.iid, &result), row.expected);
        if (row.expected != S_OK)
        {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        auto* unknown = static_cast<IUnknown*>(result);
        EXPECT_EQ(refCount(object.Get()), 2u);
        ComPtr<IUnknown> identity;
        ASSERT_EQ(unknown->QueryInterface(IID_PPV_ARGS(&identity)), S_OK);
        EXPECT_EQ(identity.Get(), object.Get());
        identity.Reset();
        EXPECT_EQ(unknown->Release(), 1u);
    }
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComObject, SupportsErrorInfoForItsOwnInterfacesOnly)
{
    const ComPtr<IUnknown> object = newHelloWorld();
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(object.As(&support), S_OK);
    struct Row
    {
        const char* name;
        IID iid;
        HRESULT expected;
    } rows[] = {
        {"IUnknown", IID_IUnknown, S_OK},
        {"ISupportErrorInfo", IID_ISupportErrorInfo, S_OK},
        {"IKelvadonPlugin", __uuidof(IKelvadonPlugin), S_OK},
        {"IKelvadonPluginInfo", __uuidof(IKelvadonPluginInfo), S_OK},
        {"IDispatch", IID_IDispatch, S_FALSE},
        {"IKelvadonAPI", __uuidof(IKelvadonAPI), S_FALSE},
        {"IClassFactory", IID_IClassFactory, S_FALSE},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(row.iid), row.expected) << row.name;
    }
}

TEST(ComObject, CountsObjectsForTheServer)
{
    const LONG before = ComServer::objectCount();
    ComPtr<IUnknown> first = newHelloWorld();
    ComPtr<IUnknown> second = newHelloWorld();
    EXPECT_EQ(ComServer::objectCount(), before + 2);
    first.Reset();
    EXPECT_EQ(ComServer::objectCount(), before + 1);
    second.Reset();
    EXPECT_EQ(ComServer::objectCount(), before);
}

// A controlling unknown that counts its own references and hands out the inner object's
// interfaces, as an aggregating object does.
class Outer final : public IUnknown
{
  public:
    ComPtr<IUnknown> inner;
    ULONG references = 1;
    unsigned queries = 0;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        ++queries;
        if (iid == IID_IUnknown)
        {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return ++references;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        return --references;
    }
};

TEST(ComObject, DelegatesToTheOuterObjectWhenAggregated)
{
    ComPtr<pellwick::ComClassFactory> factory = pellwick::createHelloWorldFactory();
    Outer outer;

    void* result = kSentinel;
    EXPECT_EQ(factory->CreateInstance(&outer, __uuidof(IKelvadonPlugin), &result), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(result, nullptr);

    ASSERT_EQ(
        factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(outer.inner.GetAddressOf())),
        S_OK);
    EXPECT_EQ(refCount(outer.inner.Get()), 1u);

    IKelvadonPlugin* plugin = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_PPV_ARGS(&plugin)), S_OK);
    EXPECT_EQ(outer.references, 2u); // the interface's reference is the outer object's
    EXPECT_EQ(refCount(outer.inner.Get()), 1u);

    IUnknown* identity = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_PPV_ARGS(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.queries, 1u);
    identity->Release();
    plugin->Release();
    EXPECT_EQ(outer.references, 1u);
    outer.inner.Reset();
}

TEST(ComClassFactory, CreatesANewObjectForEveryRequest)
{
    ComPtr<pellwick::ComClassFactory> factory = pellwick::createHelloWorldFactory();
    EXPECT_EQ(factory->referenceCount(), 1);

    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);

    void* result = kSentinel;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);

    const LONG before = ComServer::objectCount();
    ComPtr<IKelvadonPluginInfo> first;
    ComPtr<IKelvadonPluginInfo> second;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&first)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&second)), S_OK);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(refCount(first.Get()), 1u);
    EXPECT_EQ(ComServer::objectCount(), before + 2);

    const LONG locks = ComServer::lockCount();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(ComServer::lockCount(), locks + 1);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(ComServer::lockCount(), locks);
}

// Closes the first "DAX Error" box the modal loop shows and keeps its text.
std::string daxErrorText;
bool daxErrorSeen = false;
void CALLBACK closeDaxError(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = FindWindowA("#32770", "DAX Error");
    if (box == nullptr)
    {
        return;
    }
    KillTimer(nullptr, timer);
    char text[256] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    daxErrorText = text;
    daxErrorSeen = true;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

IUnknown* failingCreate(IUnknown*)
{
    throw pellwick::Error("Cannot make the object");
}

IUnknown* exhaustedCreate(IUnknown*)
{
    throw std::bad_alloc();
}

TEST(ComClassFactory, ShowsACreationFailureAndAnswersUnexpected)
{
    struct Row
    {
        const char* name;
        pellwick::ComCreateFunction create;
        const char* text;
    } rows[] = {
        {"own failure", &failingCreate, "Cannot make the object"},
        {"no memory", &exhaustedCreate, "Out of memory"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ComPtr<pellwick::ComClassFactory> factory =
            pellwick::adoptRef(new pellwick::ComClassFactory(pellwick::helloWorldClassInfo(), row.create));
        daxErrorSeen = false;
        SetTimer(nullptr, 0, 50, &closeDaxError);
        void* result = kSentinel;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &result), E_UNEXPECTED);
        EXPECT_EQ(result, nullptr);
        EXPECT_TRUE(daxErrorSeen);
        EXPECT_EQ(daxErrorText, row.text);
    }
}

TEST(ComObject, TurnsAFailureIntoUnexpectedWithErrorInformation)
{
    const ComPtr<IUnknown> object = newHelloWorld();
    ComPtr<IKelvadonPluginInfo> info;
    ComPtr<IKelvadonPlugin> plugin;
    ASSERT_EQ(object.As(&info), S_OK);
    ASSERT_EQ(object.As(&plugin), S_OK);
    const std::wstring progId = pellwick::progIdFor(L"HelloWorld");
    EXPECT_EQ(progId, L"com_tests.HelloWorld"); // this program's file name

    SetErrorInfo(0, nullptr);
    EXPECT_EQ(info->GetName(nullptr), E_UNEXPECTED);
    ErrorInfo error = takeErrorInfo();
    EXPECT_EQ(error.description, L"Invalid null pointer");
    EXPECT_EQ(error.source, progId);
    EXPECT_EQ(error.guid, IID_IUnknown);
    EXPECT_EQ(takeErrorInfo().description, L"(none)"); // handed over once

    EXPECT_EQ(info->GetInfoValueA(nullptr), E_UNEXPECTED);

    // A command before Load has no host to ask.
    VARIANT data;
    data.vt = VT_I4;
    data.lVal = 1;
    EXPECT_EQ(plugin->HandleEvent(100, data), E_UNEXPECTED);
    EXPECT_EQ(takeErrorInfo().source, progId);

    EXPECT_EQ(plugin->Load(nullptr), E_UNEXPECTED);
    EXPECT_EQ(plugin->HandleEvent(100, data), E_UNEXPECTED);

    // Events the command does not take never reach it.
    EXPECT_EQ(plugin->HandleEvent(101, data), S_OK);
    data.lVal = 2;
    EXPECT_EQ(plugin->HandleEvent(100, data), S_OK);
    data.vt = VT_NULL;
    EXPECT_EQ(plugin->HandleEvent(100, data), E_UNEXPECTED);
    EXPECT_EQ(takeErrorInfo().description, L"Invalid variant type conversion");
    EXPECT_EQ(plugin->Unload(), S_OK);
}

} // namespace
