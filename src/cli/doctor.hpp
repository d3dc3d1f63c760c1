#pragma once
// `doctor`: walks the path a run takes (configuration, endpoint, key file, name resolution,
// connection, TLS, one signed admin.test, the gateway's clock) and says at each step what it
// found, or why the path ends there. It writes no file and sends at most one request.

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

DoctorReport run_doctor(const Args& args, boost::asio::io_context& io);

}  // namespace admin_cli
