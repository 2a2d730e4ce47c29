#include "model/records.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "errors/error_report.h"
#include "platform/heap.h"
#include "platform/state_reset.h"
#include "text/sjis.h"



// The reserve kept back from growth on the user's behalf.
static constexpr std::size_t GROWTH_RESERVE = 8192;

// The history index: while active, maps each text of the indexed ring to
// the first node (from the head along next) holding it. An open-addressing
// table of (hash, node) slots keeps the lookups cache-friendly; the key is
// the text of the node in the slot.
struct IndexSlot {
    std::size_t hash;
    StringNode* node;  // nullptr: empty; &index_tombstone: removed
};

static StringNode* index_head = nullptr;
static StringNode index_tombstone;
static std::vector<IndexSlot> index_slots;  // size a power of two, or empty
static std::size_t index_live = 0;
static std::size_t index_taken = 0;  // live slots and tombstones
static int index_nodes = 0;  // nodes of the ring indexed

static std::size_t index_hash(const char* text) { return std::hash<std::string_view>{}(text); }

// The live slot holding `text`, or nullptr.
static IndexSlot* index_find(const char* text, std::size_t hash) {
    if (index_slots.empty()) return nullptr;
    std::size_t mask = index_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        IndexSlot& slot = index_slots[i];
        if (!slot.node) return nullptr;
        if (slot.node != &index_tombstone && slot.hash == hash && std::strcmp(slot.node->text, text) == 0)
            return &slot;
    }
}

static void index_place(std::size_t hash, StringNode* node) {
    std::size_t mask = index_slots.size() - 1;
    std::size_t i = hash & mask;
    while (index_slots[i].node) i = (i + 1) & mask;
    index_slots[i] = IndexSlot{hash, node};
    ++index_live;
    ++index_taken;
}

static void index_grow() {
    std::size_t size = 64;
    while (size < 4 * (index_live + 1)) size *= 2;
    std::vector<IndexSlot> old(size, IndexSlot{0, nullptr});
    old.swap(index_slots);
    index_live = 0;
    index_taken = 0;
    for (const IndexSlot& slot : old)
        if (slot.node && slot.node != &index_tombstone) index_place(slot.hash, slot.node);
}

// Makes `node` the one found for its text.
static void index_set(StringNode* node) {
    std::size_t hash = index_hash(node->text);
    if (IndexSlot* slot = index_find(node->text, hash)) {
        slot->node = node;
        return;
    }
    if (2 * (index_taken + 1) > index_slots.size()) index_grow();
    index_place(hash, node);
}

// Forgets `node` when it is the one found for its text.
static void index_forget(StringNode* node) {
    IndexSlot* slot = index_find(node->text, index_hash(node->text));
    if (!slot || slot->node != node) return;
    slot->node = &index_tombstone;
    --index_live;
}

static StringNode* index_lookup(const char* text) {
    IndexSlot* slot = index_find(text, index_hash(text));
    return slot ? slot->node : nullptr;
}

static void index_clear() {
    index_slots.clear();
    index_slots.shrink_to_fit();
    index_live = 0;
    index_taken = 0;
    index_nodes = 0;
}

static void index_rebuild() {
    index_clear();
    // Walking from the oldest to the newest leaves the first along next.
    for (StringNode* p = index_head->prev; p != index_head; p = p->prev) {
        index_set(p);
        ++index_nodes;
    }
}

static void reset_history_index() { history_index_end(); }
static const StateReset state_reset{"form model", ResetStage::model, reset_history_index};

void* model_alloc(std::size_t size, OomSite site) {
    void* block = heap_alloc(size);
    if (!block) raise_out_of_memory(site);
    return block;
}

void model_free(void* block) { heap_free(block); }

bool memory_low(std::size_t size) { return !heap_can_alloc(size); }

// ---- Line lists

LineNode* append_line(LineNode* head, const char* text) {
    std::size_t length = std::strlen(text);
    auto* node = static_cast<LineNode*>(model_alloc(sizeof(LineNode) + length + 1, OOM_LINE_NODE));
    node->text = reinterpret_cast<char*>(node + 1);
    std::memcpy(node->text, text, length + 1);
    node->next = nullptr;
    LineNode* last = head;
    while (last->next) last = last->next;
    last->next = node;
    return node;
}

LineNode* push_line(LineNode* head, const char* text) {
    if (memory_low(GROWTH_RESERVE)) return nullptr;
    return append_line(head, text);
}

int top_line(LineNode* head, char* dest, int max) {
    if (!head->next) return 1;
    LineNode* last = head->next;
    while (last->next) last = last->next;
    sjis_copy(dest, last->text, max);
    return 0;
}

