// The class factory of one COM class: multiple instances, every request a new object.
#pragma once

#include <objbase.h>

namespace pellwick
{

// What registration and the factory know of a class.
struct ComClassInfo
{
    CLSID clsid;
    const wchar_t* className;   // "HelloWorld": with the module's name it forms the ProgID
    const wchar_t* description; // default value of the class and ProgID keys
    // Caption of the box that shows why an object could not be made: the product's, so the
    // layer that names the class gives it.
    const char* creationErrorCaption;
};

// Makes a new object aggregated by `outer` (or standing alone when null) and returns its inner
// unknown with the one reference that the caller now owns. Throws on failure.
using ComCreateFunction = IUnknown* (*)(IUnknown* outer);

class ComClassFactory final : public IClassFactory
{
  public:
    // Starts with one reference, the module's.
    ComClassFactory(const ComClassInfo& info, ComCreateFunction create) noexcept;
    ComClassFactory(const ComClassFactory&) = delete;
    ComClassFactory& operator=(const ComClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Null result first; E_POINTER without a result pointer; an outer object only for IUnknown
    // (else CLASS_E_NOAGGREGATION); a creation failure is shown in a box captioned
    // info.creationErrorCaption and gives E_UNEXPECTED.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

    const ComClassInfo& info() const noexcept;
    // References held now, the module's own included.
    LONG referenceCount() const noexcept;

  private:
    ~ComClassFactory() = default;

    ComClassInfo info_;
    ComCreateFunction create_;
    LONG references_ = 1;
};

} // namespace pellwick
