// URLs and the proxy environment. Input lines: a request URL, a redirect Location, a proxy
// variable's value and a NO_PROXY list (missing lines are empty).
#include "core/error.hpp"
#include "http/proxy.hpp"
#include "url/url.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

// Cuts the input into views without copying. A missing line stays an empty view: "a\nb" gives "a",
// "b", "" and "".
std::array<std::string_view, 4> split_lines(std::string_view text) {
    std::array<std::string_view, 4> lines{};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // No newline is looked for in the last field, so it takes the whole rest, further newlines
        // included.
        const auto end = i + 1 < lines.size() ? text.find('\n') : std::string_view::npos;
        lines[i] = text.substr(0, end);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [target_text, location, proxy, no_proxy] =
        split_lines(std::string_view{reinterpret_cast<const char*>(data), size});
    // Everything below needs the target, so a request URL that does not parse ends the run here.
    try {
        const admin_cli::Url target = admin_cli::parse_url(target_text);
        (void)target.text();
        (void)target.absolute_target();
        (void)target.host_and_port();
        (void)target.bare_host();
        (void)admin_cli::bypasses_proxy(no_proxy, target.host);
        // One input line fills both variables, so both schemes are given the same proxy value.
        admin_cli::ProxyEnvironment environment;
        environment.http = proxy;
        environment.https = proxy;
        environment.no_proxy = no_proxy;
        // Caught on its own, so that a refused proxy value does not skip the redirect checks that
        // follow.
        try {
            (void)admin_cli::select_proxy(environment, target);
        } catch (const admin_cli::CoreError&) {}
        const admin_cli::Url redirected = admin_cli::resolve_url(target, location);
        (void)admin_cli::same_origin(target, redirected);
        (void)redirected.text();
    } catch (const admin_cli::CoreError&) {}
    return 0;
}
