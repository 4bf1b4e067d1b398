#pragma once

#include <exception>
#include <optional>
#include <string>

// What went wrong in one exchange with the gateway or the maker's site, in a form the window
// can tell the user.

namespace quenbo {

class XmlElement;

struct ExchangeFailure {
    enum class Kind {
        None,         // the exchange succeeded
        Connection,   // no connection: the server refuses it or cannot be reached
        Timeout,      // the server did not answer in time
        NameUnknown,  // the server's name does not resolve
        Certificate,  // the server's certificate cannot be verified
        Dropped,      // the connection broke off in the middle of the answer
        Proxy,        // the proxy cannot be reached or refused the connection
        HttpStatus,   // the server answered with an error status; see httpStatus
        TooLarge,     // the answer is larger than the program takes
        Redirect,     // the server sent the request round in circles or to another scheme
        BadAnswer,    // the answer is no XML document, or not one of the expected form
        Refused,      // the gateway answered with its error_response; see code, message, subMessage
        Cancelled,    // a newer request or the window's closing ended it
    };

    Kind kind = Kind::None;
    long httpStatus = 0;
    std::string code;        // the gateway's error code, for Refused
    std::string message;     // the gateway's msg, for Refused
    std::string subCode;     // the gateway's sub_code, for Refused; may be empty
    std::string subMessage;  // the gateway's sub_msg, for Refused; may be empty
    std::string detail;      // the library's own words, for anyone reading a report

    bool failed() const { return kind != Kind::None; }
};

// The failure that an exception of a fetch or a parse stands for: HttpError by its reason,
// XmlError as a bad answer, anything else as a bad answer with its text as detail.
ExchangeFailure DescribeFailure(const std::exception &error);

// The refusal in root when root is the gateway's "error_response" (its "code", "msg",
// "sub_code" and "sub_msg" children; missing ones empty); Kind::None for any other root.
ExchangeFailure ReadRefusal(const XmlElement &root);

// How many seconds the platform's call-limit ban lasts, as its words say it ("This ban will last
// for 71 more seconds", in sub_msg or msg); nothing when they say no such number.
std::optional<int> BanSeconds(const ExchangeFailure &failure);

}  // namespace quenbo
