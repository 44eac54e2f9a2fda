#include "testing/HostDouble.h"

#include "com/AdoptRef.h"
#include "win/Text.h"

#include <oleauto.h>

#include <new>
#include <optional>
#include <utility>

namespace pellwick::test_support
{

namespace
{

struct Failure
{
    HRESULT hr = S_OK;
    std::wstring description;
    unsigned onCall = 0;
    bool setsErrorInfo = true;
};

} // namespace

struct HostDouble::State
{
    std::vector<std::string> calls;
    bool recording = true;
    unsigned unexpected = 0;
    std::array<unsigned, kOpCount> counts{};
    std::array<std::optional<Failure>, kOpCount> failures;
    bool anyFailure = false;
    long liveProfiles = 0;
    unsigned recordsReplaced = 0;
    VARIANT_BOOL trueValue = VARIANT_TRUE;

    VARIANT_BOOL flag(bool value) const noexcept
    {
        return value ? trueValue : VARIANT_FALSE;
    }

    // Counts the call and answers the injected failure, or S_OK.
    HRESULT enter(Op op)
    {
        const auto index = static_cast<std::size_t>(op);
        const unsigned count = ++counts[index];
        if (!anyFailure || !failures[index])
        {
            return S_OK;
        }
        const Failure& failure = *failures[index];
        if (failure.onCall != 0 && failure.onCall != count)
        {
            return S_OK;
        }
        if (failure.setsErrorInfo)
        {
            setErrorInfo(failure.description);
        }
        return failure.hr;
    }

    // Logging never fails a call: without memory for the log the entry is dropped.
    void record(const char* call) noexcept
    {
        if (recording)
        {
            try
            {
                calls.emplace_back(call);
            }
            catch (...)
            {
            }
        }
    }

    // `build` makes the entry, only when recording is on.
    template <class Build> void record(Build&& build) noexcept
    {
        if (recording)
        {
            try
            {
                calls.push_back(build());
            }
            catch (...)
            {
            }
        }
    }

    HRESULT unexpectedCall(const char* interfaceName, int slot) noexcept
    {
        ++unexpected;
        try
        {
            calls.push_back(std::string("unexpected call ") + interfaceName + "::Reserved" +
                            std::to_string(slot));
        }
        catch (...)
        {
        }
        return E_NOTIMPL;
    }

