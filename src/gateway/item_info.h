#pragma once

#include "core/price_history.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Today's item-information method, taobao.tbk.item.info.upgrade.get: its request for the
// current price of given items and the walk of its answer.

namespace quenbo {

class TCommon;
class XmlElement;

inline constexpr std::string_view kItemInfoMethod = "taobao.tbk.item.info.upgrade.get";
// The most item ids one call may carry.
inline constexpr std::size_t kMaxItemInfoIds = 20;

// Whether id has today's form, the only one the method takes: not empty, not all decimal
// digits (the old method's numeric ids refuse the whole call), and free of the "," that
// separates the ids of a call and of bytes outside printable ASCII.
bool IsTodaysItemId(std::string_view id);

// The ids of today's form among ids, in order and each once, in groups of at most
// kMaxItemInfoIds.
std::vector<std::vector<std::string>> ItemInfoBatches(const std::vector<std::string> &ids);

// The request's parameter elements in the gateway's order, with the bare "&sign=" placeholder:
// the ids separated by ",".
std::vector<std::string> ItemInfoQueryElements(std::string_view appKey,
                                               const std::vector<std::string> &ids,
                                               std::string_view timestamp);
// The signed gateway address of one call for ids, signed at timestamp.
std::string ItemInfoQueryAddress(const TCommon &common, const std::vector<std::string> &ids,
                                 std::string_view timestamp);

// Every "tbk_item_detail" of the root's "results" that names an id, in answer order, at most
// kMaxItemInfoIds of them, each read from its own fields and those of its groups by name: the
// id it was asked by (input_item_iid, else item_id), zk_final_price, final_promotion_price and
// volume. A price that does not read as a number of 0 or more is left empty, like a missing
// one; missing groups and fields leave theirs empty; attributes are ignored.
std::vector<PriceReading> ReadItemInfoAnswer(const XmlElement &root);

}  // namespace quenbo
