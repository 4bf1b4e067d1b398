/*
 * Turns the sandbox's arguments into a SandboxConfig and a favourites file name, and builds the
 * --help text. parseOptions gives tools::readCommandLine the lists of flag and valued option names
 * and one callback that takes an option's name and value. The callback checks the value, stores it
 * in a local configuration and returns either an error message or an empty string for an accepted
 * value. Once reading is done, the filled configuration and file name are moved into the result.
 * usageText puts the built-in default key, secret and adzone id into its fixed prose.
 */
#include "sandbox/options.h"

#include "common/command_line.h"

#include <charconv>
#include <limits>
#include <utility>

namespace quenbo::sandbox {

namespace {

// Parses the whole text as a base-10 Number and accepts it only within [low, high]. out is written
// only on success, so a rejected value leaves the field as it was.
template <typename Number>
bool readNumber(std::string_view text, Number low, Number high, Number &out)
{
    Number value{};
    // from_chars accepts no leading blank and no '+', and no '-' for unsigned types. It reports
    // result_out_of_range rather than wrapping, so " 80", "-1" and a 21-digit seed all fail here.
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An end short of the text's end means trailing characters: "80x" parses 80 but is refused.
    // The empty check refuses "" outright.
    if (status != std::errc() || end != text.data() + text.size() || text.empty() || value < low ||
        value > high)
        return false;
    out = value;
    return true;
}

}  // namespace

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    // Starts from SandboxConfig's defaults, and each accepted option overwrites just its own
    // field.
    SandboxConfig config;
    std::string favouritesFile;
    // Returns an empty string to accept the value and a message naming the option to refuse it.
    // For the flag --lenient-time, value is not looked at.
    const auto take = [&](std::string_view name, std::string_view value) -> std::string {
        if (name == "--lenient-time") {
            config.lenientTime = true;
        } else if (name == "--host") {
            // "localhost" is stored as written; start() binds it as 127.0.0.1.
            if (!isLoopbackHost(value))
                return "--host must be a loopback address (127.0.0.1, ::1 or localhost), not " +
                       std::string(value);
            config.host = value;
        } else if (name == "--port") {
            // The int literals make Number an int here, so config.port has to be an int for the
            // template to deduce a single type. A port of 0 asks start() for a free port.
            if (!readNumber(value, 0, 65535, config.port))
                return "--port must be a number from 0 to 65535, not " + std::string(value);
        } else if (name == "--seed") {
            // Both bounds are written as std::uint64_t so that Number deduces as that type. The
            // range then covers every value from_chars can give, so only the parse checks can
            // refuse a seed.
            if (!readNumber(value, std::uint64_t(0), std::numeric_limits<std::uint64_t>::max(),
                            config.seed))
                return "--seed must be a non-negative whole number, not " + std::string(value);
        } else if (name == "--latency") {
            // Becomes the fault table's starting latency, which the pre-routing handler waits
            // before gateway and picture answers.
            if (!readNumber(value, 0, kMaxLatencyMs, config.latencyMs))
                return "--latency must be a number of milliseconds from 0 to " +
                       std::to_string(kMaxLatencyMs) + ", not " + std::string(value);
        } else if (name == "--day") {
            // Uses SandboxServer::kMaxDay, the same bound the /__control/day handler checks. The
            // value set here is also the day a clear request resets the counter to.
            if (!readNumber(value, 0, SandboxServer::kMaxDay, config.day))
                return "--day must be a whole number from 0 to " +
                       std::to_string(SandboxServer::kMaxDay) + ", not " + std::string(value);
        } else if (name == "--index-format") {
            // Only the exact lower-case words are accepted, so "Material" is refused.
            if (value != "item" && value != "material")
                return "--index-format must be item or material, not " + std::string(value);
            // With materialIndex set, /index.xml is built per request for the current day instead
            // of coming from the answer cached at start.
            config.materialIndex = value == "material";
        } else if (name == "--favourites") {
            // An empty name would look the same as the option being absent, because main() writes
            // the backup only when favouritesFile is non-empty.
            if (value.empty())
                return "--favourites needs a file name";
            favouritesFile = value;
        } else if (name == "--app-key") {
            config.appKey = value;
        } else if (name == "--app-secret") {
            config.appSecret = value;
        } else if (name == "--adzone-id") {
            // Takes 1 to 18 digits only, so any accepted id is below 10^18 and fits a signed
            // 64-bit integer; "12a" and "-5" are refused.
            if (value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string_view::npos)
                return "--adzone-id must be digits, not " + std::string(value);
            // Kept as text and passed to the gateway through GatewaySettings in start().
            config.adzoneId = value;
        } else {
            // Any name not matched above arrives here. Of the valued names listed below, that
            // leaves only --version, whose text the help says may contain "{base}".
            config.versionText = value;
        }
        return {};
    };
    // The braces read the command line before they move the configuration it filled in.
    return {tools::readCommandLine(args, {"--lenient-time"},
                                   {"--host", "--port", "--app-key", "--app-secret", "--adzone-id",
                                    "--version", "--seed", "--latency", "--day", "--favourites",
                                    "--index-format"},
                                   take),
            std::move(config), std::move(favouritesFile)};
}

