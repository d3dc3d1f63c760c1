#pragma once
// Which of the two shapes a configuration document has, and, when it has neither, why: the
// first reason each shape's reader gave.

#include "config/client_config.hpp"
#include "config/gateway/config.hpp"
#include "config/read_error.hpp"
#include "core/error.hpp"

#include "config/toml.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace admin_cli {

enum class ConfigShape { Client, Gateway };

// "client" or "gateway", as the log and the configuration report write it.
std::string_view shape_name(ConfigShape shape);

using ConfigVariant = std::variant<ClientConfig, GatewayConfig>;

// Why a document is not a file of one shape: the first failure of that shape's reader.
struct ConfigReason {
    ConfigShape shape;
    std::string key_path;                    // "listener[0].tls.cert"; empty for the document
    std::optional<SourcePosition> position;  // of the value, or of the table missing a key
    std::string problem;                     // "missing key", "unknown key", "found a string", ...
    std::string expected;                    // the form the reader wanted, in its own words
    std::optional<std::string> suggestion;   // the record's key an unknown key is near

    friend bool operator==(const ConfigReason&, const ConfigReason&) = default;
};

// The one message a run shows for a document of neither shape, with the reasons beside it
// for those who explain it (`config check`, the doctor).
class ConfigShapeError : public CoreError {
  public:
    explicit ConfigShapeError(std::vector<ConfigReason> reasons);
    const std::vector<ConfigReason>& reasons() const noexcept { return reasons_; }

  private:
    std::vector<ConfigReason> reasons_;
};

// The first shape whose rules the whole document meets; throws ConfigShapeError otherwise.
ConfigVariant decide_shape(const toml::table& document);

// The reasons the document fits neither shape, the shape whose reader got further first (the
// client file on a tie, as it is tried first); empty when the document fits a shape.
std::vector<ConfigReason> explain_config_failure(const toml::table& document);

// One line: "as a client file: line 1, column 1: `uri`: unknown key; did you mean `url`?".
std::string reason_text(const ConfigReason& reason);

}  // namespace admin_cli
