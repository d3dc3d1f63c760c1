/*
 * Decides whether a redirect may be followed, giving either the next URL or a refusal worded for
 * people. judge_redirect resolves the Location against the current URL, then compares origins,
 * then checks that the method survives; the first rule broken supplies the cause.
 */
#include "http/redirect_rule.hpp"

#include "core/error.hpp"

namespace admin_cli {
namespace {

// 301, 302 and 303 turn any method but GET and HEAD into a GET without a body.
bool keeps_method(unsigned status, std::string_view method) {
    // A POST answered with 307 passes, one answered with 303 does not; a GET passes with either.
    return status == 307 || status == 308 || method == "GET" || method == "HEAD";
}

std::string origin_of(const Url& url) {
    return url.scheme + "://" + url.authority();
}

}  // namespace

// Other 3xx codes, such as 300 and 304, are not redirects here.
bool is_redirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::variant<Url, RedirectRefusal> judge_redirect(const Url& from, unsigned status, std::string_view method,
                                                  std::string_view location) {
    const std::string code = std::to_string(status);
    Url next;
    try {
        next = resolve_url(from, location);
    } catch (const CoreError& error) {
        return RedirectRefusal{"the Location of the " + code + " reply is not a URL to follow: " + error.text()};
    }
    // Tested before the method, so a 302 to a POST that leads elsewhere is refused for its origin.
    if (!same_origin(from, next)) {
        return RedirectRefusal{"the " + code + " reply redirects to " + origin_of(next) + "; only redirects within " +
                               origin_of(from) + " are followed"};
    }
    if (!keeps_method(status, method)) {
        return RedirectRefusal{"a " + code + " reply would resend the " + std::string{method} +
                               " as a GET without its body; only 307 and 308 are followed"};
    }
    return next;
}

}  // namespace admin_cli
