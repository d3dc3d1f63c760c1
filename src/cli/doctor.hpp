#pragma once
// `doctor`: walks the path a run takes (configuration, endpoint, key file, name resolution,
// connection, TLS, one signed admin.test, the gateway's clock) and says at each step what it
// found, or why the path ends there. It writes no file and sends one signed request, following
// its redirects as a run does.

#include "command/args.hpp"

#include <string>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

struct DoctorReport {
    std::string text;     // for standard output
    bool failed = false;  // some check failed: exit status 1
};

// With -s the text is empty: the status alone tells.
DoctorReport run_doctor(const Args& args, const DoctorCommand& command, boost::asio::io_context& io);

}  // namespace admin_cli
