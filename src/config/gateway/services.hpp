/*
 * Defines the records for the db, ml and vapi sections, plus the bus table nested in vapi, with a
 * reader for each. In GatewayConfig the three sections are optional, so a missing section differs
 * from an empty one, which is read and may fail on required keys. The db and bus readers ignore
 * unknown keys; the ml and vapi readers reject them.
 */
#pragma once
// The gateway's connections to its database, its ml output and the platform bus.

#include "config/count_value.hpp"
#include "core/duration.hpp"
#include "config/duration_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

#include "config/toml.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace admin_cli {

struct DbConfig {
    std::string uri;
    // Zero is seen only in a record built without the reader, because kDb requires the key.
    std::uint32_t pool_size = 0;
    Duration timeout;

    friend bool operator==(const DbConfig&, const DbConfig&) = default;
};

// All three keys are required, so a `db` section is either complete or an error. Ignoring unknown
// keys doesn't hide a misspelt one here: the correct name is then reported as missing.
inline const RecordReader<DbConfig> kDb{"db",
                                        UnknownKeys::ignore,
                                        Positional::refused,
                                        {
                                            key("uri", &DbConfig::uri, read_text, required),
                                            key("pool_size", &DbConfig::pool_size, read_count, required),
                                            key("timeout", &DbConfig::timeout, read_duration, required),
                                        }};

struct MlConfig {
    std::optional<std::string> extractor_output;
    // Applies when the section is present without `window_size`; with no `ml` section there is no
    // record at all.
    Duration window_size{30, 0};

    friend bool operator==(const MlConfig&, const MlConfig&) = default;
};

inline const RecordReader<MlConfig> kMl{"ml",
                                        UnknownKeys::reject,
                                        Positional::refused,
                                        {
                                            key("extractor_output", &MlConfig::extractor_output, read_text),
                                            key("window_size", &MlConfig::window_size, read_duration),
                                        }};

// This default comes from the member itself, so it holds wherever a BusConfig is built without
// being read.
struct BusConfig {
    std::string path = "/opt/vantor4/var/bus.ipc";

    friend bool operator==(const BusConfig&, const BusConfig&) = default;
};

// The bus path has a default only for an absent `bus` key; a present table must name it.
inline const RecordReader<BusConfig> kBus{"bus",
                                          UnknownKeys::ignore,
                                          Positional::refused,
                                          {
                                              key("path", &BusConfig::path, read_text, required),
                                          }};

struct VapiConfig {
    std::string id = "holvane";
    // Not an optional, so there is a path in either case: `vapi = {}` keeps the default of
    // BusConfig, while `vapi = {bus = {}}` fails because kBus requires `path`.
    BusConfig bus;
    Duration timeout{10, 0};

    friend bool operator==(const VapiConfig&, const VapiConfig&) = default;
};

// Rejects unknown keys at its own level only; inside `bus` the rule of kBus applies, and extra
// keys there are ignored.
inline const RecordReader<VapiConfig> kVapi{"vapi",
                                            UnknownKeys::reject,
                                            Positional::refused,
                                            {
                                                key("id", &VapiConfig::id, read_text),
                                                key("bus", &VapiConfig::bus, std::cref(kBus)),
                                                key("timeout", &VapiConfig::timeout, read_duration),
                                            }};

}  // namespace admin_cli
