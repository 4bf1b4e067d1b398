/*
 * Reads the program's settings from two places. load decodes keys from config.ini inside the
 * resource package's zip, and the other methods read and write the local ini file named at
 * construction. createFile writes the defaults when that file is missing. The save methods do
 * nothing while the file is missing, so createFile must have run for a change to be kept. Reads
 * fall back to a default, or to nothing, when a key is absent or not a whole number.
 */
#include "core/program_settings.h"

#include "assets/uzipfile.h"
#include "core/cipher_key.h"
#include "core/number_format.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace quenbo {

namespace fs = std::filesystem;

namespace {

constexpr const char *kSettingsSection = "config";
constexpr const char *kCacheFlagKey = "deltmp";
constexpr const char *kDropPercentKey = "pricedrop";
constexpr const char *kWindowSection = "window";
constexpr std::string_view kDefaultSettings = "[config]\r\ndeltmp=true\r\n";

// The error_code overload makes an error during the check count as a missing file instead of
// throwing.
bool fileExists(const std::string &file)
{
    std::error_code ignored;
    return fs::exists(file, ignored);
}

}  // namespace

ProgramSettings::ProgramSettings(std::string settingsFile)
    : m_file(std::move(settingsFile))
    , m_cipher(settingsCipherKey())
{
}

std::string ProgramSettings::decode(std::string_view text) const
{
    return m_cipher.DecryptText(text);
}

void ProgramSettings::load(const TZipFile &zip)
{
    // An entry that cannot be read stays empty, so the first required key fails to decode.
    std::vector<std::uint8_t> entry;
    zip.ReadEntry("config.ini", entry);
    const IniText ini(std::string_view(reinterpret_cast<const char *>(entry.data()), entry.size()));
    const auto required = [&](const char *key) {
        // A missing required key is decoded from an empty string rather than rejected.
        return decode(ini.value(kSettingsSection, key).value_or(std::string()));
    };
    AppKey = required("App_Key");
    AppSecret = required("App_Secret");
    NickName = required("NickName");
    IndexUrl = required("IndexUrl");
    FanXianUrl = required("FanXianUrl");

    // Optional: absent or empty means the built-in address; present means decoded.
    const auto optional = [&](const char *key) {
        const std::string text = ini.value(kSettingsSection, key).value_or(std::string());
        // Only non-empty text is decoded, so an absent key stays empty and can take a built-in
        // default, as SiteUrl does.
        return text.empty() ? std::string() : decode(text);
    };
    GatewayAddress = optional("Gateway");
    SiteUrl = optional("SiteUrl");
    if (SiteUrl.empty())
        SiteUrl = kDefaultSiteUrl;

    const std::string method = optional("ItemMethod");
    AdzoneId = optional("AdzoneId");
    // Method is set to Classic before the checks, so a SettingsError leaves Classic in place.
    Method = ItemMethod::Classic;
    if (method.empty())
        return;
    if (method != kMaterialSearchMethod)
        throw SettingsError("资源包的 config.ini 里的设置 ItemMethod 不受支持：\"" + method +
                            "\"，只能是 " + std::string(kMaterialSearchMethod));
    // AdzoneId must be one or more ASCII digits: "123" passes, while "" and "12a" throw.
    const bool digits =
        !AdzoneId.empty() && AdzoneId.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw SettingsError("资源包的 config.ini 里的设置 AdzoneId 应是推广位的数字编号：\"" +
                            AdzoneId + "\"");
    Method = ItemMethod::MaterialSearch;
}

void ProgramSettings::createFile()
{
    // An existing file is never overwritten.
    if (!fileExists(m_file))
        writeIniText(m_file, kDefaultSettings);
}

void ProgramSettings::readCacheFlag()
{
    // Without the file, both fields keep the values they had.
    if (!fileExists(m_file))
        return;
    const std::optional<std::string> value = readIniValue(m_file, kSettingsSection, kCacheFlagKey);
    // DataCache is on only when the key holds a whole number other than 0, such as "1" or "$A"; a
    // missing key or any other text turns it off.
    DataCache = value && parseWholeNumber(*value).value_or(0) != 0;
    const std::optional<std::int32_t> percent = parseWholeNumber(
        readIniValue(m_file, kSettingsSection, kDropPercentKey).value_or(std::string()));
    // A value that is missing, not a whole number, or outside kMinDropPercent to kMaxDropPercent
    // falls back to kDefaultDropPercent.
    DropPercent = percent && *percent >= kMinDropPercent && *percent <= kMaxDropPercent
                      ? *percent
                      : kDefaultDropPercent;
}

void ProgramSettings::saveDropPercent()
{
    if (!fileExists(m_file))
        return;
    writeIniValue(m_file, kSettingsSection, kDropPercentKey, std::to_string(DropPercent));
}

void ProgramSettings::saveCacheFlag()
{
    if (!fileExists(m_file))
        return;
    writeIniValue(m_file, kSettingsSection, kCacheFlagKey, DataCache ? "1" : "0");
}

std::optional<WindowPlace> ProgramSettings::readWindowPlace() const
{
    std::string text;
    // A file that readWholeFile cannot read within kMaxIniFileSize gives nothing, so no separate
    // existence check is made.
    if (!readWholeFile(m_file, kMaxIniFileSize, text))
        return std::nullopt;
    const IniText ini(text);
    WindowPlace place;
    const std::pair<const char *, int *> numbers[] = {{"left", &place.left},
                                                      {"top", &place.top},
                                                      {"width", &place.width},
                                                      {"height", &place.height}};
    for (const auto &[key, number] : numbers) {
        const std::optional<std::int32_t> read =
            parseWholeNumber(ini.value(kWindowSection, key).value_or(std::string()));
        // If any of the four keys is missing or not a whole number, the whole place is discarded;
        // left and top may be negative.
        if (!read)
            return std::nullopt;
        *number = *read;
    }
    if (place.width <= 0 || place.height <= 0)
        return std::nullopt;
    // maximized is optional: an absent or unreadable value counts as 0.
    place.maximized =
        parseWholeNumber(ini.value(kWindowSection, "maximized").value_or("0")).value_or(0) != 0;
    return place;
}

void ProgramSettings::saveWindowPlace(const WindowPlace &place)
{
    if (!fileExists(m_file))
        return;
    const std::pair<const char *, int> numbers[] = {{"left", place.left},
                                                    {"top", place.top},
                                                    {"width", place.width},
                                                    {"height", place.height},
                                                    {"maximized", place.maximized ? 1 : 0}};
    for (const auto &[key, number] : numbers)
        writeIniValue(m_file, kWindowSection, key, std::to_string(number));
}

}  // namespace quenbo
