#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plain records that carry categories, items and picture jobs between the parts of
// the program. Texts are UTF-8; a new record has every field empty, zero or false.

namespace quenbo {

// One item category as the category query reports it.
struct TShopClass {
    std::string Cid;
    std::string ParentCid;  // "0" for a top-level category
    std::string Name;
    bool Loaded = false;   // its subcategories have been requested
    std::string IsParent;  // "true" (exactly) when it has subcategories
};

// The kind of shop that sells an item, as today's item search says it (its "user_type").
enum class ShopKind : std::uint8_t { Unknown, Taobao, Tmall };

// One promotion on an item's price, as today's item search lists it on the way to the final
// price (or among the further ones, which carry no fee).
struct TPromotion {
    std::string Title;  // "商品券" for a coupon; others such as "跨店满减", "单品直降"
    std::string Desc;   // such as "满129减30"
    std::string Fee;    // yuan, exactly as the platform wrote it; empty when missing
    std::int64_t Start = 0;  // seconds since the epoch; 0 when missing or unreadable
    std::int64_t End = 0;
    std::string Id;
};

// One affiliate item. Its picture is never held here: the picture cache keeps the file, the
// item list's model the thumbnail.
struct TTaoBaoData {
    std::string NumIid;
    std::string Title;
    std::string Nick;
    std::string ClickUrl;
    std::string ShopClickUrl;
    std::string Price;  // exactly as the platform wrote it
    double Commission = 0;
    std::string PicUrl;
    double CashBack = 0;
    std::int32_t SalesCount = 0;
    std::int32_t CreditScore = 0;
    std::string Location;
    std::int32_t Volume = 0;
    ShopKind Shop = ShopKind::Unknown;  // only today's item search says it
    // Today's item search only: the estimated price after every discount (as written; empty
    // when not given), the promotions that lead to it, the further ones, and the address that
    // takes the coupon and opens the item.
    std::string FinalPrice;
    std::vector<TPromotion> Promotions;
    std::vector<TPromotion> MorePromotions;
    std::string CouponUrl;
    // Whether the item has a picture to wait for: its answer named a picture address (PicUrl,
    // even an empty one), or it is a stored favourite.
    bool HasPicture = false;
};

// The suffixes of an item's picture address that ask the picture host for the list's picture.
inline constexpr std::string_view kLargePictureSuffix = "_b.jpg";
inline constexpr std::string_view kSquarePictureSuffix = "_310x310.jpg";

// One picture download job.
struct TDownPic {
    std::string NumIid;
    std::string PicUrl;
    // What the list's picture adds to PicUrl: the host's large picture for the item method,
    // its 310x310 picture for the material search.
    std::string PicSuffix = std::string(kLargePictureSuffix);
};

// The platform's seller credit levels, 1 to 20 (hearts, diamonds, crowns, golden crowns).
inline constexpr int kCreditLevels = 20;

// The cash-back amount shown for a commission: half of it, rounded to a multiple of 0.01.
// The quotient by 0.01 is formed in 80-bit extended precision and rounded to the nearest
// whole number, ties to even, so decimal half-way amounts fall by their binary value
// (0.25 gives 0.12, 3.00 gives 1.5).
double CashBack(double commission);

// The six-digit code of a cash-back amount as the list shows it ("1.5" gives "000150", "12"
// gives "001200", "" gives "000000"); empty for an amount the code cannot carry.
std::string CashBackCode(std::string_view amount);
// The cash-back address of an item: fanXianUrl, the item's id and the code of its cash-back
// amount.
std::string CashBackAddress(std::string_view fanXianUrl, std::string_view id, double cashBack);

}  // namespace quenbo
