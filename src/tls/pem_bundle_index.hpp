#pragma once
// An index of the certificates in a PEM bundle by subject, built without parsing them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

struct BundleCertificate {
    std::size_t begin = 0;  // the PEM block, from its BEGIN line to the end of its END line
    std::size_t end = 0;
    std::string subject;  // the DER encoding of the subject name, as it stands in the certificate
};

// Reads the certificate blocks ("CERTIFICATE", "X509 CERTIFICATE", "TRUSTED CERTIFICATE") of a
// PEM text, decoding only as much of each as reaches the end of its subject; other blocks and
// text between blocks are passed over, as OpenSSL's PEM reader passes them over. Returns nothing
// when a certificate block is broken (no END line, bad Base64, no subject where the DER says),
// so that a damaged bundle trusts nothing rather than part of itself.
std::optional<std::vector<BundleCertificate>> index_pem_bundle(std::string_view text);

// What OpenSSL's comparison of names keeps of a DER name whatever the spelling of its values:
// the attribute types of each non-empty RDN, in sorted order. Names it counts as equal have the
// same shape, so names of other shapes need not be parsed to be ruled out. Empty for a DER text
// that is not a name.
std::string name_shape(std::string_view der);

}  // namespace admin_cli
