// Kelvadon's plug-in category: how the host finds its plug-ins.
#pragma once

#include <comcat.h>
#include <objbase.h>

namespace pellwick
{

// {833F4274-5632-41DB-8FC5-BF3041CEA3F1}
inline constexpr CATID CATID_KelvadonPlugins = {
    0x833F4274, 0x5632, 0x41DB, {0x8F, 0xC5, 0xBF, 0x30, 0x41, 0xCE, 0xA3, 0xF1}};

inline constexpr char kKelvadonPluginsDescription[] = "Quorbeck Software's Kelvadon Plugins";

// Fills the category record: the category ID, the system default locale and the description
// converted from the ANSI code page (empty when it exceeds 126 characters). Called once when the
// module is initialised.
void initializeCategoryRecord() noexcept;

// The category record as registration reads it.
const CATEGORYINFO& categoryRecord() noexcept;

// Registers the category and `classId` as implementing it, or removes that membership and the
// class's "Implemented Categories" key (the category stays). Initialises COM around the work and
// releases the categories manager before a failure is passed on as Error.
void UpdateCategoryRegistration(REFCLSID classId, bool registerClass);

} // namespace pellwick