    static void setErrorInfo(const std::wstring& description)
    {
        Microsoft::WRL::ComPtr<IErrorInfo> info;
        if (!description.empty())
        {
            Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
            if (SUCCEEDED(CreateErrorInfo(&create)))
            {
                create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
                create->SetSource(const_cast<LPOLESTR>(L"Kelvadon"));
                create->SetGUID(__uuidof(IKelvadonAPI));
                create.As(&info);
            }
        }
        SetErrorInfo(0, info.Get());
    }
};

namespace
{

std::wstring_view view(BSTR value) noexcept
{
    return value == nullptr ? std::wstring_view() : std::wstring_view(value, SysStringLen(value));
}

HRESULT putBstr(const std::wstring& value, BSTR* out)
{
    *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// One profile record, as GetProfile hands it out.
class ProfileRecord final : public IKelvadonProfile
{
  public:
    using Op = HostDouble::Op;

    ProfileRecord(std::shared_ptr<HostDouble::State> state, std::shared_ptr<const ProfileData> data)
        : state_(std::move(state)), data_(std::move(data))
    {
        ++state_->liveProfiles;
    }
    ProfileRecord(const ProfileRecord&) = delete;
    ProfileRecord& operator=(const ProfileRecord&) = delete;

    STDMETHOD(QueryInterface)(REFIID iid, void** object) override
    {
        if (object == nullptr)
        {
            return E_POINTER;
        }
        *object = nullptr;
        if (iid != IID_IUnknown)
        {
            return E_NOINTERFACE;
        }
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override
    {
        return ++refCount_;
    }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG count = --refCount_;
        if (count == 0)
        {
            delete this;
        }
        return count;
    }

    STDMETHOD(GetTitle)(BSTR* title) override
    {
        return answerText(Op::GetTitle, "GetTitle", data_->title, title);
    }
    STDMETHOD(GetReleaseDate)(DATE* releaseDate) override
    {
        state_->record("GetReleaseDate");
        if (releaseDate == nullptr)
        {
            return E_POINTER;
        }
        *releaseDate = 0;
        const HRESULT hr = state_->enter(Op::GetReleaseDate);
        if (SUCCEEDED(hr))
        {
            *releaseDate = data_->releaseDate;
        }
        return hr;
    }
    STDMETHOD(GetIsWidescreen)(VARIANT_BOOL* value) override
    {
        return answerFlag(Op::GetIsWidescreen, "GetIsWidescreen", data_->widescreen, value);
    }
    STDMETHOD(GetIsAnamorphic)(VARIANT_BOOL* value) override
    {
        return answerFlag(Op::GetIsAnamorphic, "GetIsAnamorphic", data_->anamorphic, value);
    }
    STDMETHOD(GetIsPanAndScan)(VARIANT_BOOL* value) override
    {
        return answerFlag(Op::GetIsPanAndScan, "GetIsPanAndScan", data_->panAndScan, value);
    }
    STDMETHOD(GetIsFullFrame)(VARIANT_BOOL* value) override
    {
        return answerFlag(Op::GetIsFullFrame, "GetIsFullFrame", data_->fullFrame, value);
    }
    STDMETHOD(GetAspectRatio)(BSTR* aspectRatio) override
    {
        return answerText(Op::GetAspectRatio, "GetAspectRatio", data_->aspectRatio, aspectRatio);
    }
    STDMETHOD(GetTitleSuffix)(BSTR* titleSuffix) override
    {
        return answerText(Op::GetTitleSuffix, "GetTitleSuffix", data_->titleSuffix, titleSuffix);
    }
    STDMETHOD(GetRegion)(LONG region, VARIANT_BOOL* value) override
    {
        state_->record([&] { return "GetRegion(" + std::to_string(region) + ")"; });
        if (value == nullptr)
        {
            return E_POINTER;
        }
        *value = VARIANT_FALSE;
        const HRESULT hr = state_->enter(Op::GetRegion);
        if (FAILED(hr))
        {
            return hr;
        }
        if (region < 1 || region > static_cast<LONG>(data_->regions.size()))
        {
            return E_INVALIDARG;
        }
        *value = state_->flag(data_->regions[static_cast<std::size_t>(region - 1)]);
        return hr;
    }
    STDMETHOD(GetMediaTypes)(VARIANT_BOOL* dvd, VARIANT_BOOL* hdDvd, VARIANT_BOOL* bluRay) override
    {
        state_->record("GetMediaTypes");
        if (dvd == nullptr || hdDvd == nullptr || bluRay == nullptr)
        {
            return E_POINTER;
        }
        *dvd = *hdDvd = *bluRay = VARIANT_FALSE;
        const HRESULT hr = state_->enter(Op::GetMediaTypes);
        if (SUCCEEDED(hr))
        {
            *dvd = state_->flag(data_->dvd);
            *hdDvd = state_->flag(data_->hdDvd);
            *bluRay = state_->flag(data_->bluRay);
        }
        return hr;
    }

#define PELLWICK_RESERVED_SLOT(n)                                                                            \
    STDMETHOD(Reserved##n)() override                                                                        \
    {                                                                                                        \
        return state_->unexpectedCall("IKelvadonProfile", n);                                                \
    }
    KELVADON_PROFILE_RESERVED_SLOTS(PELLWICK_RESERVED_SLOT)
#undef PELLWICK_RESERVED_SLOT

  private:
    ~ProfileRecord()
    {
        --state_->liveProfiles;
    }

    HRESULT answerText(Op op, const char* name, const std::wstring& value, BSTR* out)
    {
        state_->record(name);
        if (out == nullptr)
        {
            return E_POINTER;
        }
        *out = nullptr;
        const HRESULT hr = state_->enter(op);
        return FAILED(hr) ? hr : putBstr(value, out);
    }

    HRESULT answerFlag(Op op, const char* name, bool value, VARIANT_BOOL* out)
    {
        state_->record(name);
        if (out == nullptr)
        {
            return E_POINTER;
        }
        *out = VARIANT_FALSE;
        const HRESULT hr = state_->enter(op);
        if (SUCCEEDED(hr))
        {
            *out = state_->flag(value);
        }
        return hr;
    }

    ULONG refCount_ = 1;
    std::shared_ptr<HostDouble::State> state_;
    std::shared_ptr<const ProfileData> data_;
};

} // namespace

const char* HostDouble::opName(Op op) noexcept
{
    static constexpr std::array<const char*, kOpCount> names = {
        "GetFlaggedProfileIds", "SetPluginLevel",  "GetProfile",     "AddMenuItem",
        "MenuItemByCaption",    "GetTitle",        "GetReleaseDate", "GetIsWidescreen",
        "GetIsAnamorphic",      "GetIsPanAndScan", "GetIsFullFrame", "GetAspectRatio",
        "GetTitleSuffix",       "GetRegion",       "GetMediaTypes",
    };
    const auto index = static_cast<std::size_t>(op);
    return index < names.size() ? names[index] : "?";
}

Microsoft::WRL::ComPtr<HostDouble> HostDouble::create()
{
    return adoptRef(new HostDouble());
}

HostDouble::HostDouble() : state_(std::make_shared<State>())
{
    setFlaggedIds({});
}

HostDouble::~HostDouble() = default;

void HostDouble::addProfile(const std::wstring& id, ProfileData profile)
{
    profiles_[id] = std::make_shared<const ProfileData>(std::move(profile));
}

void HostDouble::removeProfile(const std::wstring& id)
{
    profiles_.erase(id);
}

void HostDouble::setFlagged(const VARIANT& value)
{
    UniqueVariant copy;
    const HRESULT hr = VariantCopy(copy.put(), const_cast<VARIANT*>(&value));
    if (FAILED(hr))
    {
        throw std::bad_alloc();
    }
    *flagged_.put() = copy.release();
}

void HostDouble::setFlaggedIds(const std::vector<std::wstring>& ids)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(ids.size()));
    if (array == nullptr)
    {
        throw std::bad_alloc();
    }
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i)
    {
        UniqueVariant element;
        element.get().vt = VT_BSTR;
        element.get().bstrVal = SysAllocStringLen(ids[static_cast<std::size_t>(i)].data(),
                                                  static_cast<UINT>(ids[static_cast<std::size_t>(i)].size()));
        const HRESULT hr = SafeArrayPutElement(array, &i, &element.get()); // copies the element
        if (FAILED(hr))
        {
            SafeArrayDestroy(array);
            throw std::bad_alloc();
        }
    }
    VARIANT& flagged = *flagged_.put();
    flagged.vt = VT_ARRAY | VT_VARIANT;
    flagged.parray = array;
}