int top_line_length(const LineNode* head) {
    if (!head->next) return -1;
    const LineNode* last = head->next;
    while (last->next) last = last->next;
    return static_cast<int>(std::strlen(last->text));
}

int pop_line(LineNode* head) {
    if (!head->next) return 1;
    LineNode* before = head;
    while (before->next->next) before = before->next;
    model_free(before->next);
    before->next = nullptr;
    return 0;
}

void ring_take_place(StringNode* to, StringNode* from) {
    if (ring_empty(from)) {
        ring_init(to);
        return;
    }
    to->prev = from->prev;
    to->next = from->next;
    to->prev->next = to;
    to->next->prev = to;
    ring_init(from);
}

// ---- Entry lists

FieldEntry* add_entry(FieldEntry* list, int number, uint16_t kind, int first, int second,
                      const char* text, StringNode* collected) {
    auto* entry = static_cast<FieldEntry*>(model_alloc(sizeof(FieldEntry), OOM_ENTRY));
    entry->next = nullptr;
    entry->number = static_cast<int16_t>(number);
    entry->kind = kind;
    entry->first = static_cast<int16_t>(first);
    entry->second = static_cast<int16_t>(second);
    StringNode* head = new_string_node(text, 0, OOM_ENTRY);
    if (collected) ring_take_place(head, collected);
    entry->strings = head;
    entry->source = kept_source_name();
    entry->line = error_record.line;
    FieldEntry* last = list;
    while (last->next) last = last->next;
    last->next = entry;
    return entry;
}

FieldEntry* find_entry(FieldEntry* list, int number) {
    for (FieldEntry* e = list->next; e; e = e->next)
        if (e->number == number) return e;
    return nullptr;
}

void delete_entry(FieldEntry* list, int number) {
    for (FieldEntry* before = list; before->next; before = before->next) {
        FieldEntry* entry = before->next;
        if (entry->number != number) continue;
        before->next = entry->next;
        if (entry->strings == index_head) history_index_end();
        model_free(entry->strings);
        model_free(entry);
        return;
    }
}

// ---- String rings

StringNode* new_string_node(const char* text, int room, OomSite site) {
    std::size_t length = std::strlen(text);
    std::size_t size = room > 0 && static_cast<std::size_t>(room) > length ? static_cast<std::size_t>(room) : length;
    auto* node = static_cast<StringNode*>(model_alloc(sizeof(StringNode) + size + 1, site));
    node->text = reinterpret_cast<char*>(node + 1);
    std::memcpy(node->text, text, length + 1);
    node->prev = node;
    node->next = node;
    return node;
}

void ring_init(StringNode* head) {
    head->prev = head;
    head->next = head;
}

bool ring_empty(const StringNode* head) { return head->next == head; }

StringNode* ring_insert(StringNode* node, const char* text) {
    StringNode* fresh = new_string_node(text, 0, OOM_RING_NODE);
    fresh->prev = node;
    fresh->next = node->next;
    node->next->prev = fresh;
    node->next = fresh;
    // Right after the head it is the first node holding its text.
    if (node == index_head) {
        index_set(fresh);
        ++index_nodes;
    }
    return fresh;
}

