// An in-process stand-in for Kelvadon's API, for tests, tools and benchmarks.
//
// HostDouble implements IKelvadonAPI and hands out records implementing IKelvadonProfile, both
// through their real vtables. It holds profiles in memory, records every call, counts
// references exactly and can make any operation fail with a chosen HRESULT and error
// information. Single-threaded, like the host it stands in for.
//
//     auto host = HostDouble::create();
//     host->addProfile(L"ID1", {.title = L"Heat", .regions = {true}});
//     host->setFlaggedIds({L"ID1"});
//     host->failOn(HostDouble::Op::GetTitle, E_FAIL, L"Disk full", 2); // the second GetTitle fails
//
// The call log (calls()) holds one string per call, API and records in one sequence, in order:
//
//     GetFlaggedProfileIds
//     SetPluginLevel(300)
//     GetProfile(ID1,1668,0)            profile ID, fields, options
//     GetTitle  GetTitleSuffix  GetReleaseDate  GetAspectRatio  GetMediaTypes
//     GetIsWidescreen  GetIsAnamorphic  GetIsPanAndScan  GetIsFullFrame
//     GetRegion(3)
//     AddMenuItem(0,0,&Collection\&Flagged,Pellwick,1,Contribute...,117,24576,-1)
//     MenuItemByCaption(0,0,Help,About Kelvadon...)
//     unexpected call IKelvadonAPI::Reserved7       a placeholder slot was called
//     unexpected call IKelvadonProfile::Reserved12
//
// Numbers are decimal, texts are written as they are (ANSI code page, a null BSTR as nothing),
// separated by commas without blanks. A call is logged when it arrives, also when it then fails.
// IUnknown methods are not logged. Unexpected calls are logged even when recording is off.
//
// GetProfile releases the record passed in (recordsReplaced counts them) and answers S_OK with
// no record for an unknown ID. Pass a ComPtr's GetAddressOf() as its in/out record: ComPtr's
// operator& releases the record before the call. Note that mingw-w64's ComPtr::Attach adds a
// reference (WRL's does not).
#pragma once

#include "host/PluginInterface.h"
#include "win/UniqueVariant.h"

