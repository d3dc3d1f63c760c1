#pragma once
// The HTTP request as the RPC client builds it, the signer amends it and the transport sends it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace admin_cli {

struct HttpRequest {
    std::string method;  // "POST"
    std::string url;     // the full request URL: base URL followed by the path
    // Header fields in the order they are sent; names in lower case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Further fields for the transport's log record of this request, as the caller names
    // them (the RPC client adds the method its body calls).
    std::vector<std::pair<std::string, std::string>> log_fields = {};

    // Replaces the value of the first field named `name`, or appends the field.
    void set_header(std::string_view name, std::string value) {
        for (auto& field : headers) {
            if (field.first == name) {
                field.second = std::move(value);
                return;
            }
        }
        headers.emplace_back(std::string{name}, std::move(value));
    }
    void add_header(std::string_view name, std::string value) {
        headers.emplace_back(std::string{name}, std::move(value));
    }
    const std::string* find_header(std::string_view name) const {
        for (const auto& field : headers)
            if (field.first == name) return &field.second;
        return nullptr;
    }
};

struct HttpResponse {
    unsigned status = 0;
    std::string body;
    // The Retry-After field of a reply that is not a 200, as sent; empty when absent.
    std::string retry_after = {};
};

}  // namespace admin_cli
