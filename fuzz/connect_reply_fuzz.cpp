// A proxy's answer to CONNECT as the transport reads it: the first byte sets the size of the
// pieces the rest arrives in (0: all at once), the rest is the answer.
#include "http/http_reply.hpp"

#include <boost/system/system_error.hpp>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    try {
        (void)admin_cli::read_connect_reply({reinterpret_cast<const char*>(data + 1), size - 1}, data[0]);
    } catch (const boost::system::system_error&) {}
    return 0;
}
