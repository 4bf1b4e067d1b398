/*
 * Tests the status line and the wording of failures. StatusLine holds one text per topic. The line
 * shows the text that was set last among those still standing, and clearing a topic falls back to
 * the one set before it. failures() lists the texts that were set as failures, newest first.
 * FailureLine turns an ExchangeFailure into one sentence behind a given prefix.
 */
#include "session/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenbo {
namespace {

using Topic = StatusLine::Topic;

TEST(StatusLine, ShowsTheTopicSetLastUntilItIsCleared)
{
    StatusLine line;
    // A new line has no text and no alarm.
    EXPECT_EQ(line.text(), "");
    line.set(Topic::Categories, "分类载入失败：无法连接到服务器", true);
    // Without the third argument the text is no failure. It still takes over the line, though
    // Categories keeps its failure underneath, so the line is not alarming.
    line.set(Topic::Items, "正在搜索 …");
    EXPECT_EQ(line.text(), "正在搜索 …");
    EXPECT_FALSE(line.alarming());
    // The search succeeds: the categories' failure shows again, it is not forgotten.
    line.clear(Topic::Items);
    // Clearing Items leaves Categories as the only standing text, so its failure and its alarm
    // return.
    EXPECT_EQ(line.text(), "分类载入失败：无法连接到服务器");
    EXPECT_TRUE(line.alarming());
    line.clear(Topic::Categories);
    EXPECT_EQ(line.text(), "");
    EXPECT_FALSE(line.alarming());
}

TEST(StatusLine, ListsEveryStandingFailureNewestFirst)
{
    using Topic = StatusLine::Topic;
    StatusLine line;
    line.set(Topic::Items, "推荐商品载入失败：无法连接到服务器", true);
    line.set(Topic::Categories, "分类载入失败：找不到服务器", true);
    EXPECT_EQ(line.text(), "分类载入失败：找不到服务器");
    // shownTopic names the topic whose text the line shows, here the newest of the two failures.
    EXPECT_EQ(line.shownTopic(), Topic::Categories);
    EXPECT_EQ(line.failures(), (std::vector<std::string>{"分类载入失败：找不到服务器",
                                                         "推荐商品载入失败：无法连接到服务器"}));
    // The price check's failure is the newest of three, then cleared by its next success.
    line.set(Topic::Prices, "价格检查失败：连接中断", true);
    EXPECT_EQ(line.shownTopic(), Topic::Prices);
    EXPECT_EQ(line.failures().size(), 3u);
    line.clear(Topic::Prices);
    // The fall-back goes to Categories, the newer of the two left, and not to Items, which was set
    // first.
    EXPECT_EQ(line.shownTopic(), Topic::Categories);
    // A topic's success clears its own failure only; a text that is no failure is not listed.
    line.clear(Topic::Categories);
    EXPECT_EQ(line.failures(), std::vector<std::string>{"推荐商品载入失败：无法连接到服务器"});
    // Items' failure is replaced by a text that is no failure, so setting a topic again drops its
    // earlier failure from the list.
    line.set(Topic::Items, "正在搜索 …");
    EXPECT_TRUE(line.failures().empty());
}

TEST(StatusLine, SaysEachKindOfFailureInItsOwnWords)
{
    using Kind = ExchangeFailure::Kind;
    // Builds a failure in which every field left out stays zero or empty, so each case sets only
    // what its wording depends on.
    const auto failure = [](Kind kind, long status = 0, std::string code = {},
                            std::string message = {}, std::string subMessage = {},
                            std::string subCode = {}) {
        ExchangeFailure f;
        f.kind = kind;
        f.httpStatus = status;
        f.code = std::move(code);
        f.message = std::move(message);
        f.subMessage = std::move(subMessage);
        f.subCode = std::move(subCode);
        return f;
    };
    const struct {
        ExchangeFailure failure;
        const char *line;
    } cases[] = {
        {failure(Kind::Connection), "搜索失败：无法连接到服务器"},
        {failure(Kind::Timeout), "搜索失败：服务器没有及时回答（连接超时）"},
        {failure(Kind::NameUnknown), "搜索失败：找不到服务器"},
        {failure(Kind::Certificate), "搜索失败：服务器证书无法验证"},
        {failure(Kind::Dropped), "搜索失败：连接中断"},
        {failure(Kind::Proxy), "搜索失败：代理服务器无法连接"},
        {failure(Kind::HttpStatus, 503), "搜索失败：服务器返回 HTTP 503"},
        {failure(Kind::TooLarge), "搜索失败：服务器的回答过大"},
        {failure(Kind::Redirect), "搜索失败：服务器的转向无法跟随"},
        {failure(Kind::BadAnswer), "搜索失败：服务器的回答无法解析"},
        // A refusal with a published code: a sentence in Chinese, then the platform's words.
        {failure(Kind::Refused, 0, "7", "App Call Limited",
                 "This ban will last for 71 more seconds"),
         "搜索失败：调用次数超过平台限制，71 秒后可再试（App Call Limited — This ban will last "
         "for 71 more seconds）"},
        {failure(Kind::Refused, 0, "7", "App Call Limited"),
         "搜索失败：调用次数超过平台限制，请稍后再试（App Call Limited）"},
        {failure(Kind::Refused, 0, "25", "Invalid Signature"),
         "搜索失败：签名无效，请检查 App_Secret（Invalid Signature）"},
        {failure(Kind::Refused, 0, "29", "Invalid App Key"),
         "搜索失败：应用标识 App_Key 无效（Invalid App Key）"},
        {failure(Kind::Refused, 0, "11"), "搜索失败：没有调用此接口的权限"},
        {failure(Kind::Refused, 0, "41", "Invalid Arguments", "page_no"),
         "搜索失败：请求的参数无效（Invalid Arguments — page_no）"},
        {failure(Kind::Refused, 0, "15", "Remote service error",
                 "您输入的商品ID不合法，请使用升级后的新商品ID", "-4003"),
         "搜索失败：商品编号是旧版编号，平台已不再接受（Remote service error — "
         "您输入的商品ID不合法，请使用升级后的新商品ID）"},
        // Any other refusal in the platform's words, or its code.
        {failure(Kind::Refused, 0, "", "", "pid不正确"), "搜索失败：pid不正确"},
        {failure(Kind::Refused, 0, "99"), "搜索失败：平台拒绝了请求（错误 99）"},
        {failure(Kind::Refused), "搜索失败：平台拒绝了请求"},
    };
    // Each expected line is the prefix, a full-width colon, then the words for the kind. A refusal
    // with a known code gets a Chinese sentence, then the message and subMessage joined by " — "
    // in full-width parentheses, or no parentheses when both are empty. The seconds in subMessage
    // enter the sentence for code 7. Code 15 with sub-code -4003 gets its own sentence. Otherwise
    // subMessage alone, then the bare code, then a plain refusal is shown.
    for (const auto &c : cases)
        EXPECT_EQ(FailureLine("搜索失败", c.failure), c.line);
}

}  // namespace
}  // namespace quenbo
