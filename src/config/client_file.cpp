/*
 * Describes the client file as a table of keys and readers, and turns a parsed TOML document into
 * a ClientConfig through it.
 */
#include "config/client_file.hpp"

#include "config/duration_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

namespace admin_cli {
namespace {

// The strictness matters to decide_shape, which tries this reader first: refusing unknown keys and
// requiring `url` keeps other files from passing as a client file.
const RecordReader<ClientConfig> kClientFile{"client",
                                             UnknownKeys::reject,
                                             Positional::refused,
                                             {
                                                 key("key_file", &ClientConfig::key_file, read_text),
                                                 key("url", &ClientConfig::url, read_text, required),
                                                 key("timeout", &ClientConfig::timeout, read_duration),
                                             }};

}  // namespace

ClientConfig read_client_file(const toml::table& document) {
    return kClientFile(document);
}

}  // namespace admin_cli
