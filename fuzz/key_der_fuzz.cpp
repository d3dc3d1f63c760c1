// The DER inside a key file, fed straight to the decoder so mutations need not survive Base64.
#include "admin/der_reader.hpp"
#include "admin/pkcs8_p256.hpp"
#include "core/error.hpp"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        admin_cli::decode_pkcs8_p256(std::span<const std::uint8_t>{data, size});
    } catch (const admin_cli::CoreError&) {
        // The decoder's refusal.
    }
    return 0;
}
