#pragma once

#include "gateway/exchange_failure.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quenbo {

// What the window's status line says, in Chinese: one line for the item list, one for the
// category tree and one for the favourites' price check, each set while its query is out or
// after it failed and cleared by its next success. The line shows the one set last. No widgets;
// one thread (the window's).
class StatusLine {
public:
    enum class Topic { Items, Categories, Prices };

    // alarm marks a failure, which the window shows in a colour of its own.
    void set(Topic topic, std::string text, bool alarm = false);
    void clear(Topic topic);
    // The text of the topic set last that still has one; empty when neither has.
    std::string text() const;
    // Whether the text shown is a failure.
    bool alarming() const;
    // The topic whose text shows; meaningful while text() is not empty.
    Topic shownTopic() const { return Topic(shown()); }
    // Every failure still standing, the newest first: what the line's tooltip lists.
    std::vector<std::string> failures() const;

private:
    static constexpr std::size_t kTopics = 3;
    static std::size_t index(Topic topic) { return std::size_t(topic); }

    // The topic whose text shows: the one set last, unless its text was cleared.
    std::size_t shown() const;

    std::array<std::string, kTopics> m_texts;
    std::array<bool, kTopics> m_alarms{};
    std::array<std::size_t, kTopics> m_setAt{};
    std::size_t m_clock = 0;
};

// A sentence in Chinese for a refusal of the gateway whose code (or sub_code) the platform
// publishes: call limits (with how long the ban lasts), a bad signature or key, a missing
// permission, invalid parameters, the refusal of an old-form item id; empty for another one.
std::string DescribeRefusal(const ExchangeFailure &failure);

// The words for what went wrong: the kind of failure in Chinese, and for the gateway's refusal
// the sentence for its code followed by its own msg and sub_msg, as in
// "调用次数超过平台限制，71 秒后可再试（App Call Limited — This ban will last for 71 more
// seconds）".
std::string DescribeForUser(const ExchangeFailure &failure);

// A failed exchange as the status line says it: what failed ("搜索失败"), a full-width colon,
// and DescribeForUser.
std::string FailureLine(const std::string &what, const ExchangeFailure &failure);

}  // namespace quenbo
