#pragma once
// Names that differ in bytes but not in what a reader sees: the same text in another Unicode
// normalization form (an accent precomposed, or as a base letter and a combining mark).

#include <string>
#include <string_view>

namespace admin_cli {

// The name in Normalization Form C; a name that is not UTF-8 comes back as it is.
std::string nfc_form(std::string_view name);

// True when nfc_form would return the name unchanged (every ASCII name is).
bool is_nfc(std::string_view name);

// The key under which names that an operator would take for one another meet: equal after NFC
// and ASCII case folding.
std::string lookalike_key(std::string_view name);

// The name with every character outside printable ASCII written as its code point ("e\u{301}"),
// and `\` and `"` escaped: what tells two names apart when they print alike. Bytes that are not
// UTF-8 come out as "\xff".
std::string spelled_out(std::string_view name);

// The name as a reader can tell it from its look-alikes: as it is in NFC, spelled out otherwise.
std::string distinguishable(std::string_view name);

}  // namespace admin_cli
