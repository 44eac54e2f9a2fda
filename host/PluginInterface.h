// Interfaces shared with Kelvadon, the host application.
//
// The host calls the plug-in through IKelvadonPlugin and IKelvadonPluginInfo and the plug-in
// calls back through IKelvadonAPI and IKelvadonProfile. The host binds to vtable positions, not
// to names: every slot the plug-in never calls is held by a ReservedN placeholder, N being the
// slot's position counting the three IUnknown methods as 0 to 2. Never reorder, insert or
// remove a line here. The numbers and texts passed through them are in host/HostContract.h,
// included here for every user of the interfaces.
#pragma once

#include "host/HostContract.h"

#include <oaidl.h>
#include <objbase.h>

// One slot a line, aligned by hand, which clang-format would undo.
// clang-format off

// Gives an interface its IID for __uuidof on compilers without __declspec(uuid) (mingw-w64).
#ifdef __CRT_UUID_DECL
#define KELVADON_UUID(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                              \
    __CRT_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#else
#define KELVADON_UUID(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#endif

struct IKelvadonProfile;

// The host's API, handed to IKelvadonPlugin::Load.
MIDL_INTERFACE("F4D739B8-0A66-4D3E-9230-680370B399B2")
IKelvadonAPI : public IUnknown
{
    /*   3 */ STDMETHOD(Reserved3)() = 0;
    /*   4 */ STDMETHOD(Reserved4)() = 0;
    /*   5 */ STDMETHOD(GetFlaggedProfileIds)(VARIANT* profileIds) = 0;
    /*   6 */ STDMETHOD(Reserved6)() = 0;
    /*   7 */ STDMETHOD(Reserved7)() = 0;
    /*   8 */ STDMETHOD(Reserved8)() = 0;
    /*   9 */ STDMETHOD(Reserved9)() = 0;
    /*  10 */ STDMETHOD(SetPluginLevel)(LONG level) = 0;
    /*  11 */ STDMETHOD(Reserved11)() = 0;
    /*  12 */ STDMETHOD(Reserved12)() = 0;
    /*  13 */ STDMETHOD(Reserved13)() = 0;
    /*  14 */ STDMETHOD(Reserved14)() = 0;
    /*  15 */ STDMETHOD(Reserved15)() = 0;
    /*  16 */ STDMETHOD(Reserved16)() = 0;
    /*  17 */ STDMETHOD(Reserved17)() = 0;
    /*  18 */ STDMETHOD(Reserved18)() = 0;
    /*  19 */ STDMETHOD(Reserved19)() = 0;
    /*  20 */ STDMETHOD(GetProfile)(IKelvadonProfile** profile, BSTR profileId, LONG fields,
                                     LONG options) = 0;
    /*  21 */ STDMETHOD(Reserved21)() = 0;
    /*  22 */ STDMETHOD(Reserved22)() = 0;
    /*  23 */ STDMETHOD(Reserved23)() = 0;
    /*  24 */ STDMETHOD(Reserved24)() = 0;
    /*  25 */ STDMETHOD(Reserved25)() = 0;
    /*  26 */ STDMETHOD(Reserved26)() = 0;
    /*  27 */ STDMETHOD(Reserved27)() = 0;
    /*  28 */ STDMETHOD(Reserved28)() = 0;
    /*  29 */ STDMETHOD(Reserved29)() = 0;
    /*  30 */ STDMETHOD(Reserved30)() = 0;
    /*  31 */ STDMETHOD(Reserved31)() = 0;
    /*  32 */ STDMETHOD(Reserved32)() = 0;
    /*  33 */ STDMETHOD(Reserved33)() = 0;
    /*  34 */ STDMETHOD(Reserved34)() = 0;
    /*  35 */ STDMETHOD(Reserved35)() = 0;
    /*  36 */ STDMETHOD(Reserved36)() = 0;
    /*  37 */ STDMETHOD(Reserved37)() = 0;
    /*  38 */ STDMETHOD(Reserved38)() = 0;
    /*  39 */ STDMETHOD(Reserved39)() = 0;
    /*  40 */ STDMETHOD(Reserved40)() = 0;
    /*  41 */ STDMETHOD(Reserved41)() = 0;
    /*  42 */ STDMETHOD(Reserved42)() = 0;
    /*  43 */ STDMETHOD(Reserved43)() = 0;
    /*  44 */ STDMETHOD(Reserved44)() = 0;
    /*  45 */ STDMETHOD(Reserved45)() = 0;
    /*  46 */ STDMETHOD(Reserved46)() = 0;
    /*  47 */ STDMETHOD(Reserved47)() = 0;
    /*  48 */ STDMETHOD(Reserved48)() = 0;
    /*  49 */ STDMETHOD(Reserved49)() = 0;
    /*  50 */ STDMETHOD(Reserved50)() = 0;
    /*  51 */ STDMETHOD(Reserved51)() = 0;
    /*  52 */ STDMETHOD(Reserved52)() = 0;
    /*  53 */ STDMETHOD(Reserved53)() = 0;
    /*  54 */ STDMETHOD(Reserved54)() = 0;
    /*  55 */ STDMETHOD(Reserved55)() = 0;
    /*  56 */ STDMETHOD(Reserved56)() = 0;
    /*  57 */ STDMETHOD(Reserved57)() = 0;
    /*  58 */ STDMETHOD(Reserved58)() = 0;
    /*  59 */ STDMETHOD(Reserved59)() = 0;
    /*  60 */ STDMETHOD(AddMenuItem)(LONG option1, LONG option2, BSTR menuPath, BSTR caption, LONG itemId,
                                        BSTR text, LONG option3, LONG option4, LONG option5,
                                        BSTR* result) = 0;
    /*  61 */ STDMETHOD(MenuItemByCaption)(LONG option1, LONG option2, BSTR menuCaption,
                                              BSTR itemCaption) = 0;
};
KELVADON_UUID(IKelvadonAPI, 0xF4D739B8, 0x0A66, 0x4D3E, 0x92, 0x30, 0x68, 0x03, 0x70, 0xB3, 0x99, 0xB2)

