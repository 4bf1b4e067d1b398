/*
 * Keeps one text per topic with an alarm flag and a stamp from a counter raised on every set; the
 * line shows the most recently set topic among those with text, and failures lists the alarming
 * texts newest first. clear empties a topic without restamping it, so it simply drops out of that
 * choice. DescribeForUser gives a fixed sentence for each failure kind and, for a refusal, joins
 * DescribeRefusal's sentence for the platform's code with the platform's own message.
 */
#include "session/status_line.h"

#include <algorithm>
#include <utility>

namespace quenbo {

void StatusLine::set(Topic topic, std::string text, bool alarm)
{
    m_texts[index(topic)] = std::move(text);
    m_alarms[index(topic)] = alarm;
    // Each set takes a new, larger stamp, so two topics with text never tie in shown() or
    // failures().
    m_setAt[index(topic)] = ++m_clock;
}

void StatusLine::clear(Topic topic)
{
    m_texts[index(topic)].clear();
    m_alarms[index(topic)] = false;
}

std::size_t StatusLine::shown() const
{
    // The latest of the topics that have a text; the first when none has.
    std::size_t latest = 0;
    // If topic 0 has no text, the first topic with text takes its place whatever its stamp; with
    // topic 0 empty, topic 1 stamped 5 and topic 2 stamped 3, topic 1 is shown.
    for (std::size_t topic = 1; topic < kTopics; ++topic)
        if (!m_texts[topic].empty() &&
            (m_texts[latest].empty() || m_setAt[topic] > m_setAt[latest]))
            latest = topic;
    return latest;
}

std::string StatusLine::text() const
{
    // With no text anywhere this is topic 0's, which is then empty.
    return m_texts[shown()];
}

bool StatusLine::alarming() const
{
    return m_alarms[shown()];
}

std::vector<std::string> StatusLine::failures() const
{
    std::vector<std::size_t> standing;
    for (std::size_t topic = 0; topic < m_texts.size(); ++topic)
        if (m_alarms[topic] && !m_texts[topic].empty())
            standing.push_back(topic);
    std::sort(standing.begin(), standing.end(),
              [this](std::size_t a, std::size_t b) { return m_setAt[a] > m_setAt[b]; });
    std::vector<std::string> texts;
    for (const std::size_t topic : standing)
        texts.push_back(m_texts[topic]);
    return texts;
}

std::string DescribeRefusal(const ExchangeFailure &failure)
{
    // The item id of the old form, which today's item methods refuse.
    if (failure.subCode == "-4003" ||
        failure.subMessage.find("升级后的新商品ID") != std::string::npos)
        return "商品编号是旧版编号，平台已不再接受";
    const std::string &code = failure.code;
    if (code == "7") {
        // Without a ban length the sentence just asks to try later.
        const std::optional<int> seconds = BanSeconds(failure);
        return seconds ? "调用次数超过平台限制，" + std::to_string(*seconds) + " 秒后可再试"
                       : "调用次数超过平台限制，请稍后再试";
    }
    if (code == "25")
        return "签名无效，请检查 App_Secret";
    if (code == "28" || code == "29")
        return "应用标识 App_Key 无效";
    if (code == "11" || code == "12" || code == "13")
        return "没有调用此接口的权限";
    if (code == "40" || code == "41" || code == "43")
        return "请求的参数无效";
    if (code == "10")
        return "平台服务暂时不可用，请稍后再试";
    // Empty for codes not listed; DescribeForUser then falls back on the platform's words or the
    // bare code.
    return {};
}

std::string DescribeForUser(const ExchangeFailure &failure)
{
    using Kind = ExchangeFailure::Kind;
    switch (failure.kind) {
    case Kind::None:
        return {};
    case Kind::Connection:
        return "无法连接到服务器";
    case Kind::Timeout:
        return "服务器没有及时回答（连接超时）";
    case Kind::NameUnknown:
        return "找不到服务器";
    case Kind::Certificate:
        return "服务器证书无法验证";
    case Kind::Dropped:
        return "连接中断";
    case Kind::Proxy:
        return "代理服务器无法连接";
    case Kind::HttpStatus:
        return "服务器返回 HTTP " + std::to_string(failure.httpStatus);
    case Kind::TooLarge:
        return "服务器的回答过大";
    case Kind::Redirect:
        return "服务器的转向无法跟随";
    case Kind::BadAnswer:
        return "服务器的回答无法解析";
    case Kind::Cancelled:
        return "已取消";
    // Only a refusal goes on to build its text from the code and the platform's messages.
    case Kind::Refused:
        break;
    }
    // The platform's own words follow the sentence for its code.
    std::string own = failure.message;
    if (!failure.subMessage.empty())
        own += (own.empty() ? "" : " — ") + failure.subMessage;
    const std::string sentence = DescribeRefusal(failure);
    if (sentence.empty() && own.empty())
        return failure.code.empty() ? "平台拒绝了请求"
                                    : "平台拒绝了请求（错误 " + failure.code + "）";
    if (sentence.empty())
        return own;
    // A sentence S with own words "A — B" gives "S（A — B）"; unknown code "99" with no words gave
    // "平台拒绝了请求（错误 99）" above.
    return own.empty() ? sentence : sentence + "（" + own + "）";
}

std::string FailureLine(const std::string &what, const ExchangeFailure &failure)
{
    return what + "：" + DescribeForUser(failure);
}

}  // namespace quenbo
