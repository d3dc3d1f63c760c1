#include "tls/pem_bundle_index.hpp"

#include "core/der_header.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace admin_cli {
namespace {

constexpr std::string_view begin_marker = "-----BEGIN ";
constexpr std::string_view end_marker = "-----END ";
constexpr std::string_view dashes = "-----";

bool is_certificate_label(std::string_view label) {
    return label == "CERTIFICATE" || label == "X509 CERTIFICATE" || label == "TRUSTED CERTIFICATE";
}

struct Line {
    std::size_t begin, end, next;  // `end` excludes the line break; `next` is the following line
};

Line line_at(std::string_view text, std::size_t begin) {
    std::size_t feed = text.find('\n', begin);
    std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
    std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    if (end > begin && text[end - 1] == '\r') --end;
    return {begin, end, next};
}

// The label of a "-----BEGIN label-----" or "-----END label-----" line, or nothing.
std::optional<std::string_view> marker_label(std::string_view line, std::string_view marker) {
    if (!line.starts_with(marker) || !line.ends_with(dashes) || line.size() < marker.size() + dashes.size())
        return std::nullopt;
    return line.substr(marker.size(), line.size() - marker.size() - dashes.size());
}

// Finds the subject in the decoded start of a certificate: Certificate and TBSCertificate are
// entered, then the optional version, serial number, signature algorithm, issuer and validity
// are stepped over.
DerRead locate_subject(std::span<const unsigned char> der, std::span<const unsigned char>& subject) {
    DerHeader header{};
    std::size_t at = 0;
    for (int level = 0; level < 2; ++level) {  // enter the two SEQUENCEs
        if (auto read = read_der_header(der.subspan(at), header); read != DerRead::ok) return read;
        if (header.identifier != 0x30) return DerRead::broken;
        at += header.header_size;
    }
    constexpr std::array<std::uint8_t, 5> skipped = {0xa0, 0x02, 0x30, 0x30, 0x30};
    for (std::size_t field = 0; field <= skipped.size(); ++field) {
        if (auto read = read_der_header(der.subspan(at), header); read != DerRead::ok) return read;
        if (field == skipped.size()) break;
        if (header.identifier != skipped[field]) {
            if (field == 0) continue;  // version 1 certificates carry no version field
            return DerRead::broken;
        }
        at += header.header_size + header.content_size;
        if (at > der.size()) return DerRead::need_more;
    }
    if (header.identifier != 0x30) return DerRead::broken;
    std::size_t size = header.header_size + header.content_size;
    if (der.size() - at < size) return DerRead::need_more;
    subject = der.subspan(at, size);
    return DerRead::ok;
}

// The white space OpenSSL's Base64 decoder passes over.
bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Appends the Base64 characters of the line at `at` and returns where the next line starts.
std::size_t append_line(std::string_view body, std::size_t at, std::string& quanta) {
    std::size_t feed = body.find('\n', at);
    std::size_t next = feed == std::string_view::npos ? body.size() : feed + 1;
    std::string_view line = body.substr(at, next - at);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    if (line.find(' ') == std::string_view::npos && line.find('\t') == std::string_view::npos &&
        line.find('\r') == std::string_view::npos) {
        quanta += line;
    } else {
        for (char c : line)
            if (!is_space(c)) quanta += c;
    }
    return next;
}

// Decodes the Base64 body in steps until the subject is in reach; most subjects end within the
// first few hundred bytes of a certificate of one to two kilobytes. Whole quanta of four
// characters go to EVP_DecodeBlock, which costs a third of the streaming decoder per character.
// `quanta` (the Base64 characters without white space) and `der` are scratch space.
std::optional<std::string> subject_of(std::string_view body, std::string& quanta, std::string& der) {
    constexpr std::size_t step = 128;  // characters, two lines of the usual width
    quanta.clear();
    if (der.size() < body.size() / 4 * 3 + 3) der.resize(body.size() / 4 * 3 + 3);
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    std::size_t decoded_characters = 0, decoded = 0;
    for (std::size_t at = 0;;) {
        while (at < body.size() && quanta.size() < decoded_characters + step) at = append_line(body, at, quanta);
        std::size_t ready = (quanta.size() - decoded_characters) / 4 * 4;
        if (at == body.size() && decoded_characters + ready != quanta.size()) return std::nullopt;  // a cut quantum
        if (ready > 0) {
            int produced = EVP_DecodeBlock(out + decoded,
                                           reinterpret_cast<const unsigned char*>(quanta.data() + decoded_characters),
                                           static_cast<int>(ready));
            if (produced < 0) return std::nullopt;
            decoded += static_cast<std::size_t>(produced);
            decoded_characters += ready;
        }
        std::span<const unsigned char> subject;
        switch (locate_subject({out, decoded}, subject)) {
        case DerRead::ok:
            return std::string(reinterpret_cast<const char*>(subject.data()), subject.size());
        case DerRead::broken:
            return std::nullopt;
        case DerRead::need_more:
            if (at == body.size()) return std::nullopt;
            break;
        }
    }
}

// The next line at or after `at` that starts with `marker`, or npos.
std::size_t find_line_starting(std::string_view text, std::string_view marker, std::size_t at) {
    for (;; ++at) {
        at = text.find(marker, at);
        if (at == std::string_view::npos || at == 0 || text[at - 1] == '\n') return at;
    }
}

}  // namespace

std::optional<std::vector<BundleCertificate>> index_pem_bundle(std::string_view text) {
    std::vector<BundleCertificate> certificates;
    std::string quanta, der;
    for (std::size_t at = 0; (at = find_line_starting(text, begin_marker, at)) != std::string_view::npos;) {
        Line begin = line_at(text, at);
        at = begin.next;
        auto label = marker_label(text.substr(begin.begin, begin.end - begin.begin), begin_marker);
        if (!label) continue;
        // The block runs to the first END line; a block without one, or with another label,
        // makes the whole text unreadable, as it does for OpenSSL's reader.
        std::size_t body = at;
        std::size_t end_at = find_line_starting(text, end_marker, body);
        if (end_at == std::string_view::npos) return std::nullopt;
        Line end = line_at(text, end_at);
        if (marker_label(text.substr(end.begin, end.end - end.begin), end_marker) != label) return std::nullopt;
        at = end.next;
        if (!is_certificate_label(*label)) continue;
        auto subject = subject_of(text.substr(body, end.begin - body), quanta, der);
        if (!subject) return std::nullopt;
        certificates.push_back({begin.begin, end.end, std::move(*subject)});
    }
    return certificates;
}

std::string name_shape(std::string_view der) {
    std::span<const unsigned char> rest(reinterpret_cast<const unsigned char*>(der.data()), der.size());
    auto rdns = take_der_element(rest, 0x30);
    if (!rdns || !rest.empty()) return {};
    std::string shape = "name";
    while (!rdns->empty()) {
        auto rdn = take_der_element(*rdns, 0x31);
        if (!rdn) return {};
        std::vector<std::string_view> types;
        while (!rdn->empty()) {
            auto attribute = take_der_element(*rdn, 0x30);
            auto type = attribute ? take_der_element(*attribute, 0x06) : std::nullopt;
            if (!type) return {};
            types.emplace_back(reinterpret_cast<const char*>(type->data()), type->size());
        }
        if (types.empty()) continue;
        std::sort(types.begin(), types.end());
        for (auto type : types) shape.append(1, static_cast<char>(type.size())).append(type);
        shape += '|';
    }
    return shape;
}

}  // namespace admin_cli
