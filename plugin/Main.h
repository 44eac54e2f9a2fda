// THelloWorld: the COM object that Kelvadon creates and talks to for the plug-in's whole life.
#pragma once

#include "com/ComClassFactory.h"
#include "com/ComObject.h"
#include "host/PluginInterface.h"

#include <wrl/client.h>

namespace pellwick
{

// {1FFB8E4F-A941-4008-826D-A6932019D9E6}
inline constexpr CLSID CLSID_HelloWorld = {
    0x1FFB8E4F, 0xA941, 0x4008, {0x82, 0x6D, 0xA6, 0x93, 0x20, 0x19, 0xD9, 0xE6}};

class THelloWorld final : public ComObject<THelloWorld, IKelvadonPlugin, IKelvadonPluginInfo>
{
  public:
    static constexpr wchar_t kClassName[] = L"HelloWorld";
    static constexpr wchar_t kDescription[] = L"HelloWorld Plugin";
    // The caption of the box that shows why the class factory could not make an object.
    static constexpr char kCreationErrorCaption[] = "DAX Error";

    // A new object (aggregated by `outer` when given); its inner unknown with one reference.
    static IUnknown* create(IUnknown* outer);

    // IKelvadonPlugin
    STDMETHOD(Load)(IKelvadonAPI* host) override;
    STDMETHOD(Unload)() override;
    STDMETHOD(HandleEvent)(LONG eventType, VARIANT eventData) override;

    // IKelvadonPluginInfo
    STDMETHOD(GetName)(BSTR* name) override;
    STDMETHOD(GetDescription)(BSTR* description) override;
    STDMETHOD(GetAuthor)(BSTR* author) override;
    STDMETHOD(GetWebSite)(BSTR* webSite) override;
    STDMETHOD(GetInfoValueA)(LONG* value) override;
    STDMETHOD(GetInfoValueB)(LONG* value) override;
    STDMETHOD(GetInfoValueC)(LONG* value) override;

  private:
    explicit THelloWorld(IUnknown* outer) noexcept;
    ~THelloWorld() override = default;

    // Collects the flagged profiles and shows the posting dialog with them.
    void RunPostingCommand(LONG itemId);

    Microsoft::WRL::ComPtr<IKelvadonAPI> FHost;
};

// What registration and the class factory know of THelloWorld.
const ComClassInfo& helloWorldClassInfo() noexcept;

// The class factory for THelloWorld: multiple instances, one reference (the caller's).
Microsoft::WRL::ComPtr<ComClassFactory> createHelloWorldFactory();

} // namespace pellwick
