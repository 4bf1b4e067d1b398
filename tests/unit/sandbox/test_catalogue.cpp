// The generated catalogue: its shape and its determinism.
#include "sandbox/catalogue.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quenbo::sandbox {
namespace {

TEST(Catalogue, SameSeedGivesTheSameCatalogueAndAnotherSeedDiffers)
{
    // Two catalogues built from seed 7 must agree item by item on every compared field, and on the
    // seller nick reached through each item's seller index; a third from seed 8 serves as the
    // contrast.
    const Catalogue first(7);
    const Catalogue again(7);
    const Catalogue other(8);
    ASSERT_EQ(first.items().size(), again.items().size());
    for (std::size_t i = 0; i < first.items().size(); ++i) {
        const Item &a = first.items()[i];
        const Item &b = again.items()[i];
        EXPECT_EQ(a.numIid, b.numIid);
        EXPECT_EQ(a.title, b.title);
        EXPECT_EQ(a.priceFen, b.priceFen);
        EXPECT_EQ(a.cid, b.cid);
        EXPECT_EQ(a.offers.size(), b.offers.size());
        EXPECT_EQ(a.freeShipping, b.freeShipping);
        EXPECT_EQ(first.sellers()[a.seller].nick, again.sellers()[b.seller].nick);
    }
    // Titles are compared at equal positions over the shorter list; with 1000 items, more than 500
    // must differ, so a seed that changed only a few items fails.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.items().size() && i < other.items().size(); ++i)
        differing += first.items()[i].title != other.items()[i].title;
    EXPECT_GT(differing, first.items().size() / 2);
}

TEST(Catalogue, CategoriesAreThreeLevelsDeep)
{
    const Catalogue catalogue(1);
    const auto tops = catalogue.children(0);
    ASSERT_GE(tops.size(), 12u);
    std::set<std::uint64_t> cids;
    for (const Category &category : catalogue.categories()) {
        EXPECT_TRUE(cids.insert(category.cid).second);
        EXPECT_FALSE(category.name.empty());
        // Depth counts the category itself plus each ancestor reached through parentCid until the
        // lookup yields null, so only depths 1 and 2 may be parents and every leaf sits at depth
        // 3.
        int depth = 1;
        for (const Category *up = catalogue.category(category.parentCid); up;
             up = catalogue.category(up->parentCid))
            ++depth;
        EXPECT_EQ(category.isParent, depth < 3) << category.name;
        // A category has children exactly when it is marked as a parent, so isParent and the child
        // index cannot drift apart.
        EXPECT_EQ(catalogue.children(category.cid).empty(), !category.isParent);
    }
}

TEST(Catalogue, ItemsArePlausibleAndIndexed)
{
    const Catalogue catalogue(1);
    ASSERT_GE(catalogue.items().size(), 1000u);
    std::set<std::string> ids;
    for (const Item &item : catalogue.items()) {
        EXPECT_TRUE(ids.insert(item.numIid).second);
        EXPECT_EQ(item.numIid.find_first_not_of("0123456789"), std::string::npos);
        // findItem must return the element inside items() itself, compared by address, not an
        // equal copy.
        EXPECT_EQ(catalogue.findItem(item.numIid), &item);
        const Category *leaf = catalogue.category(item.cid);
        ASSERT_NE(leaf, nullptr);
        EXPECT_FALSE(leaf->isParent);
        EXPECT_GT(item.priceFen, 0);
        const Seller &seller = catalogue.sellers()[item.seller];
        EXPECT_TRUE(seller.credit >= 1 && seller.credit <= 20);
        EXPECT_FALSE(seller.nick.empty());
        EXPECT_FALSE(seller.location.empty());
    }
    // A short numeric id absent from the catalogue finds nothing.
    EXPECT_EQ(catalogue.findItem("123"), nullptr);
    EXPECT_EQ(catalogue.itemsUnder(catalogue.categories().front().cid).empty(), false);
}

TEST(Catalogue, OpaqueIdsAreUniqueLeadBackAndDependOnTheNumericIdAlone)
{
    const Catalogue catalogue(1);
    const Catalogue other(2);
    const std::regex shape("[0-9A-Za-z]{25}-[0-9A-Za-z]{17}");
    std::set<std::string> ids;
    for (const Item &item : catalogue.items()) {
        // Opaque ids are 25 alphanumerics, a hyphen, then 17 more; findOpaqueItem takes only that
        // form, while findAnyItem takes either form.
        EXPECT_TRUE(ids.insert(item.opaqueId).second) << item.opaqueId;
        EXPECT_TRUE(std::regex_match(item.opaqueId, shape)) << item.opaqueId;
        EXPECT_EQ(catalogue.findOpaqueItem(item.opaqueId), &item);
        EXPECT_EQ(catalogue.findAnyItem(item.opaqueId), &item);
        EXPECT_EQ(catalogue.findAnyItem(item.numIid), &item);
        EXPECT_EQ(catalogue.findOpaqueItem(item.numIid), nullptr);
    }
    // An item whose numeric id exists under both seeds must carry the same opaque id; requiring at
    // least one shared id keeps the check from passing on an empty overlap.
    std::size_t shared = 0;
    for (const Item &item : other.items()) {
        if (const Item *same = catalogue.findItem(item.numIid)) {
            EXPECT_EQ(same->opaqueId, item.opaqueId);
            ++shared;
        }
    }
    EXPECT_GT(shared, 0u);
    EXPECT_EQ(catalogue.findAnyItem("abc-def"), nullptr);
}

}  // namespace
}  // namespace quenbo::sandbox
