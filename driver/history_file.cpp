#include "driver/history_file.h"

#include <algorithm>
#include <list>
#include <map>
#include <string_view>
#include <unordered_map>

#include "view/paint.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/form.h"
#include "model/records.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/locale_codec.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "platform/text_file.h"
#include "script/field_definition.h"
#include "script/lexical.h"
#include "script/script_reader.h"
#include "text/sjis.h"

namespace {

constexpr int LOCK_WAIT_MS = 2000;

constexpr const char* UNREAD_SUFFIX = ".bad";

bool history_open = false;
bool history_unread = false;  // the file could not be read whole
const Form* history_form = nullptr;  // whose histories the exit handler saves
FileTarget history_target;  // the file itself, links followed
std::string history_name;   // as the script named it, for the message

// Strings of a field, oldest first, of which only as many are kept as can
// still show in its history: with de-duplication an earlier equal one goes,
// and past the limit the oldest. Added to a history in this order, they
// leave it as all of them would.
class Newest {
public:
    void add(const char* text, int limit, bool dedup) {
        if (limit <= 0) return;
        if (dedup) {
            if (auto found = where_.find(text); found != where_.end()) {
                auto node = found->second;
                where_.erase(found);
                strings_.erase(node);
            }
        }
        strings_.emplace_back(text);
        if (dedup) where_.emplace(strings_.back(), std::prev(strings_.end()));
        while (strings_.size() > static_cast<std::size_t>(limit)) {
            where_.erase(strings_.front());
            strings_.pop_front();
        }
    }
    const std::list<std::string>& strings() const { return strings_; }

private:
    std::list<std::string> strings_;
    // Where each string stands, with de-duplication (the keys are the
    // strings in the list, which stay where they are).
    std::unordered_map<std::string_view, std::list<std::string>::iterator> where_;
};

// This session's recorded values per field.
std::map<int, Newest> recorded;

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

void append_field(std::string& out, char mark, int number, const StringNode* head) {
    if (head->next == head) return;
    out += mark;
    out += std::to_string(number);
    out += 'h';
    for (const StringNode* node = head->prev; node != head; node = node->prev) append_quoted(out, node->text);
    out += '\n';
}

// The strings of each field of the form in a history file, in the order
// they stand; `limits` gives the fields and their history limits.
std::map<int, Newest> read_history_strings(const Form& form, const std::string& name,
                                           const std::map<int, int>& limits) {
    const char mark = form.settings.history_mark;
    std::map<int, Newest> strings;
    TextFileHandle file(text_open(name.c_str()));
    if (!file) return strings;
    // Whole lines, as the script reader takes them: a value full of quotes
    // and backslashes is written on a line longer than a chunk.
    std::string line;
    char text[SCRIPT_LINE_SIZE];
    int field = 0;
    while (text_read_whole_line(file.get(), line)) {
        cut_line_end(line.data());
        const char* p = skip_blanks(line.c_str());
        if (*p == mark && is_digit(p[1])) {
            int number = 0;
            for (++p; is_digit(*p) && number < 100000; ++p) number = number * 10 + (*p - '0');
            if (fold_lower(*p) != 'h') {
                field = 0;
                continue;
            }
            field = number;
            p = skip_blanks(p + 1);
        }
        if (field == 0 || (*p != '"' && *p != '\'')) continue;
        auto limit = limits.find(field);
        if (limit != limits.end() && read_quoted_string(text, p)) strings[field].add(text, limit->second, form.history_settings.dedup);
    }
    return strings;
}

// Adds a value as a run does: de-duplicated, the oldest dropped past the
// limit (an indexed ring drops its own past the largest one).
void add_as_run(StringNode* head, int& count, int limit, const char* text, bool dedup) {
    if (history_add(head, text, dedup) != 0) return;
    count = std::min(count + 1, HISTORY_KEEP_MOST);
    if (count > limit) {
        ring_drop_oldest(head, count - limit);
        count = limit;
    }
}

// Holds the lock until the save is over, however it ends.
struct HeldLock {
    FileLock lock;
    ~HeldLock() { file_unlock(lock); }
};

}  // namespace

