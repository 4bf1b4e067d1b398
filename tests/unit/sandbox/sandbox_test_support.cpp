/*
 * Helpers for sandbox tests. They build /router/rest targets as a client would: parameters are
 * sorted for an MD5 signature of the secret plus name-value pairs, and every value byte is
 * percent-encoded. They also read XML answers through pugixml, read JPEG sizes from libjpeg
 * headers, and drive the sandbox through RunningSandbox, a started server with an unencoding
 * client. RawConnection speaks HTTP/1.1 over a loopback socket by hand. A typical test chains
 * materialQuery or with, then signedTarget, RunningSandbox::get, parseXml, and mapData or at.
 */
#include "sandbox_test_support.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace quenbo::sandbox::test {

namespace {

// Each byte becomes two uppercase hex digits, so byte 0x0a gives "0A"; pair holds the two digits
// and the terminator.
std::string hexUpper(const unsigned char *bytes, unsigned int length)
{
    std::string out;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

// Every byte is escaped, letters and digits included, so "a b" becomes "%61%20%62"; piece holds
// '%', two digits and the terminator.
std::string encodeEveryByte(const std::string &text)
{
    std::string out;
    char piece[4];
    for (const unsigned char c : text) {
        std::snprintf(piece, sizeof piece, "%%%02X", c);
        out += piece;
    }
    return out;
}

// manager comes first, so the pointer libjpeg keeps in info->err can be cast back to the whole
// struct to reach jump.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Stands in for libjpeg's default fatal-error exit by jumping back into readJpegHeader's setjmp
// instead.
void jumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

bool readJpegHeader(const unsigned char *data, unsigned long size, int *width, int *height)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnError;
    // setjmp returns 0 on the first pass and nonzero only after jumpOnError; then the decompressor
    // is destroyed and width and height are left untouched.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    // Only the header is parsed, not the pixels; with TRUE, a stream holding only tables is an
    // error too.
    const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace

// localtime_r writes into parts rather than a shared buffer; the local-time text takes 19
// characters, well within text.
std::string localTimestamp(std::time_t t)
{
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

Params commonParams(const std::string &method, std::time_t when)
{
    return {{"app_key", std::string(kDefaultAppKey)},
            {"format", "xml"},
            {"method", method},
            {"timestamp", localTimestamp(when)},
            {"v", "2.0"}};
}

// The copy is sorted by name; stable_sort keeps duplicate names in their given order. With secret
// "s" and params b=2, a=1, the hashed text is "sa1b2". The 16-byte MD5 digest becomes 32 hex
// characters.
std::string clientSignature(Params params, const std::string &secret)
{
    std::stable_sort(params.begin(), params.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::string text = secret;
    for (const auto &[name, value] : params)
        text += name + value;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    return hexUpper(digest, length);
}

// Parameters go out in their given order, unsorted; names stay raw, only values are encoded, and
// sign comes last: v=2.0 with sign "AB" gives "/router/rest?v=%32%2E%30&sign=AB".
std::string targetWithSign(const Params &params, const std::string &sign)
{
    std::string target = "/router/rest?";
    for (const auto &[name, value] : params)
        target += name + "=" + encodeEveryByte(value) + "&";
    return target + "sign=" + sign;
}

std::string signedTarget(Params params, const std::string &secret)
{
    return targetWithSign(params, clientSignature(params, secret));
}

// Returns a changed copy. An empty value removes the first parameter of that name; a value
// replaces the first match in place; otherwise it is appended at the end.
Params with(Params params, const std::string &name, const std::optional<std::string> &value)
{
    const auto found = std::find_if(params.begin(), params.end(),
                                    [&](const auto &param) { return param.first == name; });
    if (!value) {
        if (found != params.end())
            params.erase(found);
    } else if (found != params.end()) {
        found->second = *value;
    } else {
        params.emplace_back(name, *value);
    }
    return params;
}

// Changes apply in order, so a name given twice in changes ends with its later value.
Params with(Params params, const Params &changes)
{
    for (const auto &[name, value] : changes)
        params = with(std::move(params), name, value);
    return params;
}

// Changes naming a default replace it where it stands; new names go after the defaults.
Params materialQuery(const Params &changes)
{
    Params params = commonParams(std::string(kMaterialMethod));
    params = with(std::move(params), {{"adzone_id", std::string(kDefaultAdzoneId)},
                                      {"end_price", "500000"},
                                      {"end_tk_rate", "9500"},
                                      {"page_no", "1"},
                                      {"page_size", "40"},
                                      {"sign_method", "md5"},
                                      {"start_price", "1"},
                                      {"start_tk_rate", "1000"}});
    return with(std::move(params), changes);
}

// A missing element anywhere on the path gives a null node whose range is empty, so the result is
// an empty vector.
std::vector<pugi::xml_node> mapData(const pugi::xml_document &doc)
{
    const auto range = doc.child(kMaterialRoot).child("result_list").children("map_data");
    return {range.begin(), range.end()};
}

// as_int gives 0 when the element is missing or not a number.
int totalOf(const pugi::xml_document &doc)
{
    return doc.child(kMaterialRoot).child("total_results").text().as_int();
}

// A missing step yields a null node, so the result is empty text rather than an error.
std::string at(pugi::xml_node node, std::initializer_list<const char *> path)
{
    for (const char *name : path)
        node = node.child(name);
    return node.text().get();
}

std::vector<std::string> childNames(pugi::xml_node node)
{
    std::vector<std::string> names;
    for (const pugi::xml_node child : node.children())
        names.push_back(child.name());
    return names;
}

// Returns the first path entry whose promotion_title equals the literal, or a null node when none
// does.
pugi::xml_node pathCoupon(pugi::xml_node item)
{
    return item.child("price_promotion_info")
        .child("final_promotion_path_list")
        .find_child([](pugi::xml_node entry) {
            return std::string_view(entry.child_value("promotion_title")) == "商品券";
        });
}

RunningSandbox::RunningSandbox(SandboxConfig config)
    : m_server(std::make_unique<SandboxServer>(std::move(config)))
{
    m_server->start();
    // The port is known only after start, so the client must be made after it.
    m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
    // Targets are already fully encoded by encodeEveryByte; letting the client encode them again
    // would change them.
    m_client->set_url_encode(false);
    m_client->set_read_timeout(10, 0);
}

httplib::Response RunningSandbox::get(const std::string &target)
{
    const auto result = m_client->Get(target.c_str());
    // A transport failure counts as a non-fatal test failure, and the empty Response lets the
    // caller carry on.
    EXPECT_TRUE(result) << target << ": " << httplib::to_string(result.error());
    return result ? *result : httplib::Response();
}

bool RunningSandbox::setFault(const std::string &form)
{
    const auto result =
        m_client->Post("/__control/fault", form, "application/x-www-form-urlencoded");
    return result && result->status == 200;
}

pugi::xml_document parseXml(const std::string &body)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(body.data(), body.size());
    // The document is returned even when parsing fails, with the first 300 characters of the body
    // in the failure message.
    EXPECT_TRUE(parsed) << parsed.description() << " in " << body.substr(0, 300);
    return doc;
}

std::pair<int, int> jpegSize(const std::string &bytes)
{
    int width = 0;
    int height = 0;
    if (!readJpegHeader(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &width,
                        &height))
        return {0, 0};
    return {width, height};
}

RawConnection::RawConnection(int port)
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without this, a server that never answers would block recv forever; with it, recv fails
    // after 10 seconds and receiveMore returns false.
    timeval timeout{10, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // On failure m_fd stays -1, so send and receiveMore fail afterwards without touching any
    // socket.
    if (connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot connect to port " << port;
        close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool RawConnection::sendGet(const std::string &target)
{
    return send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

bool RawConnection::send(const std::string &request)
{
    // MSG_NOSIGNAL makes writing to a socket the peer closed return an error instead of raising
    // SIGPIPE; success needs the whole request taken in one call.
    return m_fd >= 0 && ::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                            static_cast<ssize_t>(request.size());
}

bool RawConnection::receiveMore()
{
    char buffer[16384];
    const ssize_t got = m_fd < 0 ? -1 : recv(m_fd, buffer, sizeof buffer, 0);
    // Timeout, error and orderly close by the peer (0) all end reading.
    if (got <= 0)
        return false;
    m_pending.append(buffer, static_cast<std::size_t>(got));
    return true;
}

bool RawConnection::awaitFirstByte()
{
    return !m_pending.empty() || receiveMore();
}

// Takes one answer off the front of m_pending and leaves any bytes after it for the next call.
std::string RawConnection::readAnswer()
{
    std::size_t headEnd;
    while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
        if (!receiveMore())
            return std::exchange(m_pending, {});
    }
    std::size_t length = 0;
    const std::string head = m_pending.substr(0, headEnd);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (const std::size_t at = lower.find("content-length:"); at != std::string::npos)
        length = std::stoul(head.substr(at + 15));
    // A head ending at 40 with length 4 gives total 48; if the connection ends early, the shorter
    // answer is returned.
    const std::size_t total = headEnd + 4 + length;
    while (m_pending.size() < total) {
        if (!receiveMore())
            break;
    }
    std::string answer = m_pending.substr(0, std::min(total, m_pending.size()));
    m_pending.erase(0, answer.size());
    return answer;
}

}  // namespace quenbo::sandbox::test