void HostDouble::failOn(Op op, HRESULT hr, std::wstring description, unsigned onCall)
{
    state_->failures[static_cast<std::size_t>(op)] = Failure{hr, std::move(description), onCall};
    state_->anyFailure = true;
}

void HostDouble::failOnWithoutErrorInfo(Op op, HRESULT hr, unsigned onCall)
{
    state_->failures[static_cast<std::size_t>(op)] = Failure{hr, {}, onCall, false};
    state_->anyFailure = true;
}

void HostDouble::clearFailures()
{
    state_->failures = {};
    state_->anyFailure = false;
}

void HostDouble::setTrueValue(VARIANT_BOOL value) noexcept
{
    state_->trueValue = value;
}

void HostDouble::onAddMenuItem(std::function<std::wstring(const MenuItemArgs&)> hook)
{
    addMenuItemHook_ = std::move(hook);
}

void HostDouble::onMenuItemByCaption(std::function<void(const MenuCaptionArgs&)> hook)
{
    menuItemByCaptionHook_ = std::move(hook);
}

void HostDouble::onGetProfile(std::function<void(std::wstring_view)> hook)
{
    getProfileHook_ = std::move(hook);
}

const std::vector<std::string>& HostDouble::calls() const noexcept
{
    return state_->calls;
}

void HostDouble::clearCalls() noexcept
{
    state_->calls.clear();
}

void HostDouble::setRecording(bool on) noexcept
{
    state_->recording = on;
}

unsigned HostDouble::callCount(Op op) const noexcept
{
    return state_->counts[static_cast<std::size_t>(op)];
}

void HostDouble::resetCallCounts() noexcept
{
    state_->counts = {};
}

unsigned HostDouble::unexpectedCalls() const noexcept
{
    return state_->unexpected;
}

ULONG HostDouble::refCount() const noexcept
{
    return refCount_;
}

long HostDouble::liveProfiles() const noexcept
{
    return state_->liveProfiles;
}

unsigned HostDouble::recordsReplaced() const noexcept
{
    return state_->recordsReplaced;
}

COM_DECLSPEC_NOTHROW STDMETHODIMP HostDouble::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
    {
        return E_POINTER;
    }
    *object = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(IKelvadonAPI))
    {
        return E_NOINTERFACE;
    }
    *object = static_cast<IKelvadonAPI*>(this);
    AddRef();
    return S_OK;
}

COM_DECLSPEC_NOTHROW STDMETHODIMP_(ULONG) HostDouble::AddRef()
{
    return ++refCount_;
}

