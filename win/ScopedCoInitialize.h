// COM for the calling thread (a single-threaded apartment), for as long as the object lives.
#pragma once

#include "win/Error.h"

#include <objbase.h>

namespace pellwick
{

class ScopedCoInitialize
{
  public:
    // What a failure to initialise COM does: a caller that can still do its work without its
    // own initialisation (COM already set up another way on this thread) tolerates it.
    enum class OnFailure
    {
        tolerate,
        raise,
    };

    // Throws the failure as an Error unless told to tolerate it; a tolerated failure leaves
    // nothing to undo.
    explicit ScopedCoInitialize(OnFailure onFailure)
        : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
        if (onFailure == OnFailure::raise)
        {
            throwIfFailed(result_);
        }
    }
    ScopedCoInitialize(const ScopedCoInitialize&) = delete;
    ScopedCoInitialize& operator=(const ScopedCoInitialize&) = delete;
    ~ScopedCoInitialize()
    {
        if (SUCCEEDED(result_))
        {
            CoUninitialize();
        }
    }

    // What CoInitializeEx answered: S_FALSE when COM was already initialised on this thread.
    HRESULT result() const noexcept
    {
        return result_;
    }

  private:
    HRESULT result_;
};

} // namespace pellwick