// One profile (disc) record. Only ever obtained from IKelvadonAPI::GetProfile, so the host
// never asks for it by IID and none is declared.
struct IKelvadonProfile : public IUnknown
{
    /*   3 */ STDMETHOD(Reserved3)() = 0;
    /*   4 */ STDMETHOD(Reserved4)() = 0;
    /*   5 */ STDMETHOD(Reserved5)() = 0;
    /*   6 */ STDMETHOD(GetTitle)(BSTR* title) = 0;
    /*   7 */ STDMETHOD(Reserved7)() = 0;
    /*   8 */ STDMETHOD(Reserved8)() = 0;
    /*   9 */ STDMETHOD(Reserved9)() = 0;
    /*  10 */ STDMETHOD(Reserved10)() = 0;
    /*  11 */ STDMETHOD(Reserved11)() = 0;
    /*  12 */ STDMETHOD(Reserved12)() = 0;
    /*  13 */ STDMETHOD(Reserved13)() = 0;
    /*  14 */ STDMETHOD(Reserved14)() = 0;
    /*  15 */ STDMETHOD(GetReleaseDate)(DATE* releaseDate) = 0;
    /*  16 */ STDMETHOD(Reserved16)() = 0;
    /*  17 */ STDMETHOD(Reserved17)() = 0;
    /*  18 */ STDMETHOD(Reserved18)() = 0;
    /*  19 */ STDMETHOD(Reserved19)() = 0;
    /*  20 */ STDMETHOD(Reserved20)() = 0;
    /*  21 */ STDMETHOD(Reserved21)() = 0;
    /*  22 */ STDMETHOD(Reserved22)() = 0;
    /*  23 */ STDMETHOD(Reserved23)() = 0;
    /*  24 */ STDMETHOD(Reserved24)() = 0;
    /*  25 */ STDMETHOD(Reserved25)() = 0;
    /*  26 */ STDMETHOD(Reserved26)() = 0;
    /*  27 */ STDMETHOD(Reserved27)() = 0;
    /*  28 */ STDMETHOD(Reserved28)() = 0;
    /*  29 */ STDMETHOD(Reserved29)() = 0;
    /*  30 */ STDMETHOD(GetIsWidescreen)(VARIANT_BOOL* value) = 0;
    /*  31 */ STDMETHOD(Reserved31)() = 0;
    /*  32 */ STDMETHOD(GetIsAnamorphic)(VARIANT_BOOL* value) = 0;
    /*  33 */ STDMETHOD(Reserved33)() = 0;
    /*  34 */ STDMETHOD(GetIsPanAndScan)(VARIANT_BOOL* value) = 0;
    /*  35 */ STDMETHOD(Reserved35)() = 0;
    /*  36 */ STDMETHOD(GetIsFullFrame)(VARIANT_BOOL* value) = 0;
    /*  37 */ STDMETHOD(Reserved37)() = 0;
    /*  38 */ STDMETHOD(GetAspectRatio)(BSTR* aspectRatio) = 0;
    /*  39 */ STDMETHOD(Reserved39)() = 0;
    /*  40 */ STDMETHOD(Reserved40)() = 0;
    /*  41 */ STDMETHOD(Reserved41)() = 0;
    /*  42 */ STDMETHOD(Reserved42)() = 0;
    /*  43 */ STDMETHOD(Reserved43)() = 0;
    /*  44 */ STDMETHOD(Reserved44)() = 0;
    /*  45 */ STDMETHOD(Reserved45)() = 0;
    /*  46 */ STDMETHOD(Reserved46)() = 0;
    /*  47 */ STDMETHOD(Reserved47)() = 0;
    /*  48 */ STDMETHOD(Reserved48)() = 0;
    /*  49 */ STDMETHOD(Reserved49)() = 0;
    /*  50 */ STDMETHOD(Reserved50)() = 0;
    /*  51 */ STDMETHOD(Reserved51)() = 0;
    /*  52 */ STDMETHOD(Reserved52)() = 0;
    /*  53 */ STDMETHOD(Reserved53)() = 0;
    /*  54 */ STDMETHOD(Reserved54)() = 0;
    /*  55 */ STDMETHOD(Reserved55)() = 0;
    /*  56 */ STDMETHOD(GetTitleSuffix)(BSTR* titleSuffix) = 0;
    /*  57 */ STDMETHOD(Reserved57)() = 0;
    /*  58 */ STDMETHOD(Reserved58)() = 0;
    /*  59 */ STDMETHOD(Reserved59)() = 0;
    /*  60 */ STDMETHOD(Reserved60)() = 0;
    /*  61 */ STDMETHOD(Reserved61)() = 0;
    /*  62 */ STDMETHOD(Reserved62)() = 0;
    /*  63 */ STDMETHOD(Reserved63)() = 0;
    /*  64 */ STDMETHOD(Reserved64)() = 0;
    /*  65 */ STDMETHOD(Reserved65)() = 0;
    /*  66 */ STDMETHOD(Reserved66)() = 0;
    /*  67 */ STDMETHOD(Reserved67)() = 0;
    /*  68 */ STDMETHOD(Reserved68)() = 0;
    /*  69 */ STDMETHOD(Reserved69)() = 0;
    /*  70 */ STDMETHOD(Reserved70)() = 0;
    /*  71 */ STDMETHOD(Reserved71)() = 0;
    /*  72 */ STDMETHOD(Reserved72)() = 0;
    /*  73 */ STDMETHOD(Reserved73)() = 0;
    /*  74 */ STDMETHOD(Reserved74)() = 0;
    /*  75 */ STDMETHOD(Reserved75)() = 0;
    /*  76 */ STDMETHOD(Reserved76)() = 0;
    /*  77 */ STDMETHOD(Reserved77)() = 0;
    /*  78 */ STDMETHOD(GetRegion)(LONG region, VARIANT_BOOL* value) = 0;
    /*  79 */ STDMETHOD(Reserved79)() = 0;
    /*  80 */ STDMETHOD(Reserved80)() = 0;
    /*  81 */ STDMETHOD(Reserved81)() = 0;
    /*  82 */ STDMETHOD(Reserved82)() = 0;
    /*  83 */ STDMETHOD(Reserved83)() = 0;
    /*  84 */ STDMETHOD(Reserved84)() = 0;
    /*  85 */ STDMETHOD(Reserved85)() = 0;
    /*  86 */ STDMETHOD(Reserved86)() = 0;
    /*  87 */ STDMETHOD(Reserved87)() = 0;
    /*  88 */ STDMETHOD(Reserved88)() = 0;
    /*  89 */ STDMETHOD(Reserved89)() = 0;
    /*  90 */ STDMETHOD(Reserved90)() = 0;
    /*  91 */ STDMETHOD(Reserved91)() = 0;
    /*  92 */ STDMETHOD(Reserved92)() = 0;
    /*  93 */ STDMETHOD(Reserved93)() = 0;
    /*  94 */ STDMETHOD(Reserved94)() = 0;
    /*  95 */ STDMETHOD(Reserved95)() = 0;
    /*  96 */ STDMETHOD(Reserved96)() = 0;
    /*  97 */ STDMETHOD(Reserved97)() = 0;
    /*  98 */ STDMETHOD(Reserved98)() = 0;
    /*  99 */ STDMETHOD(Reserved99)() = 0;
    /* 100 */ STDMETHOD(Reserved100)() = 0;
    /* 101 */ STDMETHOD(Reserved101)() = 0;
    /* 102 */ STDMETHOD(Reserved102)() = 0;
    /* 103 */ STDMETHOD(Reserved103)() = 0;
    /* 104 */ STDMETHOD(Reserved104)() = 0;
    /* 105 */ STDMETHOD(Reserved105)() = 0;
    /* 106 */ STDMETHOD(GetMediaTypes)(VARIANT_BOOL* dvd, VARIANT_BOOL* hdDvd, VARIANT_BOOL* bluRay) = 0;
};

