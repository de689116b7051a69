/*
 * Checks that a dialog handler answers only requests carrying its own name, and that handler
 * scopes nest. An inner scope shadows the outer one, and when it ends the outer handler answers
 * again. Any name with no handler gets NOT_SUPPORTED.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvDialogHook.h"

TEST(KvDialogHook, EachNameReachesOnlyItsOwnHandlerAndScopesRestoreTheOneBefore) {
    const KvDialogRequest sheet{"TestSheet", "Title", nullptr, nullptr};
    const KvDialogRequest pages{"TestPages", {}, nullptr, nullptr};
    EXPECT_EQ(KvShowDialog(sheet), KvCode::NOT_SUPPORTED) << "nobody provides it yet";
    EXPECT_FALSE(KvHasDialogHandler("TestSheet"));

    std::vector<std::string> seen;
    {
        KvDialogHandlerScope outer("TestSheet", [&](const KvDialogRequest& r) {
            seen.push_back("outer " + r.m_sTitle.str());
            return KvCode::OK;
        });
        EXPECT_EQ(KvShowDialog(sheet), KvCode::OK);
        EXPECT_EQ(KvShowDialog(pages), KvCode::NOT_SUPPORTED) << "another name is not answered";
        {
            // A handler may ask for other dialogs while it runs.
            KvDialogHandlerScope inner("TestSheet", [&](const KvDialogRequest&) {
                seen.push_back("inner");
                return KvShowDialog(pages);
            });
            // The inner handler runs, then its nested request for TestPages finds no handler, and
            // that NOT_SUPPORTED becomes the sheet's result.
            EXPECT_EQ(KvShowDialog(sheet), KvCode::NOT_SUPPORTED);
        }
        EXPECT_EQ(KvShowDialog(sheet), KvCode::OK);
    }
    EXPECT_EQ(KvShowDialog(sheet), KvCode::NOT_SUPPORTED);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer Title", "inner", "outer Title"}));

    // An empty handler removes the name.
    KvSetDialogHandler("TestPages", [](const KvDialogRequest&) { return KvCode::ABORTED; });
    EXPECT_EQ(KvShowDialog(pages), KvCode::ABORTED);
    // Setting an empty handler returns true and leaves the name with no handler.
    EXPECT_TRUE(KvSetDialogHandler("TestPages", {}));
    EXPECT_FALSE(KvHasDialogHandler("TestPages"));
}
