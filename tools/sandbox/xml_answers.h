#pragma once

#include "sandbox/catalogue.h"
#include "sandbox/item_search.h"
#include "sandbox/promotions.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenbo::sandbox {

enum class CategoryField { Cid, ParentCid, Name, IsParent };
enum class ItemField {
    NumIid,
    Title,
    Nick,
    PicUrl,
    Price,
    ClickUrl,
    Commission,
    CommissionRate,
    CommissionNum,
    CommissionVolume,
    ShopClickUrl,
    SellerCreditScore,
    ItemLocation,
    Volume,
};

// The field of a platform field name ("parent_cid", "seller_credit_score"), or nothing.
std::optional<CategoryField> parseCategoryField(std::string_view name);
std::optional<ItemField> parseItemField(std::string_view name);
std::span<const ItemField> allItemFields();

// A refusal in the platform's terms; subCode and subMsg are left out when empty.
struct GatewayError {
    int code = 0;
    std::string msg;
    std::string subCode;
    std::string subMsg;
};

// The platform's XML answers, each a whole UTF-8 document with its declaration, text escaped. The
// document element is the method's name without "taobao.", dots as "_", plus "_response"; lists
// carry list="true"; an empty list is left out.
std::string categoriesAnswer(std::span<const Category *const> categories,
                             std::span<const CategoryField> fields);
std::string itemsAnswer(const Catalogue &catalogue, const ItemPage &page,
                        std::span<const ItemField> fields, std::string_view baseUrl,
                        std::string_view foldedKeyword);
std::string errorAnswer(const GatewayError &error);

// The material search's answer: result_list with one map_data per item in groups of fields,
// total_results and request_id, then the comment the platform writes after its document
// element. Every address in it is baseUrl followed by a path the sandbox serves. Prices are
// the catalogue's, with the item's promotions of the day (see promotionsOf) and the final
// price they lead to; an item with a coupon on that way has a coupon_share_url.
std::string materialAnswer(const Catalogue &catalogue, const ItemPage &page,
                           std::string_view baseUrl, std::string_view foldedKeyword,
                           std::string_view requestId, const AnswerDay &when);

// The item-information answer: results with one tbk_item_detail per item, in the order given,
// with its id, the id as asked (inputIds, one per item), its basic, price and publishing
// groups at the prices of the day, the promotions and final price as in the material search's
// answer, then request_id. No results element when items is empty.
std::string itemInfoAnswer(const Catalogue &catalogue, std::span<const Item *const> items,
                           std::span<const std::string> inputIds, const AnswerDay &when,
                           std::string_view baseUrl, std::string_view requestId);

// A title as the platform delivers it: every "&" as the text "&amp;" and every occurrence of
// the keyword wrapped in the text "<span class=H>" ... "</span>".
std::string markedTitle(std::string_view title, std::string_view foldedTitle,
                        std::string_view foldedKeyword);

}  // namespace quenbo::sandbox
