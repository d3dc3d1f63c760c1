#pragma once
// Between JSON events and nlohmann::json values, for small values (an error reply, tests).

#include "rpc/json_events.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace admin_cli {

// Builds the value the events describe; a repeated member name keeps the last value.
class JsonValueBuilder final : public JsonEvents {
  public:
    void restart() override;
    void scalar(const JsonScalar& value) override;
    void start_object() override;
    void key(std::string& name) override;
    void end_object() override;
    void start_array() override;
    void end_array() override;

    nlohmann::json take() { return std::move(root_); }

  private:
    nlohmann::json& place(nlohmann::json value);

    nlohmann::json root_;
    std::vector<nlohmann::json*> open_;
    std::string key_;
};

// `value` as a scalar event; a container gives a Null scalar (check the type first). A string's
// text is copied into `text`, which must outlive the result.
JsonScalar scalar_of(const nlohmann::json& value, std::string& text);

// Sends the events of `value` to `events`, members in the value's order. Iterative, so any
// depth is safe.
void replay(const nlohmann::json& value, JsonEvents& events);

}  // namespace admin_cli
