#include "driver/history_file.h"

#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/form.h"
#include "platform/file_replace.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "script/settings.h"
#include "text/sjis.h"

namespace {

bool history_open = false;
const Form* history_form = nullptr;  // whose histories the exit handler saves
std::string history_path;  // the file itself
std::string history_name;  // as the script named it, for the message

void append_quoted(std::string& out, const char* text) {
    out += "\t\"";
    for (const char* p = text; *p; ++p) {
        // The second byte of a double-byte character may be a backslash;
        // it is no escape. A lead byte at the very end stands alone.
        if (is_lead(*p) && p[1] != '\0') {
            out += p[0];
            out += p[1];
            ++p;
            continue;
        }
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    out += "\"\n";
}

}  // namespace

void open_history_file(const Form& form) {
    if (!settings.has_history_file) return;
    const std::string& name = settings.history_file;
    // Opened for appending only to learn that it can be written: the old
    // histories stay until the new ones replace them at exit.
    OutStream probe;
    if (!probe.open_file(name.c_str(), true)) fail_cannot_open(name.c_str());
    probe.close();
    history_name = name;
    history_path = file_resolved_path(name);
    history_open = true;
    history_form = &form;
}

bool history_file_open() { return history_open; }

std::string format_histories(const Form& form) {
    std::string out;
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        if (!is_editable_text(f)) continue;
        const StringNode* head = f->strings;
        if (head->next == head) continue;
        out += settings.history_mark;
        out += std::to_string(f->number);
        out += 'h';
        for (const StringNode* node = head->prev; node != head; node = node->prev) {
            append_quoted(out, node->text);
        }
        out += '\n';
    }
    return out;
}

void save_histories() {
    if (!history_open) return;
    history_open = false;
    std::string text = format_histories(*history_form);
    ReplaceResult replaced = file_replace(history_path, text);
    if (replaced == ReplaceResult::Done) return;
    // No file can be made beside it (a directory without write permission):
    // write the file in place. A write that failed part-way (a full disk, the
    // file size limit) is not tried again in place, so the old file stays whole.
    if (replaced == ReplaceResult::NoTemporary && file_write_in_place(history_path, text)) return;
    if (replaced == ReplaceResult::NoTemporary) fail_cannot_open(history_name.c_str());
    fail_cannot_write(history_name.c_str());
}

void reset_history_file() {
    history_open = false;
    history_form = nullptr;
    history_path.clear();
    history_name.clear();
}
static const StateReset state_reset{"history file", ResetStage::driver, reset_history_file};
