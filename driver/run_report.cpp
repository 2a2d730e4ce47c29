/*
 * Copies the form's field values and sent command lines into one shared snapshot, then turns that
 * into an answers file and a JSON object. take() fills the snapshot for the note functions, and
 * write_record() and write_json() read it instead of the form, so edits made after the last run do
 * not reach them. Each noted run replaces the copy before it.
 */
#include "driver/run_report.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <vector>

#include "driver/commands.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/field_values.h"
#include "platform/locale_codec.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "platform/utf8_export.h"
#include "text/shell_quote.h"

namespace {

struct FieldValue {
    int number;
    std::string name;
    // Points at a string literal from kind_name(), so it stays valid without the form.
    const char* kind;
    std::string value;  // as the command lines get it (Shift-JIS)
    std::string label;  // a selection's current label
    std::string given;  // what an answers file gives to have it again
    bool recorded;      // read-only fields are not
};

struct Snapshot {
    bool taken = false;
    // Once true it stays true until reset_snapshot(), because only note_run_values() takes a new
    // copy after that.
    bool from_run = false;
    std::vector<FieldValue> fields;
    std::vector<std::string> commands;
};
Snapshot snapshot;

void reset_snapshot() { snapshot = Snapshot{}; }
const StateReset state_reset{"run report", ResetStage::driver, reset_snapshot};

const char* kind_name(const Field* f) {
    if (is_number(f)) return "number";
    if (is_select(f)) return "selection";
    if (is_template(f)) return "template";
    return "text";
}

void take(const Form& form, bool from_run) {
    snapshot.taken = true;
    snapshot.from_run = from_run;
    snapshot.fields.clear();
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        // The initializers follow FieldValue's member order, so a member added in the middle
        // shifts them; name, label and given start empty.
        FieldValue v{f->number, "", kind_name(f), std::string(field_text(f)), "", "", !is_read_only(f)};
        if (const FieldProperties* p = form.properties.find(f->number)) v.name = p->name;
        // The label without the blanks that pad it for the screen.
        if (is_select(f))
            v.label = is_typing(f) ? std::string(f->value) : std::string(trimmed_label(f, current_choice(f)));
        // A selection is recorded by its trimmed label; other fields, and a selection for which
        // is_typing() holds, by the raw value.
        v.given = is_select(f) && !is_typing(f) ? std::string(trimmed_label(f, current_choice(f)))
                                                : std::string(f->value);
        snapshot.fields.push_back(std::move(v));
    }
    // Without a run the list is empty, and the JSON then has "commands":[].
    snapshot.commands = from_run ? last_sent_lines() : std::vector<std::string>();
}

// Goes through the external encoding to reach UTF-8, which dump() needs: it throws on a string
// with invalid bytes.
std::string utf8(const std::string& internal) { return external_to_utf8(codec_out(internal)); }

void write_record(const std::string& path) {
    OutStream file;
    if (!file.open_file(path.c_str(), false)) fail_cannot_open(path.c_str(), errno);
    for (const FieldValue& v : snapshot.fields) {
        if (!v.recorded) continue;
        // A field without a name goes by its number: field 7 gives a line starting with 7=.
        file.puts(record_line(v.name.empty() ? std::to_string(v.number) : v.name, v.given).c_str());
    }
    // The puts() results above are not looked at; a failed write is reported from here.
    if (!file.close()) fail_cannot_write(path.c_str(), file.error());
}

void write_json(int status) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (const FieldValue& v : snapshot.fields) {
        nlohmann::ordered_json field;
        field["number"] = v.number;
        if (!v.name.empty()) field["name"] = v.name;
        field["kind"] = v.kind;
        field["value"] = utf8(v.value);
        // Compares the characters, since == on two char pointers would compare addresses.
        if (std::string(v.kind) == "selection") field["label"] = utf8(v.label);
        fields.push_back(std::move(field));
    }
    nlohmann::ordered_json commands = nlohmann::ordered_json::array();
    for (const std::string& line : snapshot.commands) commands.push_back(utf8(line));
    nlohmann::ordered_json report;
    report["fields"] = std::move(fields);
    report["commands"] = std::move(commands);
    report["status"] = status;
    // All ASCII (every other character as \u escapes): the bytes are the
    // same in every encoding the stream converts to.
    std::string text = report.dump(-1, ' ', true) + "\n";
    OutStream& out = std_output();
    // Ends a hold set by hold_lines_on_terminal() before the object is written.
    out.release();
    out.puts(text.c_str());
    flush_or_fail(out, "standard output");
}

}  // namespace

void note_run_values(const Form& form) { take(form, true); }

void note_leaving_values(const Form& form) {
    if (!snapshot.from_run) take(form, false);
}

std::string record_line(const std::string& field, const std::string& value) {
    std::string line = field + "=";
    shell_quote_append(line, value.data(), value.size());
    return line + "\n";
}

void write_run_report(const Form& form, int status) {
    // Covers an ending that reached neither note function.
    if (!snapshot.taken) take(form, false);
    const Settings& settings = form.settings;
    // The record file comes first, so a failure there ends the program before any JSON is written.
    if (!settings.record_file.empty() && snapshot.from_run) write_record(settings.record_file);
    if (settings.json_output) write_json(status);
}

void reset_run_report() { reset_snapshot(); }
