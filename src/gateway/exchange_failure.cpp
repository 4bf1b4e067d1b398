/*
 * Turns the ways a gateway exchange can end badly into ExchangeFailure records. A thrown exception
 * is sorted by its HTTP reason; an answer whose root is an error response gives the gateway's
 * codes and messages. BanSeconds then reads a record's messages for the wait they name.
 */
#include "gateway/exchange_failure.h"

#include "core/text_util.h"
#include "gateway/item_query.h"
#include "platform/http_client.h"
#include "platform/xml_document.h"

#include <regex>

namespace quenbo {

ExchangeFailure DescribeFailure(const std::exception &error)
{
    ExchangeFailure failure;
    failure.detail = error.what();
    const auto *http = dynamic_cast<const HttpError *>(&error);
    // Any exception other than an HttpError counts as a bad answer, keeping only its text as the
    // detail.
    if (!http) {
        failure.kind = ExchangeFailure::Kind::BadAnswer;
        return failure;
    }
    switch (http->reason()) {
    case HttpError::Reason::Connection:
        failure.kind = ExchangeFailure::Kind::Connection;
        break;
    case HttpError::Reason::Timeout:
        failure.kind = ExchangeFailure::Kind::Timeout;
        break;
    case HttpError::Reason::NameUnknown:
        failure.kind = ExchangeFailure::Kind::NameUnknown;
        break;
    case HttpError::Reason::Certificate:
        failure.kind = ExchangeFailure::Kind::Certificate;
        break;
    case HttpError::Reason::Dropped:
        failure.kind = ExchangeFailure::Kind::Dropped;
        break;
    case HttpError::Reason::Proxy:
        failure.kind = ExchangeFailure::Kind::Proxy;
        break;
    // Only a status failure carries the HTTP status number.
    case HttpError::Reason::Status:
        failure.kind = ExchangeFailure::Kind::HttpStatus;
        failure.httpStatus = http->status();
        break;
    case HttpError::Reason::TooLarge:
        failure.kind = ExchangeFailure::Kind::TooLarge;
        break;
    case HttpError::Reason::Aborted:
        failure.kind = ExchangeFailure::Kind::Cancelled;
        break;
    case HttpError::Reason::Redirect:
        failure.kind = ExchangeFailure::Kind::Redirect;
        break;
    }
    return failure;
}

ExchangeFailure ReadRefusal(const XmlElement &root)
{
    ExchangeFailure failure;
    // Any other root leaves the record with its default kind and empty texts.
    if (root.name() != "error_response")
        return failure;
    failure.kind = ExchangeFailure::Kind::Refused;
    // The gateway's texts are short; a hostile one is cut like any other field of an answer.
    const auto child = [&root](std::string_view name) {
        const std::vector<XmlElement> found = root.children(name);
        // A missing child gives an empty text; of several, only the first is read.
        return found.empty() ? std::string() : std::string(trimBlanks(fieldText(found.front())));
    };
    failure.code = child("code");
    failure.message = child("msg");
    failure.subCode = child("sub_code");
    failure.subMessage = child("sub_msg");
    return failure;
}

std::optional<int> BanSeconds(const ExchangeFailure &failure)
{
    // At most nine digits keeps std::stoi within int range; "ban will last 30 more seconds" gives
    // 30.
    static const std::regex seconds(R"((\d{1,9}) more seconds?)");
    // The sub message is searched first, and the first match found is returned.
    for (const std::string *text : {&failure.subMessage, &failure.message}) {
        std::smatch found;
        if (std::regex_search(*text, found, seconds))
            return std::stoi(found[1].str());
    }
    return std::nullopt;
}

}  // namespace quenbo