void open_history_file(const Form& form) {
    if (!form.settings.has_history_file) return;
    if (!form.settings.history_file_unset.empty()) {
        tell_at_first_painting(program_message(MSG_HISTORY_NOT_SAVED, "the history is not saved: %s is unset or empty",
                                               {form.settings.history_file_unset}));
        return;
    }
    const std::string& name = form.settings.history_file;
    FileTarget target = file_target(name);
    if (target.kind == TargetKind::Unusable) fail_cannot_open(name.c_str(), target.error);
    int error = 0;
    bool made = false;
    if (!file_check_writable(target, error, made)) fail_cannot_open(name.c_str(), error);
    // A file made here holds nothing this session lacks: it counts as read.
    if (made) text_file_count_as_read(target.path.c_str());
    if (target.kind == TargetKind::Missing) target.kind = TargetKind::Regular;
    history_name = name;
    history_target = target;
    history_open = true;
    history_form = &form;
}

bool history_file_open() { return history_open; }

void keep_unread_history() { history_unread = true; }

std::string unread_history_name(const Form& form) { return form.settings.history_file + UNREAD_SUFFIX; }

void history_note_recorded(int field, const char* text, int limit, bool dedup) {
    recorded[field].add(text, limit, dedup);
}

std::string format_histories(const Form& form) {
    std::string out;
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        if (is_editable_text(f)) append_field(out, form.settings.history_mark, f->number, f->strings);
    }
    return out;
}

std::string merge_histories(const Form& form, const std::string& file_name) {
    std::map<int, int> limits;
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        if (is_editable_text(f)) limits[f->number] = history_limit(f);
    }
    const bool dedup = form.history_settings.dedup;
    std::map<int, Newest> in_file = read_history_strings(form, file_name, limits);
    std::string out;
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        if (!is_editable_text(f)) continue;
        StringNode head;
        ring_init(&head);
        history_index_begin(&head);
        int count = 0;
        int limit = history_limit(f);
        // The file's strings come in as a script reads them, each in front
        // of the ones before, and the limit applies as at linking.
        for (const std::string& text : in_file[f->number].strings()) {
            if (history_add(&head, text.c_str(), dedup) == 0) count = std::min(count + 1, HISTORY_KEEP_MOST);
        }
        if (count > limit) {
            ring_drop_oldest(&head, count - limit);
            count = limit;
        }
        if (auto found = recorded.find(f->number); found != recorded.end()) {
            for (const std::string& text : found->second.strings()) add_as_run(&head, count, limit, text.c_str(), dedup);
        }
        history_index_end();
        append_field(out, form.settings.history_mark, f->number, &head);
        ring_clear(&head);
    }
    return out;
}

void save_histories() {
    if (!history_open) return;
    history_open = false;
    const std::string& path = history_target.path;
    int error = 0;
    if (history_target.kind == TargetKind::Stream) {
        // A device or a FIFO takes the text as it is and is never replaced.
        std::string text = format_histories(*history_form);
        if (!file_write_stream(path, codec_encoding_mark(text) + text, error)) {
            fail_cannot_write(history_name.c_str(), error);
        }
        return;
    }
    HeldLock held{file_lock(path, LOCK_WAIT_MS)};
    if (held.lock.result == LockResult::TimedOut) {
        message_stream().printf("zarvel: `%s' stays locked by another session: saved without the lock\n",
                                history_name.c_str());
    }
    // Under the lock no other save is under way: a new file of an earlier
    // save still beside the history was left by a session that was killed.
    if (held.lock.result == LockResult::Locked) file_remove_left_temporaries(path);
    // Read as this session found it: its rings hold everything. Saved by
    // another session since (or never read): this session's values are
    // added to what the file holds now.
    const bool unchanged = text_file_unchanged_since_read(path.c_str());
    std::string text = unchanged ? format_histories(*history_form) : merge_histories(*history_form, path);
    // What could not be read stays beside, as it was: the file itself (a
    // second name for it), which the new one then replaces.
    if (history_unread && unchanged) file_keep_as(path, path + UNREAD_SUFFIX);
    text = codec_encoding_mark(text) + text;
    // No file can be made beside it, or the new one cannot be written whole:
    // the old one stays as it is, never written over in place.
    if (file_replace(path, text, error) != ReplaceResult::Done) fail_cannot_write(history_name.c_str(), error);
}

void reset_history_file() {
    history_open = false;
    history_unread = false;
    history_form = nullptr;
    history_target = FileTarget{};
    history_name.clear();
    recorded.clear();
}
static const StateReset state_reset{"history file", ResetStage::driver, reset_history_file};