COM_DECLSPEC_NOTHROW STDMETHODIMP_(ULONG) HostDouble::Release()
{
    const ULONG count = --refCount_;
    if (count == 0)
    {
        delete this;
    }
    return count;
}

COM_DECLSPEC_NOTHROW STDMETHODIMP HostDouble::GetFlaggedProfileIds(VARIANT* profileIds)
{
    state_->record("GetFlaggedProfileIds");
    if (profileIds == nullptr)
    {
        return E_POINTER;
    }
    VariantInit(profileIds);
    const HRESULT hr = state_->enter(Op::GetFlaggedProfileIds);
    return FAILED(hr) ? hr : VariantCopy(profileIds, &flagged_.get());
}

COM_DECLSPEC_NOTHROW STDMETHODIMP HostDouble::SetPluginLevel(LONG level)
{
    state_->record([&] { return "SetPluginLevel(" + std::to_string(level) + ")"; });
    return state_->enter(Op::SetPluginLevel);
}

COM_DECLSPEC_NOTHROW STDMETHODIMP HostDouble::GetProfile(IKelvadonProfile** profile, BSTR profileId,
                                                         LONG fields, LONG options)
{
    try
    {
        state_->record([&] {
            return "GetProfile(" + toAnsi(profileId) + "," + std::to_string(fields) + "," +
                   std::to_string(options) + ")";
        });
        if (profile == nullptr)
        {
            return E_POINTER;
        }
        if (getProfileHook_)
        {
            getProfileHook_(view(profileId));
        }
        const HRESULT hr = state_->enter(Op::GetProfile);
        if (FAILED(hr))
        {
            return hr;
        }
        IKelvadonProfile* replaced = *profile;
        *profile = nullptr;
        if (replaced != nullptr)
        {
            ++state_->recordsReplaced;
            replaced->Release();
        }
        const auto found = profiles_.find(view(profileId));
        if (found != profiles_.end())
        {
            *profile = new ProfileRecord(state_, found->second);
        }
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}

COM_DECLSPEC_NOTHROW STDMETHODIMP HostDouble::AddMenuItem(LONG option1, LONG option2, BSTR menuPath,
                                                          BSTR caption, LONG itemId, BSTR text, LONG option3,
                                                          LONG option4, LONG option5, BSTR* result)
{
    try
    {
        state_->record([&] {
            return "AddMenuItem(" + std::to_string(option1) + "," + std::to_string(option2) + "," +
                   toAnsi(menuPath) + "," + toAnsi(caption) + "," + std::to_string(itemId) + "," +
                   toAnsi(text) + "," + std::to_string(option3) + "," + std::to_string(option4) + "," +
                   std::to_string(option5) + ")";
        });
        if (result == nullptr)
        {
            return E_POINTER;
        }
        *result = nullptr;
        const HRESULT hr = state_->enter(Op::AddMenuItem);
        if (FAILED(hr))
        {
            return hr;
        }
        std::wstring answer;
        if (addMenuItemHook_)
        {
            const auto wide = [](BSTR value) { return std::wstring(view(value)); };
            answer = addMenuItemHook_(MenuItemArgs{option1, option2, wide(menuPath), wide(caption), itemId,
                                                   wide(text), option3, option4, option5});
        }
        return putBstr(answer, result);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}

COM_DECLSPEC_NOTHROW STDMETHODIMP HostDouble::MenuItemByCaption(LONG option1, LONG option2, BSTR menuCaption,
                                                                BSTR itemCaption)
{
    try
    {
        state_->record([&] {
            return "MenuItemByCaption(" + std::to_string(option1) + "," + std::to_string(option2) + "," +
                   toAnsi(menuCaption) + "," + toAnsi(itemCaption) + ")";
        });
        const HRESULT hr = state_->enter(Op::MenuItemByCaption);
        if (FAILED(hr))
        {
            return hr;
        }
        if (menuItemByCaptionHook_)
        {
            const auto wide = [](BSTR value) { return std::wstring(view(value)); };
            menuItemByCaptionHook_(MenuCaptionArgs{option1, option2, wide(menuCaption), wide(itemCaption)});
        }
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}

#define PELLWICK_RESERVED_SLOT(n)                                                                            \
    COM_DECLSPEC_NOTHROW STDMETHODIMP HostDouble::Reserved##n()                                              \
    {                                                                                                        \
        return state_->unexpectedCall("IKelvadonAPI", n);                                                    \
    }
KELVADON_API_RESERVED_SLOTS(PELLWICK_RESERVED_SLOT)
#undef PELLWICK_RESERVED_SLOT

} // namespace pellwick::test_support