// Builds the help from raw-string pieces and inserts kDefaultAppKey, kDefaultAppSecret and
// kDefaultAdzoneId, so the printed defaults follow those constants. Every other default and limit
// in the prose is fixed text.
std::string usageText()
{
    std::string text = R"(Usage: quenbo-sandbox [options]

A local stand-in for the platform gateway, the picture server and the maker's web site.
Serves on loopback only. The first line printed is the base address, http://HOST:PORT.

Options:
  --host HOST         loopback address to bind (127.0.0.1, ::1 or localhost); default 127.0.0.1
  --port N            port to bind, 0 for a free one; default 0
  --app-key K         application key the gateway accepts; default )";
    text += kDefaultAppKey;
    text += R"(
  --app-secret S      application secret requests are signed with; default )";
    text += kDefaultAppSecret;
    text += R"(
  --adzone-id N       the one adzone_id the material search accepts; default )";
    text += kDefaultAdzoneId;
    text += R"(
  --version TEXT      body of /bate.txt; "{base}" stands for the base address;
                      default "v1|{base}/download"
  --seed N            seed of the generated catalogue and pictures; default 1
  --lenient-time      accept any well-formed timestamp (no 10-minute window)
  --latency MS        hold every answer of BASE/router/rest and BASE/pic/... MS milliseconds
                      before its first byte, each request on its own (0 to 60000); default 0
  --day N             the day counter's value at the start and after a clear (0 to 36500);
                      default 0
  --favourites FILE   write a favourites backup of the first 8 items, as today's item search
                      lists them at day 0's prices, to FILE once serving (quenbo
                      --import-favourites stores them)
  --index-format F    item: BASE/index.xml in the old item answer's format (default);
                      material: in today's item search's, with the day's coupons and discounts
  -h, --help          show this text

Addresses (BASE is the first line printed):
  BASE/router/rest                gateway: taobao.itemcats.get, taobao.taobaoke.items.get,
                                  taobao.tbk.dg.material.optional.upgrade,
                                  taobao.tbk.item.info.upgrade.get
  BASE/index.xml                  start-up list (IndexUrl), in the format --index-format says
  BASE/pic/ID_b.jpg               item picture (pic_url is BASE/pic/ID)
  BASE/pic/OPAQUE_310x310.jpg     the same picture by the material search's item id
                                  (pict_url is BASE/pic/OPAQUE)
  BASE/click?id=ID                item page (click_url); also by the material search's item
                                  id (its click_url)
  BASE/coupon?id=OPAQUE&activity_id=PROMOTION_ID
                                  coupon page (the material search's coupon_share_url)
  BASE/shop?sid=N                 shop page (shop_click_url)
  BASE/fanxian?id=                cash-back prefix (FanXianUrl); + item id (either kind)
                                  + six-digit code
  BASE/bate.txt                   version file
  BASE/blog/post/1.html, /3.html  help and feedback pages

The material search takes q (keyword) and/or cat (category ids, comma separated), an adzone_id
equal to --adzone-id (else the platform's "pid不正确" refusal), page_no, page_size (1 to 100,
default 20), start_price/end_price in whole yuan on the final price, start_tk_rate/end_tk_rate
in hundredths of a percent, is_tmall, has_coupon and need_free_shipment (true or false: only
Tmall shops, items with a coupon that holds today, items shipped free), and sort:
final_promotion_price, tk_rate or total_sales, each with _asc or _des (any other sort is
refused). The filters count in total_results. Its item ids are opaque (25 letters and digits,
"-", 17 more).

Its items have promotions drawn with the catalogue: coupons (商品券, "满129减30"), 跨店满减 and
单品直降 in final_promotion_path_list where the price reaches them, a few without a fee, the
others and 多件优惠 in more_promotion_list. final_promotion_price is zk_final_price less the
path's fees. Each promotion runs in campaigns of 3 to 15 days of the day counter, whose day is
today's date; one coupon campaign in five is still listed after it has ended.

The item information takes item_id, at most 20 of those opaque ids separated by ","; a numeric
id refuses the whole call (code 15, sub_code -4003). It answers the items found, at the prices
of the day counter's day: day 0 the catalogue's, later days up to a quarter lower or a tenth
higher, with the promotions that price reaches; from day 1 one item in ten is no longer
promoted and is left out.

Fault switches (for tests):
  POST BASE/__control/fault with form or query parameters
      path=/some/path | picture=ID    what to break (picture=ID means /pic/ID_b.jpg, or
                                      /pic/ID_310x310.jpg for an opaque id)
      kind=K                          not_found, html, truncated, empty, slow,
                                      redirect_loop, drop, malformed, oversized,
                                      rate_limit (code 7, a ban of delay_ms);
                                      none removes the rule
      method=M                        only gateway requests for method M
      delay_ms=N                      for slow and rate_limit (default 2000, at most
                                      30000)
      bytes=N                         for truncated (default: half the body) and oversized
                                      (the body padded with blanks to N; default 40 MiB)
      times=N                         break only the next N requests (default: all)
      latency_ms=N                    set the latency (as --latency), alone or with a rule
  POST BASE/__control/clear           remove every rule, put the latency back to --latency
                                      and the day counter to --day
  POST BASE/__control/day with day=N  set the day counter (0 to 36500): the prices and the
                                      promotions' campaigns of that day
  GET BASE/__control/requests         the targets of the last 512 requests, oldest first
  Any request may also carry __fault=K (with __delay_ms=N, __bytes=N) in its own query;
  parameters whose names begin with "__" are never signed.
)";
    return text;
}

}  // namespace quenbo::sandbox
