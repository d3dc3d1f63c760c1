// Reads one JSON case per line and prints, per line, how the client's URL code reads it:
// {"href": ...} or {"error": ...}. A case is {"input": URL} for a URL parsed alone, or
// {"base": URL, "input": reference} for a reference resolved against a request URL.
#include "core/error.hpp"
#include "url/url.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto test_case = nlohmann::json::parse(line);
        nlohmann::json result;
        try {
            const std::string input = test_case.at("input").get<std::string>();
            const admin_cli::Url url =
                test_case.contains("base")
                    ? admin_cli::resolve_url(admin_cli::parse_url(test_case.at("base").get<std::string>()), input)
                    : admin_cli::parse_url(input);
            result["href"] = url.text();
        } catch (const admin_cli::CoreError& error) {
            result["error"] = error.text();
        }
        std::cout << result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    return 0;
}
