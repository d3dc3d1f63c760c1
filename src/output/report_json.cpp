/*
 * Writes each report as one JSON object through a single JsonWriter, in the order in which the
 * text appears. The helpers append a nested value to the writer they are given, so the caller must
 * name the member first. Each member call takes the member's position within its own object,
 * counted from 0. The records come last and are written by write_json_records from the layout.
 */
#include "output/report_json.hpp"

#include "output/json_form.hpp"

namespace admin_cli {
namespace {

// About what a row takes pretty-printed, so that the text grows once or not at all.
constexpr std::size_t kRowBytes = 256;

void write_header(JsonWriter& writer, const ReportHeader& header) {
    writer.open('{');
    writer.member(0, "gateway");
    writer.text(header.gateway);
    writer.member(1, "time");
    writer.text(header.time);
    writer.member(2, "fingerprint");
    writer.text(header.fingerprint);
    writer.close('}');
}

void write_apps(JsonWriter& writer, const std::vector<AppAccess>& apps) {
    // Without applications the member is still an array, an empty one.
    if (apps.empty()) {
        writer.literal("[]");
        return;
    }
    writer.open('[');
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const AppAccess& app = apps[i];
        writer.next_item(i);
        writer.open('{');
        writer.member(0, "app");
        writer.text(app.app);
        writer.member(1, "hosts");
        writer.text_list(app.hosts);
        writer.member(2, "rows");
        writer.number(app.rows);
        writer.member(3, "users");
        writer.number(app.users);
        writer.member(4, "groups");
        writer.number(app.groups);
        writer.close('}');
    }
    writer.close(']');
}

}  // namespace

std::string report_access_json(const ReportHeader& header, const std::vector<AccessRow>& rows,
                               const RecordLayout& layout, const std::vector<AppAccess>* apps) {
    // An estimate, not a limit: 10 rows give 10 * 256 + 512 = 3072 bytes, the 512 being for what
    // surrounds the rows.
    JsonWriter writer{layout.rows.size() * kRowBytes + 512, false};
    writer.open('{');
    writer.member(0, "header");
    write_header(writer, header);
    // The position of "rows" depends on whether "apps" comes before it: 2 with `apps`, 1 without,
    // hence a running number.
    std::size_t member = 1;
    if (apps != nullptr) {
        writer.member(member++, "apps");
        write_apps(writer, *apps);
    }
    writer.member(member, "rows");
    write_json_records(writer, rows, layout);
    writer.close('}');
    return std::move(writer).finish();
}

std::string report_hygiene_json(const ReportHeader& header, const Duration& inactive,
                                const std::vector<Finding>& findings, const RecordLayout& layout) {
    JsonWriter writer{layout.rows.size() * kRowBytes + 512, false};
    writer.open('{');
    writer.member(0, "header");
    write_header(writer, header);
    writer.member(1, "inactive_seconds");
    writer.number(inactive.seconds);
    writer.member(2, "findings");
    write_json_records(writer, findings, layout);
    writer.close('}');
    return std::move(writer).finish();
}

std::string report_diff_json(const ReportHeader& old_header, const ReportHeader& new_header,
                             const std::vector<AccessChange>& changes, const RecordLayout& layout,
                             const AccessCounts& counts) {
    // Two headers are written here, so the allowance beside the rows is 1024 bytes.
    JsonWriter writer{layout.rows.size() * kRowBytes + 1024, false};
    writer.open('{');
    writer.member(0, "old");
    write_header(writer, old_header);
    writer.member(1, "new");
    write_header(writer, new_header);
    // The counts are written as the caller gives them, not derived from the layout, so they need
    // not match the number of changes listed.
    writer.member(2, "gained");
    writer.number(counts.gained);
    writer.member(3, "lost");
    writer.number(counts.lost);
    writer.member(4, "changes");
    write_json_records(writer, changes, layout);
    writer.close('}');
    return std::move(writer).finish();
}

}  // namespace admin_cli
