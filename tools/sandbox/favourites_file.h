#pragma once

#include "sandbox/catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quenbo::sandbox {

// A favourites backup of the program (its CSV with the favourites table's thirteen columns) that
// holds the first count items of the catalogue as today's item search lists them: their opaque
// ids, titles, shops, the day-0 prices, and addresses under baseUrl. For the demo, which stores
// them as favourites the price watch then follows.
std::string favouritesBackup(const Catalogue &catalogue, std::string_view baseUrl,
                             std::size_t count);

}  // namespace quenbo::sandbox
