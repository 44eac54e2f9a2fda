// A COM object base: a class names its interfaces once and gets IUnknown (aggregatable),
// ISupportErrorInfo, server object counting and the edge that turns failures into HRESULTs.
#pragma once

#include "com/ComErrorEdge.h"
#include "com/ComServer.h"
#include "win/ScopedFloatingPointDefaults.h"

#include <oaidl.h>
#include <objbase.h>
#include <wrl/client.h>

#include <string>

namespace pellwick
{

// `Derived` implements the methods of `Interfaces` and names its class with
// `static constexpr wchar_t kClassName[]`, which gives the ProgID used as error source.
// Objects start with one reference, held by their creator (see ComClassFactory).
template <class Derived, class... Interfaces> class ComObject : public Interfaces..., public ISupportErrorInfo
{
  public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // IUnknown of every interface: the controlling unknown's, which is the object's own inner
    // unknown unless it is aggregated.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        return outer_->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return outer_->AddRef();
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        return outer_->Release();
    }

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override
    {
        const ScopedFloatingPointDefaults floatingPoint;
        if (iid == IID_IUnknown || iid == __uuidof(ISupportErrorInfo) ||
            ((iid == __uuidof(Interfaces)) || ...))
        {
            return S_OK;
        }
        return S_FALSE;
    }

    // The object's own, non-delegating IUnknown: its identity, or the inner unknown that an
    // aggregating outer object holds.
    IUnknown* innerUnknown() noexcept
    {
        return &inner_;
    }

  protected:
    explicit ComObject(IUnknown* outer = nullptr) noexcept : inner_(*this), outer_(outer ? outer : &inner_)
    {
        ComServer::objectCreated();
    }
    virtual ~ComObject()
    {
        ComServer::objectDestroyed();
    }

    // The one edge of every COM method: runs `body` on a thread without error information and in
    // the plug-in's own floating-point environment, S_OK when it returns, the failure as an
    // HRESULT with error information when it throws. A host
    // may release its last reference from inside a call it receives (in a message it pumps, or
    // in a host call of ours): the object stays alive until the method has returned.
    template <class Body> HRESULT safeCall(Body&& body) noexcept
    {
        const ScopedFloatingPointDefaults floatingPoint;
        const Microsoft::WRL::ComPtr<IUnknown> self(outer_);
        clearErrorInfo();
        try
        {
            body();
            return S_OK;
        }
        catch (...)
        {
            return comFailureResult(errorSource());
        }
    }

  private:
    class InnerUnknown final : public IUnknown
    {
      public:
        explicit InnerUnknown(ComObject& owner) noexcept : owner_(owner)
        {
        }
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override
        {
            const ScopedFloatingPointDefaults floatingPoint;
            if (object == nullptr)
            {
                return E_POINTER;
            }
            *object = owner_.find(iid);
            if (*object == nullptr)
            {
                return E_NOINTERFACE;
            }
            static_cast<IUnknown*>(*object)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override
        {
            const ScopedFloatingPointDefaults floatingPoint;
            return static_cast<ULONG>(InterlockedIncrement(&references_));
        }
        STDMETHODIMP_(ULONG) Release() override
        {
            // The last one runs the object's destructor.
            const ScopedFloatingPointDefaults floatingPoint;
            const LONG left = InterlockedDecrement(&references_);
            if (left == 0)
            {
                delete &owner_;
            }
            return static_cast<ULONG>(left);
        }

      private:
        ComObject& owner_;
        LONG references_ = 1;
    };

    void* find(REFIID iid) noexcept
    {
        if (iid == IID_IUnknown)
        {
            return static_cast<IUnknown*>(&inner_);
        }
        if (iid == __uuidof(ISupportErrorInfo))
        {
            return static_cast<ISupportErrorInfo*>(this);
        }
        void* found = nullptr;
        ((found == nullptr && iid == __uuidof(Interfaces) ? (found = static_cast<Interfaces*>(this))
                                                          : nullptr),
         ...);
        return found;
    }

    std::wstring errorSource() const noexcept
    {
        try
        {
            return progIdFor(Derived::kClassName);
        }
        catch (...)
        {
            return std::wstring();
        }
    }

    InnerUnknown inner_;
    IUnknown* outer_;
};

} // namespace pellwick