// The placeholder slots, as X-macro lists, for implementations of the host side (test doubles,
// the stand-in host): X(N) for every ReservedN above.
#define KELVADON_API_RESERVED_SLOTS(X) \
    X(3) X(4) X(6) X(7) X(8) X(9) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(21) \
    X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35) X(36) \
    X(37) X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) \
    X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59)
#define KELVADON_PROFILE_RESERVED_SLOTS(X) \
    X(3) X(4) X(5) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(16) X(17) X(18) X(19) X(20) \
    X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(31) X(33) X(35) X(37) X(39) X(40) \
    X(41) X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) X(52) X(53) X(54) X(55) \
    X(57) X(58) X(59) X(60) X(61) X(62) X(63) X(64) X(65) X(66) X(67) X(68) X(69) X(70) X(71) \
    X(72) X(73) X(74) X(75) X(76) X(77) X(79) X(80) X(81) X(82) X(83) X(84) X(85) X(86) X(87) \
    X(88) X(89) X(90) X(91) X(92) X(93) X(94) X(95) X(96) X(97) X(98) X(99) X(100) X(101) \
    X(102) X(103) X(104) X(105)

// Implemented by the plug-in object; the host relies on this method order.
MIDL_INTERFACE("821F3161-31F3-4778-A9CE-A026EDE00B3D")
IKelvadonPlugin : public IUnknown
{
    STDMETHOD(Load)(IKelvadonAPI* host) = 0;
    STDMETHOD(Unload)() = 0;
    STDMETHOD(HandleEvent)(LONG eventType, VARIANT eventData) = 0;
};
KELVADON_UUID(IKelvadonPlugin, 0x821F3161, 0x31F3, 0x4778, 0xA9, 0xCE, 0xA0, 0x26, 0xED, 0xE0, 0x0B, 0x3D)

// Implemented by the plug-in object; the host reads it to describe the plug-in.
MIDL_INTERFACE("38D6312C-4B22-4620-A04F-2CC80C873118")
IKelvadonPluginInfo : public IUnknown
{
    STDMETHOD(GetName)(BSTR* name) = 0;
    STDMETHOD(GetDescription)(BSTR* description) = 0;
    STDMETHOD(GetAuthor)(BSTR* author) = 0;
    STDMETHOD(GetWebSite)(BSTR* webSite) = 0;
    STDMETHOD(GetInfoValueA)(LONG* value) = 0;
    STDMETHOD(GetInfoValueB)(LONG* value) = 0;
    STDMETHOD(GetInfoValueC)(LONG* value) = 0;
};
KELVADON_UUID(IKelvadonPluginInfo, 0x38D6312C, 0x4B22, 0x4620, 0xA0, 0x4F, 0x2C, 0xC8, 0x0C, 0x87, 0x31, 0x18)

// clang-format on
