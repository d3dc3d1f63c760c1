// The text of an admin key file: PEM framing, Base64, then the PKCS#8 decoder.
#include "admin/key_file_text.hpp"
#include "core/error.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        admin_cli::decode_key_file_text(std::string_view{reinterpret_cast<const char*>(data), size});
    } catch (const admin_cli::CoreError&) {}
    return 0;
}
