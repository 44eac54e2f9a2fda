#include "plugin/Main.h"

#include "com/AdoptRef.h"
#include "form/MessageBox.h"
#include "host/HostCall.h"
#include "host/HostContract.h"
#include "plugin/Configuration.h"
#include "plugin/EventData.h"
#include "plugin/FlaggedList.h"
#include "posting/MainForm.h"
#include "win/Error.h"
#include "win/UniqueBstr.h"
#include "win/UniqueVariant.h"

#include <string>
#include <utility>

namespace pellwick
{

namespace
{

constexpr wchar_t kName[] = L"Pellwick";
constexpr wchar_t kAuthor[] = L"Quorbeck Software, Inc.";
constexpr LONG kInfoValueA = 4;
constexpr LONG kInfoValueB = 1;
constexpr LONG kInfoValueC = 0;

template <class Out> Out* checkedOut(Out* out)
{
    if (out == nullptr)
    {
        throwUnexpected("Invalid null pointer");
    }
    return out;
}

void storeText(BSTR* out, std::wstring_view text)
{
    *checkedOut(out) = nullptr;
    *out = UniqueBstr::from(text).release();
}

std::wstring description()
{
    std::wstring text = L"<P>Generates content for a Brackmoor forum posting at ";
    text += configuration::kMakerWebDomain;
    text += L".</P><P>Flag one or more profiles and select Collection->Flagged->Pellwick.</P>";
    return text;
}

// The plug-in's own message: an error box centred on the screen, modal to the thread as the
// dialog is, giving the activation back to the host's window. MB_TASKMODAL would disable the
// thread's hidden windows as well.
void showNoFlaggedProfiles()
{
    showModalMessageBox(nullptr, L"There are no flagged profiles.", L"Error", MB_OK | MB_ICONERROR);
}

} // namespace

THelloWorld::THelloWorld(IUnknown* outer) noexcept : ComObject(outer)
{
}

IUnknown* THelloWorld::create(IUnknown* outer)
{
    return (new THelloWorld(outer))->innerUnknown();
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::Load(IKelvadonAPI* host)
{
    return safeCall([&] {
        FHost = host;
        if (!FHost)
        {
            throwUnexpected("No host");
        }
        checkHost(FHost->SetPluginLevel(host::kPluginLevel));
        const UniqueBstr menuPath = UniqueBstr::from(host::kMenuPath);
        const UniqueBstr caption = UniqueBstr::from(host::kMenuCaption);
        const UniqueBstr text = UniqueBstr::from(host::kMenuText);
        UniqueBstr result; // not used
        checkHost(FHost->AddMenuItem(host::kMenuOption1, host::kMenuOption2, menuPath.get(), caption.get(),
                                     host::kPostingCommandId, text.get(), host::kMenuOption3,
                                     host::kMenuOption4, host::kMenuOption5, result.put()));
    });
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::Unload()
{
    // The host reference stays until the object dies: the host may still send events.
    return safeCall([] {});
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::HandleEvent(LONG eventType, VARIANT eventData)
{
    return safeCall([&] {
        if (eventType == host::kMenuEvent)
        {
            RunPostingCommand(eventDataToInteger(eventData));
        }
    });
}

void THelloWorld::RunPostingCommand(LONG itemId)
{
    if (itemId != host::kPostingCommandId)
    {
        return;
    }
    if (!FHost)
    {
        throwUnexpected("The plug-in is not loaded");
    }
    UniqueVariant ids;
    checkHost(FHost->GetFlaggedProfileIds(ids.put()));
    const FlaggedList list(ids.get());
    if (list.empty())
    {
        showNoFlaggedProfiles();
        return;
    }
    {
        // Asked once more; the answer is not used, only a failure matters. The host sees two
        // asks per command, as it always has: a host may count on that order of calls, so the
        // second stays although nothing reads it.
        UniqueVariant again;
        checkHost(FHost->GetFlaggedProfileIds(again.put()));
    }
    TfrmMain form; // destroyed in every case from here on
    form.setHost(FHost);
    form.reserveProfileIds(list.size());
    list.forEachText([&form](ProfileId&& id) { form.AddProfileId(std::move(id)); });
    form.showModal();
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::GetName(BSTR* name)
{
    return safeCall([&] { storeText(name, kName); });
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::GetDescription(BSTR* text)
{
    return safeCall([&] { storeText(text, description()); });
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::GetAuthor(BSTR* author)
{
    return safeCall([&] { storeText(author, kAuthor); });
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::GetWebSite(BSTR* webSite)
{
    return safeCall([&] { storeText(webSite, configuration::kMakerWebSite); });
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::GetInfoValueA(LONG* value)
{
    return safeCall([&] { *checkedOut(value) = kInfoValueA; });
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::GetInfoValueB(LONG* value)
{
    return safeCall([&] { *checkedOut(value) = kInfoValueB; });
}

COM_DECLSPEC_NOTHROW STDMETHODIMP THelloWorld::GetInfoValueC(LONG* value)
{
    return safeCall([&] { *checkedOut(value) = kInfoValueC; });
}

const ComClassInfo& helloWorldClassInfo() noexcept
{
    static const ComClassInfo info{CLSID_HelloWorld, THelloWorld::kClassName, THelloWorld::kDescription,
                                   THelloWorld::kCreationErrorCaption};
    return info;
}

Microsoft::WRL::ComPtr<ComClassFactory> createHelloWorldFactory()
{
    return adoptRef(new ComClassFactory(helloWorldClassInfo(), &THelloWorld::create));
}

} // namespace pellwick