#include <wrl/client.h>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellwick::test_support
{

// What a record of the double answers.
struct ProfileData
{
    // Every member has an initializer, so designated initializers may leave any out.
    std::wstring title{};
    std::wstring titleSuffix{};
    std::wstring aspectRatio{};
    DATE releaseDate = 0;
    bool widescreen = false;
    bool anamorphic = false;
    bool panAndScan = false;
    bool fullFrame = false;
    std::array<bool, 6> regions{}; // regions 1 to 6
    bool dvd = false;
    bool hdDvd = false;
    bool bluRay = false;
};

// The arguments of IKelvadonAPI::AddMenuItem, for a hook.
struct MenuItemArgs
{
    LONG option1;
    LONG option2;
    std::wstring menuPath;
    std::wstring caption;
    LONG itemId;
    std::wstring text;
    LONG option3;
    LONG option4;
    LONG option5;
};

// The arguments of IKelvadonAPI::MenuItemByCaption, for a hook.
struct MenuCaptionArgs
{
    LONG option1;
    LONG option2;
    std::wstring menuCaption;
    std::wstring itemCaption;
};

class HostDouble final : public IKelvadonAPI
{
  public:
    // Every operation of both interfaces, for failOn and callCount.
    enum class Op
    {
        GetFlaggedProfileIds,
        SetPluginLevel,
        GetProfile,
        AddMenuItem,
        MenuItemByCaption,
        GetTitle,
        GetReleaseDate,
        GetIsWidescreen,
        GetIsAnamorphic,
        GetIsPanAndScan,
        GetIsFullFrame,
        GetAspectRatio,
        GetTitleSuffix,
        GetRegion,
        GetMediaTypes,
    };
    static constexpr std::size_t kOpCount = static_cast<std::size_t>(Op::GetMediaTypes) + 1;
    static const char* opName(Op op) noexcept;

    // A new double with no profiles, an empty flagged list and a reference count of 1.
    static Microsoft::WRL::ComPtr<HostDouble> create();

    HostDouble(const HostDouble&) = delete;
    HostDouble& operator=(const HostDouble&) = delete;

    // Adds or replaces a profile. Records handed out before keep the data they had.
    void addProfile(const std::wstring& id, ProfileData profile);
    void removeProfile(const std::wstring& id);

    // What GetFlaggedProfileIds hands out, as a copy, on every call. Initially an empty
    // one-dimensional array of VARIANT.
    void setFlagged(const VARIANT& value);
    // A one-dimensional array (lower bound 0) of VARIANTs holding BSTRs.
    void setFlaggedIds(const std::vector<std::wstring>& ids);

    // Makes `op` fail with `hr`: on every call when `onCall` is 0, else only on its onCall-th
    // call (counted from 1 since creation or resetCallCounts). The failing call sets error
    // information with `description`, or clears it when the description is empty, sets its
    // out parameters to null or zero and leaves GetProfile's in/out record untouched.
    void failOn(Op op, HRESULT hr, std::wstring description = {}, unsigned onCall = 0);
    // The same, but the failing call leaves the thread's error information as it finds it, as a
    // host that sets none.
    void failOnWithoutErrorInfo(Op op, HRESULT hr, unsigned onCall = 0);
    void clearFailures();

    // The VARIANT_BOOL that records answer for true; VARIANT_TRUE (-1) initially. Any value other
    // than 0 is true, and a host may answer 1.
    void setTrueValue(VARIANT_BOOL value) noexcept;

    // Hooks; without them AddMenuItem answers an empty text and MenuItemByCaption does nothing.
    void onAddMenuItem(std::function<std::wstring(const MenuItemArgs&)> hook);
    void onMenuItemByCaption(std::function<void(const MenuCaptionArgs&)> hook);
    // Runs inside GetProfile, after the call is logged and before it is answered: what a host
    // that pumps messages inside its calls may set off.
    void onGetProfile(std::function<void(std::wstring_view profileId)> hook);

    // The call log (see above). Recording is on initially.
    const std::vector<std::string>& calls() const noexcept;
    void clearCalls() noexcept;
    void setRecording(bool on) noexcept;
    // Number of calls of `op`, counted whether or not recording is on.
    unsigned callCount(Op op) const noexcept;
    void resetCallCounts() noexcept;
    // Number of logged calls to placeholder slots.
    unsigned unexpectedCalls() const noexcept;

    // This object's current reference count.
    ULONG refCount() const noexcept;
    // Profile records handed out and not yet released.
    long liveProfiles() const noexcept;
    // Records that GetProfile received in its in/out parameter and released.
    unsigned recordsReplaced() const noexcept;

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IKelvadonAPI
    STDMETHOD(GetFlaggedProfileIds)(VARIANT* profileIds) override;
    STDMETHOD(SetPluginLevel)(LONG level) override;
    STDMETHOD(GetProfile)(IKelvadonProfile** profile, BSTR profileId, LONG fields, LONG options) override;
    STDMETHOD(AddMenuItem)
    (LONG option1, LONG option2, BSTR menuPath, BSTR caption, LONG itemId, BSTR text, LONG option3,
     LONG option4, LONG option5, BSTR* result) override;
    STDMETHOD(MenuItemByCaption)(LONG option1, LONG option2, BSTR menuCaption, BSTR itemCaption) override;
#define PELLWICK_RESERVED_SLOT(n) STDMETHOD(Reserved##n)() override;
    KELVADON_API_RESERVED_SLOTS(PELLWICK_RESERVED_SLOT)
#undef PELLWICK_RESERVED_SLOT

    // Shared with the records, which may outlive the double.
    struct State;

  private:
    HostDouble();
    ~HostDouble();

    ULONG refCount_ = 1;
    std::shared_ptr<State> state_;
    // Looked up by the BSTR's text without a copy; constant time, as the benchmark needs.
    struct IdHash
    {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view id) const noexcept
        {
            return std::hash<std::wstring_view>{}(id);
        }
    };
    std::unordered_map<std::wstring, std::shared_ptr<const ProfileData>, IdHash, std::equal_to<>> profiles_;
    UniqueVariant flagged_;
    std::function<std::wstring(const MenuItemArgs&)> addMenuItemHook_;
    std::function<void(const MenuCaptionArgs&)> menuItemByCaptionHook_;
    std::function<void(std::wstring_view)> getProfileHook_;
};

} // namespace pellwick::test_support
