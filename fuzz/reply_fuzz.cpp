// A gateway reply body: the envelope, then every record decoder on whatever result it holds.
#include "core/error.hpp"
#include "rpc/record_decode.hpp"
#include "rpc/rpc_envelope.hpp"

#include <cstdint>
#include <string_view>

namespace {

// Swallows a CoreError and nothing else, so a refusal by one decoder does not keep the next from
// running, while any other exception escapes and stops the fuzzer.
template <typename Decode>
void attempt(Decode decode) {
    try {
        decode();
    } catch (const admin_cli::CoreError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json result;
    try {
        result = admin_cli::decode_reply(std::string_view{reinterpret_cast<const char*>(data), size});
    } catch (const admin_cli::CoreError&) {
        // A body that the envelope refuses leaves no result for the record decoders.
        return 0;
    }
    attempt([&] { admin_cli::decode_nothing(result); });
    attempt([&] { admin_cli::decode_empty(result); });
    attempt([&] { admin_cli::decode_app_list(result); });
    attempt([&] { admin_cli::decode_group_list(result); });
    attempt([&] { admin_cli::decode_user_list(result); });
    attempt([&] { admin_cli::decode_token_info(result); });
    return 0;
}
