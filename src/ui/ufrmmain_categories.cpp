// The category tree presenter's wiring: the gateway, the category search and the status line.
#include "ui/ufrmmain.h"

#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "ui/category_tree_view.h"
#include "ui/uleftTree.h"

#include <QFrame>

namespace quenbo {

void Tfrm_main::CreateCategoryTree()
{
    // The wiring hands the presenter three callbacks into this window. The presenter is made only
    // after the wiring, and an answer's callback uses FLeftTree, so that callback runs correctly
    // only once the presenter exists.
    TleftTree::Wiring wiring;
    wiring.askLevel = [this](const std::string &parentId) {
        FExchanges->loadCategories(parentId, [this](CategoryLevelAnswer &answer) {
            // Every level that arrives is appended to the shared category list before the
            // presenter shows it.
            FCommon->Categories.insert(FCommon->Categories.end(), answer.categories.begin(),
                                       answer.categories.end());
            FLeftTree->ApplyCategoryLevel(answer);
            // A top-level answer may be the last thing the version check waits for.
            CheckForUpdateWhenLoaded();
        });
    };
    wiring.listItems = [this](const std::string &cid) { SearchCategory(cid); };
    // An empty text clears the categories' line; a failure is always set.
    wiring.showStatus = [this](const std::string &text, bool failure) {
        // The item list's loading line is not covered by the categories'.
        if (text.empty())
            FStatus.clear(StatusLine::Topic::Categories);
        else if (failure || !FSession->loading())
            FStatus.set(StatusLine::Topic::Categories, text, failure);
        ShowProgress();
    };
    FLeftTree = std::make_unique<TleftTree>(vlefttree, pnl_load, *FZipFile, std::move(wiring));
}

void Tfrm_main::LoadCategoryLevel(const std::string &parentId)
{
    FLeftTree->LoadCategoryLevel(parentId);
}

void Tfrm_main::SearchCategory(const std::string &cid)
{
    LeaveFavouritesView();
    // LeaveFavouritesView hides 返回 first, so a later ReloadList reloads this search and not the
    // favourites.
    RunStep(FSession->categorySearch(cid));
}

}  // namespace quenbo
