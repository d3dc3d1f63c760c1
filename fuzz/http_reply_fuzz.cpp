// An HTTP reply as the transport reads it: the first byte sets the size of the pieces the rest
// arrives in (0: all at once), the rest is the reply. A 200 body then goes through the
// envelope; a redirect's Location is resolved against the request URL.
#include "core/error.hpp"
#include "http/http_reply.hpp"
#include "rpc/rpc_envelope.hpp"
#include "url/url.hpp"

#include <boost/system/system_error.hpp>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0];
    const std::string_view bytes{reinterpret_cast<const char*>(data + 1), size - 1};
    admin_cli::HttpReplyParts reply;
    try {
        reply = admin_cli::read_http_reply(bytes, piece);
    } catch (const boost::system::system_error&) {
        return 0;
    }
    try {
        if (reply.status == 200) (void)admin_cli::decode_reply(reply.body);
        if (!reply.location.empty())
            (void)admin_cli::resolve_url(admin_cli::parse_url("https://gw.example:8443/.holvane/rpc.admin"),
                                         reply.location)
                .text();
    } catch (const admin_cli::CoreError&) {}
    return 0;
}
