#pragma once
// The rule by which a call follows a redirect or refuses it, for the transport that follows
// redirects and for the doctor, which reports what a run would do.

#include "url/url.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace admin_cli {

bool is_redirect(unsigned status);

// Why a redirect is not followed, in words that name the rule; the Location itself is never
// repeated, as it may carry credentials.
struct RedirectRefusal {
    std::string cause;
};

// A redirect is followed only where it leaves the call as it is: on the same origin, so that
// neither the body (which may hold a password) nor the signature goes elsewhere and https is
// never left, and with the same method and body. Gives the URL to follow, or the refusal.
std::variant<Url, RedirectRefusal> judge_redirect(const Url& from, unsigned status, std::string_view method,
                                                  std::string_view location);

}  // namespace admin_cli
