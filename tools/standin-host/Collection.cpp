#include "tools/standin-host/Collection.h"

#include "win/Error.h"
#include "win/Text.h"

#include <nlohmann/json.hpp>

#include <windows.h>
#include <oleauto.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

namespace pellwick::standin
{

namespace
{

using nlohmann::json;

// JSON texts are UTF-8; the host API speaks UTF-16.
std::wstring fromUtf8(const std::string& text)
{
    if (text.empty())
    {
        return {};
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
    {
        throw Error("Text is not valid UTF-8");
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), length);
    return wide;
}

std::wstring textOf(const json& value)
{
    return fromUtf8(value.get<std::string>());
}

// A number of exactly `text.size()` decimal digits, or -1.
int digitsOf(std::string_view text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && text.find_first_of("+-") == text.npos
               ? number
               : -1;
}

DATE releaseDateOf(const json& value)
{
    if (value.is_number())
    {
        return value.get<double>();
    }
    const std::string text = value.get<std::string>();
    const std::string_view date(text);
    const int year = date.size() == 10 && date[4] == '-' && date[7] == '-' ? digitsOf(date.substr(0, 4)) : -1;
    const int month = year < 0 ? -1 : digitsOf(date.substr(5, 2));
    const int day = month < 0 ? -1 : digitsOf(date.substr(8, 2));
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    DATE result = 0;
    SYSTEMTIME check{};
    // The round trip refuses days the month lacks, which the conversion would carry over.
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > 31 ||
        !SystemTimeToVariantTime(&time, &result) || !VariantTimeToSystemTime(result, &check) ||
        check.wYear != time.wYear || check.wMonth != time.wMonth || check.wDay != time.wDay)
    {
        throw Error("releaseDate \"" + text + "\" is not a date written YYYY-MM-DD");
    }
    return result;
}

test_support::ProfileData profileOf(const json& profile)
{
    test_support::ProfileData data;
    data.title = textOf(profile.at("title"));
    if (profile.contains("titleSuffix"))
    {
        data.titleSuffix = textOf(profile["titleSuffix"]);
    }
    if (profile.contains("releaseDate"))
    {
        data.releaseDate = releaseDateOf(profile["releaseDate"]);
    }
    if (profile.contains("aspectRatio"))
    {
        data.aspectRatio = textOf(profile["aspectRatio"]);
    }
    for (const std::string& flag : profile.value("format", std::vector<std::string>()))
    {
        if (flag == "anamorphic")
        {
            data.anamorphic = true;
        }
        else if (flag == "widescreen")
        {
            data.widescreen = true;
        }
        else if (flag == "panAndScan")
        {
            data.panAndScan = true;
        }
        else if (flag == "fullFrame")
        {
            data.fullFrame = true;
        }
        else
        {
            throw Error("Unknown format \"" + flag + "\" (anamorphic, widescreen, panAndScan, fullFrame)");
        }
    }
    for (const int region : profile.value("regions", std::vector<int>()))
    {
        if (region < 1 || region > static_cast<int>(data.regions.size()))
        {
            throw Error("Region " + std::to_string(region) + " is not 1 to 6");
        }
        data.regions[static_cast<std::size_t>(region - 1)] = true;
    }
    for (const std::string& medium : profile.value("media", std::vector<std::string>()))
    {
        if (medium == "DVD")
        {
            data.dvd = true;
        }
        else if (medium == "HD DVD")
        {
            data.hdDvd = true;
        }
        else if (medium == "Blu-ray")
        {
            data.bluRay = true;
        }
        else
        {
            throw Error("Unknown medium \"" + medium + "\" (DVD, HD DVD, Blu-ray)");
        }
    }
    return data;
}

Collection collectionOf(const json& document)
{
    Collection collection;
    std::set<std::wstring> ids;
    std::size_t index = 0;
    for (const json& profile : document.at("profiles"))
    {
        ++index;
        std::string where = "profile " + std::to_string(index);
        try
        {
            Disc disc;
            disc.id = textOf(profile.at("id"));
            where += " (" + profile["id"].get<std::string>() + ")";
            if (!ids.insert(disc.id).second)
            {
                throw Error("The ID is used twice");
            }
            disc.data = profileOf(profile);
            collection.discs.push_back(std::move(disc));
        }
        catch (const Error& e)
        {
            throw Error(where + ": " + e.message());
        }
        catch (const json::exception& e)
        {
            throw Error(where + ": " + e.what());
        }
    }
    for (const json& id : document.at("flagged"))
    {
        collection.flagged.push_back(textOf(id));
    }
    return collection;
}

} // namespace

void Collection::serve(test_support::HostDouble& host) const
{
    for (const Disc& disc : discs)
    {
        host.addProfile(disc.id, disc.data);
    }
    host.setFlaggedIds(flagged);
}

Collection loadCollection(const std::wstring& path)
{
    const std::string name = toAnsi(path);
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
    {
        throw Error(name + ": cannot open the collection file");
    }
    try
    {
        return collectionOf(json::parse(file));
    }
    catch (const Error& e)
    {
        throw Error(name + ": " + e.message());
    }
    catch (const json::exception& e)
    {
        throw Error(name + ": " + e.what());
    }
}

} // namespace pellwick::standin