static void unlink_node(StringNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

void ring_merge(StringNode* dest, StringNode* src, bool dedup) {
    if (ring_empty(src)) return;
    if (dedup) {
        for (StringNode* s = src->next; s != src; s = s->next) {
            for (StringNode* d = dest->next; d != dest; d = d->next) {
                if (std::strcmp(d->text, s->text) != 0) continue;
                unlink_node(d);
                model_free(d);
                break;
            }
        }
    }
    StringNode* first = src->next;
    StringNode* last = src->prev;
    StringNode* old_first = dest->next;
    dest->next = first;
    first->prev = dest;
    last->next = old_first;
    old_first->prev = last;
    ring_init(src);
    if (src == index_head) index_clear();
    if (dest == index_head) index_rebuild();
}

void ring_drop_oldest(StringNode* head, int n) {
    for (; n > 0 && !ring_empty(head); --n) {
        StringNode* oldest = head->prev;
        head->prev = oldest->prev;
        oldest->prev->next = head;
        // The oldest node is the first holding its text only if it is the only one.
        if (head == index_head) {
            index_forget(oldest);
            --index_nodes;
        }
        model_free(oldest);
    }
}

void ring_clear(StringNode* head) {
    StringNode* p = head->next;
    while (p != head) {
        StringNode* next = p->next;
        model_free(p);
        p = next;
    }
    ring_init(head);
    if (head == index_head) index_clear();
}

// The first node from the head along next whose text equals `text`, or
// the head when none does.
static StringNode* find_equal(StringNode* head, const char* text) {
    if (head == index_head) {
        StringNode* found = index_lookup(text);
        return found ? found : head;
    }
    StringNode* p = head->next;
    while (p != head && std::strcmp(p->text, text) != 0) p = p->next;
    return p;
}

int history_add(StringNode* head, const char* text, bool dedup) {
    if (dedup) {
        StringNode* equal = find_equal(head, text);
        if (equal != head) {
            if (equal != head->next) {
                unlink_node(equal);
                equal->prev = head;
                equal->next = head->next;
                head->next->prev = equal;
                head->next = equal;
            }
            return 1;
        }
    }
    if (memory_low(GROWTH_RESERVE)) return -1;
    ring_insert(head, text);
    // A ring read from a file (a history of a million strings) keeps no more
    // than any limit can: linking would drop the oldest ones anyway.
    if (head == index_head && index_nodes > HISTORY_KEEP_MOST) ring_drop_oldest(head, 1);
    return 0;
}

// While the index is active its ring changes only through history_add,
// ring_insert at the head, ring_drop_oldest, ring_merge and ring_clear,
// which keep the index in step; any other change needs a new begin.
void history_index_begin(StringNode* head) {
    index_head = head;
    index_rebuild();
}

bool history_index_on(const StringNode* head) { return head == index_head; }

void history_index_end() {
    index_head = nullptr;
    index_clear();
}

// ---- Position tree

int insert_position(PositionNode* root, int number, int width, int column, int row) {
    PositionNode** slot = nullptr;
    PositionNode* node = root;
    for (;;) {
        if (number < node->number) {
            slot = &node->left;
        } else if (number > node->number) {
            slot = &node->right;
        } else {
            return -1;
        }
        if (!*slot) break;
        node = *slot;
    }
    auto* fresh = static_cast<PositionNode*>(model_alloc(sizeof(PositionNode), OOM_POSITION_NODE));
    fresh->left = nullptr;
    fresh->right = nullptr;
    fresh->number = static_cast<int16_t>(number);
    fresh->width = static_cast<int16_t>(width);
    fresh->column = static_cast<int16_t>(column);
    fresh->row = static_cast<int16_t>(row);
    *slot = fresh;
    return 0;
}

void free_positions(PositionNode* node) {
    // Rotates left subtrees up instead of recursing: the tree is unbalanced
    // and may be as deep as it has nodes.
    while (node) {
        if (node->left) {
            PositionNode* left = node->left;
            node->left = left->right;
            left->right = node;
            node = left;
        } else {
            PositionNode* right = node->right;
            model_free(node);
            node = right;
        }
    }
}

// ---- Field ring

const Field* find_field(const Field* sentinel, int number) {
    for (const Field* f = sentinel->next; f != sentinel; f = f->next)
        if (f->number == number) return f;
    return nullptr;
}

Field* find_field(Field* sentinel, int number) {
    return const_cast<Field*>(find_field(static_cast<const Field*>(sentinel), number));
}

static Field* new_field(const PositionNode* position) {
    int width = position->width > 0 ? position->width : 0;
    auto* field = static_cast<Field*>(model_alloc(sizeof(Field) + static_cast<std::size_t>(width) + 1, OOM_FIELD));
    field->value = reinterpret_cast<char*>(field + 1);
    field->strings = new_string_node("", width, OOM_FIELD);  // width bytes and the terminator
    field->number = position->number;
    field->width = position->width;
    field->column = position->column;
    field->row = position->row;
    field->home = 0;
    field->flags = KIND_TEXT;
    field->history = Field::History{};
    field->choices = Field::Choices{};
    return field;
}

// `tree` is the position root or a subtree of it; the root itself (number
// -1) makes no field. Fields are made in ascending number order.
void build_field_ring(Field* sentinel, PositionNode* tree) {
    Field* last = sentinel;
    sentinel->prev = sentinel;
    sentinel->next = sentinel;
    std::vector<PositionNode*> pending;  // in-order walk without recursion
    PositionNode* node = tree;
    while (node || !pending.empty()) {
        while (node) {
            pending.push_back(node);
            node = node->left;
        }
        node = pending.back();
        pending.pop_back();
        if (node->number >= 0) {  // not the root
            Field* field = new_field(node);
            field->prev = last;
            field->next = sentinel;
            last->next = field;
            sentinel->prev = field;
            last = field;
        }
        node = node->right;
    }
}
