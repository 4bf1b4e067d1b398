#pragma once

#include "core/setting_cipher.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenbo {

class TZipFile;

// The item search the program uses: the long-standing item method, or today's material search
// (taobao.tbk.dg.material.optional.upgrade) for affiliate keys issued now.
enum class ItemMethod { Classic, MaterialSearch };

// A protected value that decodes but cannot be used; the message says in Chinese which
// setting and why.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the main window was at its last close: its client area's place and size on the desktop,
// and whether it was maximised (the place and size are then those it returns to).
struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    bool operator==(const WindowPlace &) const = default;
};

// The program's settings: the protected values of the resource archive, decoded with the
// settings key, and the data-cache flag kept in the settings file (section "config", key
// "deltmp"). GUI thread only.
class ProgramSettings {
public:
    // The maker's web server, used when the archive names no SiteUrl.
    static constexpr std::string_view kDefaultSiteUrl = "http://www.quenbo.example";
    // The ItemMethod value that selects the material search.
    static constexpr std::string_view kMaterialSearchMethod =
        "taobao.tbk.dg.material.optional.upgrade";

    // The share of its stored price, in percent, by which a favourite's price must fall to be
    // announced (section "config", key "pricedrop"), and the range the setting may take.
    static constexpr int kDefaultDropPercent = 10;
    static constexpr int kMinDropPercent = 1;
    static constexpr int kMaxDropPercent = 90;

    // settingsFile is the file that keeps the data-cache flag.
    explicit ProgramSettings(std::string settingsFile);

    const std::string &file() const { return m_file; }

    // The plain text of one protected value; raises the decoder's ECipherException or
    // EBase64Error when it is malformed.
    std::string decode(std::string_view text) const;
    // Reads the protected values from the archive's "config.ini". A required value that is
    // absent or malformed raises as decode() does; an optional one that is absent or empty
    // leaves its built-in default. An ItemMethod other than kMaterialSearchMethod, or with it
    // an AdzoneId that is not decimal digits, raises SettingsError naming the value.
    void load(const TZipFile &zip);

    // Writes the settings file with the flag on when there is no such file yet; raises
    // IniError when it cannot be written.
    void createFile();
    // Reads the flag and the drop threshold from the settings file; a missing file leaves them
    // as they are, a threshold missing or out of range the default.
    void readCacheFlag();
    // Stores the flag in the settings file when the file exists; raises IniError when it
    // cannot be written.
    void saveCacheFlag();
    // Stores the drop threshold in the settings file when the file exists; raises IniError
    // when it cannot be written.
    void saveDropPercent();
    // The window's place kept in the settings file (section "window"); nothing when the file
    // or a value is missing or a value is not a whole number, or the size is not positive.
    std::optional<WindowPlace> readWindowPlace() const;
    // Keeps place in the settings file when the file exists; raises IniError when it cannot
    // be written.
    void saveWindowPlace(const WindowPlace &place);
    // Whether items are asked for with today's affiliate search, which takes an order and
    // filters and tells favourites' prices; the old item method does neither.
    bool todaysItemMethod() const { return Method == ItemMethod::MaterialSearch; }

    std::string AppKey;
    std::string AppSecret;
    std::string NickName;
    std::string IndexUrl;
    std::string FanXianUrl;
    std::string GatewayAddress;  // base address of the gateway; empty for the production one
    std::string SiteUrl;         // base address of the maker's web server
    bool DataCache = false;      // keep the picture cache at exit
    ItemMethod Method = ItemMethod::Classic;
    std::string AdzoneId;  // the ad zone of the affiliate's PID, for the material search
    int DropPercent = kDefaultDropPercent;

private:
    std::string m_file;
    TSettingCipher m_cipher;
};

}  // namespace quenbo
