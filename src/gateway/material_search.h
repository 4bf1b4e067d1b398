#pragma once

#include "gateway/item_query.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Today's affiliate item search, taobao.tbk.dg.material.optional.upgrade: its request and the
// walk of its answer into the same page of records as the long-standing item method.

namespace quenbo {

class TCommon;
class XmlElement;

// The answer's root element, which tells it from the item method's answer.
inline constexpr std::string_view kMaterialAnswerRoot = "tbk_dg_material_optional_upgrade_response";

// The order the material search asks for, as the sort box lists them: the platform's own, by
// price either way, by seller credit or by sales. The search has no seller credit, so that order
// asks for the platform's own.
enum class MaterialSort : std::uint8_t {
    Platform,
    PriceAscending,
    PriceDescending,
    CreditDescending,
    SalesDescending
};

// The filters the material search takes on its request; the default asks for every item of the
// item method's price range.
struct ItemFilters {
    std::optional<std::int32_t> minPrice;  // whole yuan, on the final price
    std::optional<std::int32_t> maxPrice;
    bool tmallOnly = false;
    bool withCoupon = false;
    bool freeShipping = false;

    bool operator==(const ItemFilters &) const = default;
};

// What the material search asks for: the search as the item method would ask for it (a keyword
// search sends the keyword as "q", a category search the category cid as "cat"; its nick is not
// sent), the ad zone, the order and the filters.
struct MaterialQueryInput {
    ItemQueryInput search;
    std::string adzoneId;
    MaterialSort sort = MaterialSort::Platform;
    ItemFilters filters;
};

// The request's parameter elements in the gateway's order, the keyword as raw bytes and the
// bare "&sign=" placeholder still in place: the form the signature is computed over. Without
// filters the request keeps to those of the item method where this method has them: price 1 to
// 500000 yuan and a commission rate of 10 % to 95 %; a price filter replaces its end of that
// range, and each other filter adds its element.
std::vector<std::string> MaterialQueryElements(const MaterialQueryInput &input);

// The signed gateway address of the material search: signed over the keyword's raw bytes, sent
// with every byte of it percent-encoded.
std::string MaterialQueryAddress(const TCommon &common, const MaterialQueryInput &input);

// An address the platform wrote without its scheme ("//host/path") with "https:" in front;
// any other text as it is.
std::string WithWebScheme(std::string address);

// What one item of the answer may hold of each promotion list; further entries are not read.
inline constexpr std::size_t kMaxPromotionsPerList = 8;

// The page of every "map_data" of the root's "result_list" as one batch (no batch when the list
// is left out), up to the item cap of the item answer. Each record takes item_id as its id, the
// title without markup, the shop's title where the seller's nick stands, zk_final_price as its
// price, final_promotion_price as its final price, pict_url, click_url and coupon_share_url with
// a scheme, volume and provcity; its commission is the price times income_rate percent, its
// cash-back as for the item method; it has no credit and no shop address. Its promotions are
// the "final_promotion_path_map_data" of "final_promotion_path_list", its further ones the
// "more_promotion_map_data" of "more_promotion_list", the first kMaxPromotionsPerList of each.
// A promotion's start and end read 13 digits as milliseconds and 10 as seconds since the epoch,
// "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd" as China time (UTC+8), a date alone as an end lasting
// to the day's last second; anything else, and a time before the epoch, as 0. Numbers that do
// not read as numbers count as 0; a field missing leaves its default; texts are cut to
// kMaxFieldBytes. The total is read as ReadTotalResults reads it.
ItemPage ReadMaterialAnswer(const XmlElement &root);

// The page of either item search's answer, told by its root element.
ItemPage ReadAnyItemAnswer(const XmlElement &root);

}  // namespace quenbo
