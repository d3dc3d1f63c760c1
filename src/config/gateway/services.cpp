/*
 * Binds the keys of the db, ml, bus and vapi tables to their records and offers functions that
 * turn a section's node into a record. The bus has no function of its own, since it is read inside
 * the vapi section. None of the readers accepts the positional form.
 */
#include "config/gateway/services.hpp"

#include "config/duration_value.hpp"
#include "config/count_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

namespace admin_cli {
namespace {

// Unknown keys are ignored here but rejected for ml and vapi, so an extra key in `db` passes
// without an error.
const RecordReader<DbConfig> kDb{"db", UnknownKeys::ignore, Positional::refused, {
    key("uri", &DbConfig::uri, read_text, required),
    key("pool_size", &DbConfig::pool_size, read_count, required),
    key("timeout", &DbConfig::timeout, read_duration, required),
}};

const RecordReader<MlConfig> kMl{"ml", UnknownKeys::reject, Positional::refused, {
    key("extractor_output", &MlConfig::extractor_output, read_text),
    key("window_size", &MlConfig::window_size, read_duration),
}};

// The bus path has a default only for an absent `bus` key; a present table must name it.
const RecordReader<BusConfig> kBus{"bus", UnknownKeys::ignore, Positional::refused, {
    key("path", &BusConfig::path, read_text, required),
}};

// No key is required, so an empty `vapi` table is valid and gives a record of defaults.
const RecordReader<VapiConfig> kVapi{"vapi", UnknownKeys::reject, Positional::refused, {
    key("id", &VapiConfig::id, read_text),
    key("bus", &VapiConfig::bus, std::cref(kBus)),
    key("timeout", &VapiConfig::timeout, read_duration),
}};

}  // namespace

DbConfig read_db_section(const toml::node& value) { return kDb(value); }
MlConfig read_ml_section(const toml::node& value) { return kMl(value); }
VapiConfig read_vapi_section(const toml::node& value) { return kVapi(value); }

}  // namespace admin_cli
