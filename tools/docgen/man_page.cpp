#include "generated_text.hpp"

namespace admin_cli::docgen {
namespace {

// Literal text for roff: backslashes kept, '-' as the minus sign a user types.
std::string literal(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// Prose for roff: a line must not start with a control character.
std::string prose(std::string_view text) {
    std::string out{text};
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string option_synopsis(const OptionEntry& option) {
    std::string out;
    for (const std::string& word : option_words(option)) {
        if (!out.empty()) out += ", ";
        out += "\\fB" + literal(word) + "\\fR";
    }
    if (!option.value_name.empty()) out += " \\fI" + literal(option.value_name) + "\\fR";
    return out;
}

std::string option_item(const OptionEntry& option) {
    std::string out = ".TP\n" + option_synopsis(option) + "\n" + prose(option.summary);
    if (!option.default_value.empty()) out += " (default: \\fI" + literal(option.default_value) + "\\fR)";
    out += ".";
    if (option.arity == Arity::Repeated) out += " May be given more than once.";
    if (option.required) out += " Required.";
    if (!option.excludes.empty()) out += " Cannot be combined with \\fB\\-\\-" + literal(option.excludes) + "\\fR.";
    return out + "\n";
}

std::string command_synopsis(const CommandEntry& command) {
    std::string out = "\\fB" + literal(command.path) + "\\fR";
    for (const OptionEntry& option : command.options) {
        std::string word = "\\fB" + literal(option_words(option).back()) + "\\fR";
        if (!option.value_name.empty()) word += " \\fI" + literal(option.value_name) + "\\fR";
        out += option.required ? " " + word : " [" + word + "]";
        if (option.arity == Arity::Repeated) out += "...";
    }
    for (const PositionalEntry& positional : command.positionals)
        out += " \\fI" + literal(positional.value_name) + "\\fR";
    return out;
}

constexpr const char* kHeader = R"(.TH ADMIN\-CLI 1 "" "admin\-cli )" ADMIN_CLI_VERSION R"(" "User Commands"
.SH NAME
admin\-cli \- administer a holvane gateway
.SH SYNOPSIS
.B admin\-cli
[\fIOPTIONS\fR] \fICOMMAND\fR [\fIARGUMENTS\fR]
.SH DESCRIPTION
.B admin\-cli
is the command\-line client of the holvane gateway's admin interface.
Each run does one thing: check that the admin interface answers, list the published
applications, manage groups and their members, manage users and their passwords, invalidate a
user, or issue an application token.
.PP
A run reads its configuration file, loads the operator's P\-256 key (creating it on first use),
sends one signed JSON\-RPC request to the gateway and prints a table, a token block, a
confirmation line or, with \fB\-\-json\fR, JSON.
Options of the program go before the command word.
Every command accepts \fB\-h\fR and \fB\-\-help\fR, and \fBhelp\fR [\fICOMMAND\fR...] shows the
help of any command.
)";

constexpr const char* kFooter = R"(.SH FILES
.TP
.I /etc/holvane/client.toml
The client configuration file read when \fB\-\-config\fR is not given: \fBurl\fR (required),
\fBkey_file\fR and \fBtimeout\fR.
.TP
.I /etc/holvane/config.toml
The gateway's own configuration file, read and checked in full when nothing exists at the
client file's path.
.TP
The admin key file
Named by \fBkey_file\fR, relative to the configuration file's directory.
A PKCS#8 PEM P\-256 key, created with mode 600 when it does not exist; an existing file is
never replaced.
.SH ENVIRONMENT
.TP
.B HOLVANE_LOG
\fBerror\fR, \fBwarn\fR, \fBinfo\fR or \fBdebug\fR: log records of that level and above on
standard error.
Unset, nothing is logged.
.TP
.BR SSL_CERT_FILE ", " SSL_CERT_DIR
Certificate authorities to trust for https instead of the system's.
.TP
.BR http_proxy ", " https_proxy ", " all_proxy ", " no_proxy
The proxy for http and https URLs, and the hosts reached directly; upper\-case names are
honoured too.
.TP
.B TZ
The time zone of the times shown in tables and the token block.
.SH EXIT STATUS
.TP
.B 0
Success, and help shown with \fB\-h\fR, \fB\-\-help\fR or \fBhelp\fR.
.TP
.B 1
A reported failure: one line starting with "Error: " on standard error.
.TP
.B 2
A usage error, or a command given without its subcommand.
.SH EXAMPLES
Check that the gateway answers and accepts the key:
.PP
.RS
.B admin\-cli test
.RE
.PP
Create a service user and add it to a group:
.PP
.RS
.nf
.B admin\-cli user create deploy\-bot \-\-service
.B admin\-cli group add\-user ops deploy\-bot
.fi
.RE
.PP
Issue a token for one application, valid for 30 days, as JSON:
.PP
.RS
.B admin\-cli \-j user issue\-app\-token \-\-user deploy\-bot \-\-app wiki.example.test \-\-exp 30
.RE
.SH SEE ALSO
The commented example configuration in
.IR /usr/share/doc/admin\-cli/examples/client.toml .
)";

}  // namespace

std::string man_page() {
    std::string out = kHeader;
    out += ".SH COMMANDS\n";
    for (const CommandView& view : command_views()) {
        const CommandEntry& command = *view.entry;
        if (command.path.empty() || view.is_group()) continue;
        out += ".TP\n" + command_synopsis(command) + "\n" + prose(command.summary) + ".\n";
        if (!command.options.empty()) {
            out += ".RS\n";
            for (const OptionEntry& option : command.options) out += option_item(option);
            out += ".RE\n";
        }
    }
    out += ".TP\n\\fBhelp\\fR [\\fICOMMAND\\fR...]\nPrint the help of the program or of the given command.\n";
    out += ".SH OPTIONS\n";
    for (const OptionEntry& option : command_table().front().options) out += option_item(option);
    out += ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nPrint help.\n";
    return out + kFooter;
}

}  // namespace admin_cli::docgen
