/*
 * Builds a favourites backup as CSV text: the header line of thirteen column names, then one
 * record for each of the first count catalogue items in catalogue order, every line ending in
 * CRLF. Each record's values come from the item, its seller and addresses built from baseUrl.
 * fXiaoCount and fCredit are written as 0, and fAddress as an empty field.
 */
#include "sandbox/favourites_file.h"

#include "sandbox/addresses.h"
#include "sandbox/text_format.h"

#include <algorithm>
#include <vector>

namespace quenbo::sandbox {

namespace {

// Every field in quotes, a quote in it doubled: the backup's reader takes any field so.
void appendRecord(std::string &out, const std::vector<std::string> &fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out += i == 0 ? "\"" : ",\"";
        for (const char c : fields[i])
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    out += "\r\n";
}

}  // namespace

std::string favouritesBackup(const Catalogue &catalogue, std::string_view baseUrl,
                             std::size_t count)
{
    std::string out = "fid,fTitle,fNick,fClick,fShopClick,fPrice,fYongjin,fPicUrl,fFanxian,"
                      "fXiaoCount,fCredit,fAddress,fVolume\r\n";
    // A count beyond the catalogue is capped, so asking for more items than exist yields every
    // item.
    const std::size_t items = std::min(count, catalogue.items().size());
    for (std::size_t i = 0; i < items; ++i) {
        const Item &item = catalogue.items()[i];
        const Seller &seller = catalogue.sellers()[item.seller];
        // The rate is in hundredths of a percent: 12345 fen at rate 550 gives 12345 * 550 / 10000
        // = 678 fen, truncated. The fFanxian column gets half of that, 339.
        const std::int64_t commission = item.priceFen * item.commissionRate / 10000;
        appendRecord(out, {item.opaqueId, item.title, seller.nick, clickUrl(baseUrl, item.opaqueId),
                           shopUrl(baseUrl, item.seller), yuanText(item.priceFen),
                           yuanText(commission), pictureUrl(baseUrl, item.opaqueId),
                           yuanText(commission / 2), "0", "0", "", std::to_string(item.volume)});
    }
    return out;
}

}  // namespace quenbo::sandbox
