#include "manual/typed_words.h"

#include <algorithm>
#include <map>

#include "text/shell_quote.h"

namespace {

class WordReader {
public:
    WordReader(const PageOptions& page, FormFill& fill) : page_(page), fill_(fill) {
        for (std::size_t k = 0; k < page.options.size(); ++k) {
            for (const std::string& n : page.options[k].names) names_.emplace(n, k);
        }
    }

    // An option named exactly, or a long one by a prefix only it has.
    const PageOption* find(const std::string& name, std::size_t& index) const {
        auto it = names_.find(name);
        if (it != names_.end()) {
            index = it->second;
            return &page_.options[index];
        }
        if (name.size() < 4 || name.compare(0, 2, "--") != 0) return nullptr;
        const PageOption* found = nullptr;
        for (auto& [n, k] : names_) {
            if (n.compare(0, name.size(), name) != 0) continue;
            if (found && k != index) return nullptr;  // ambiguous
            found = &page_.options[k];
            index = k;
        }
        return found;
    }

    // Reads the word at `i` (and the value after it); returns the next word.
    std::size_t option_word(const std::vector<TypedWord>& words, std::size_t i) {
        const TypedWord& word = words[i];
        const std::string& w = word.value;
        std::size_t k = 0;
        std::size_t eq = w.find('=');
        if (w.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            const PageOption* o = find(w.substr(0, eq), k);
            // The value joined to its name goes in as the program gets it,
            // which the shell gives back only for a word it expands nowhere.
            std::string value = w.substr(eq + 1);
            if (o && !o->value.empty() && word.literal && set(k, full_name(*o, w.substr(0, eq)), &value)) return i + 1;
            return keep(word, i);
        }
        if (const PageOption* o = find(w, k)) {
            std::string spelling = full_name(*o, w);
            if (o->value.empty()) return set(k, spelling, nullptr) ? i + 1 : keep(word, i);
            // A value that may be left out is given joined, or not at all.
            if (o->value_optional || i + 1 >= words.size() || !set(k, spelling, &words[i + 1].typed)) return keep(word, i);
            return i + 2;
        }
        if (w.size() > 2 && w[1] != '-') return short_cluster(words, i);
        return keep(word, i);
    }

    std::size_t keep(const TypedWord& word, std::size_t i) {
        fill_.other_words.words.push_back(word.typed);
        if (!word.literal) fill_.other_words.expands = true;
        return i + 1;
    }

private:
    // Sets an option; false when it cannot take this (set already and not
    // to be given again, or a value its choices lack).
    bool set(std::size_t k, const std::string& spelling, const std::string* value) {
        OptionFill& f = fill_.options[k];
        const PageOption& o = page_.options[k];
        if (f.count > 0 && (value || !o.repeatable)) return false;
        if (f.count > 0 && f.spelling != spelling) return false;
        if (value && !o.choices.empty() && std::find(o.choices.begin(), o.choices.end(), *value) == o.choices.end())
            return false;
        ++f.count;
        f.spelling = spelling;
        if (value) f.value = *value;
        return true;
    }

    // The name a word stands for: itself, or the long name it begins.
    static std::string full_name(const PageOption& o, const std::string& typed) {
        for (const std::string& n : o.names) {
            if (n == typed) return n;
        }
        for (const std::string& n : o.names) {
            if (n.compare(0, typed.size(), typed) == 0) return n;
        }
        return typed;
    }

    // -xvzf a.tgz: each letter a flag; the first that takes a value takes
    // the rest of the word or the next word. Placed only when every letter
    // is known and can be set; otherwise the word is kept as typed.
    std::size_t short_cluster(const std::vector<TypedWord>& words, std::size_t i) {
        const TypedWord& word = words[i];
        const std::string& w = word.value;
        struct Step {
            std::size_t option;
            char letter;
            std::string value;
            bool takes_value;
        };
        std::vector<Step> steps;
        bool next_word = false;
        for (std::size_t c = 1; c < w.size(); ++c) {
            std::size_t k = 0;
            const PageOption* o = find(std::string("-") + w[c], k);
            if (!o) return keep(word, i);
            if (o->value.empty()) {
                steps.push_back({k, w[c], "", false});
                continue;
            }
            if (c + 1 < w.size() && word.literal) {
                steps.push_back({k, w[c], w.substr(c + 1), true});
            } else if (c + 1 == w.size() && !o->value_optional && i + 1 < words.size()) {
                steps.push_back({k, w[c], words[i + 1].typed, true});
                next_word = true;
            } else {
                return keep(word, i);
            }
            break;
        }
        // Nothing is set unless all of it can be.
        std::map<std::size_t, int> times;
        for (const Step& s : steps) {
            const PageOption& o = page_.options[s.option];
            const OptionFill& f = fill_.options[s.option];
            int before = f.count + times[s.option]++;
            if (before > 0 && (s.takes_value || !o.repeatable)) return keep(word, i);
            if (f.count > 0 && f.spelling != std::string("-") + s.letter) return keep(word, i);
            if (s.takes_value && !o.choices.empty() &&
                std::find(o.choices.begin(), o.choices.end(), s.value) == o.choices.end())
                return keep(word, i);
        }
        for (const Step& s : steps) set(s.option, std::string("-") + s.letter, s.takes_value ? &s.value : nullptr);
        return i + (next_word ? 2 : 1);
    }

    const PageOptions& page_;
    FormFill& fill_;
    std::multimap<std::string, std::size_t> names_;
};

}  // namespace

std::vector<TypedWord> words_as_typed(const std::vector<std::string>& values) {
    std::vector<TypedWord> words;
    for (const std::string& v : values) {
        TypedWord w;
        shell_quote_append(w.typed, v.data(), v.size());
        w.value = v;
        words.push_back(std::move(w));
    }
    return words;
}

FormFill read_typed_words(const PageOptions& page, const std::vector<TypedWord>& words) {
    FormFill fill;
    fill.options.resize(page.options.size());
    WordReader reader(page, fill);
    std::vector<const TypedWord*> positional;
    for (std::size_t i = 0; i < words.size();) {
        const TypedWord& w = words[i];
        if (w.value == "--" && !fill.end_of_options) {
            fill.end_of_options = true;
            ++i;
            continue;
        }
        if (!fill.end_of_options && w.value.size() > 1 && w.value[0] == '-') {
            i = reader.option_word(words, i);
            continue;
        }
        positional.push_back(&w);
        ++i;
    }
    // The arguments in order: those of one word take one each, from the
    // front before the first of several words and from the back after it;
    // that one takes the words between. Words beyond the fields go to the
    // last one.
    const std::vector<PageArgument>& args = page.arguments;
    fill.arguments.resize(args.empty() ? (positional.empty() ? 0 : 1) : args.size());
    if (fill.arguments.empty()) return fill;
    auto give = [&fill](std::size_t a, const TypedWord* w, bool front) {
        ArgumentFill& f = fill.arguments[a];
        if (front) {
            f.words.push_back(w->typed);
        } else {
            f.words.insert(f.words.begin(), w->typed);
        }
        if (!w->literal) f.expands = true;
    };
    std::size_t many = args.size();
    for (std::size_t a = 0; a < args.size(); ++a) {
        if (args[a].repeated) {
            many = a;
            break;
        }
    }
    if (many < args.size()) {
        std::size_t front = 0, back = positional.size();
        for (std::size_t a = 0; a < many && front < back; ++a) give(a, positional[front++], true);
        for (std::size_t a = args.size(); a > many + 1 && back > front; --a) give(a - 1, positional[--back], false);
        for (std::size_t p = front; p < back; ++p) give(many, positional[p], true);
        return fill;
    }
    for (std::size_t p = 0; p < positional.size(); ++p) give(std::min(p, fill.arguments.size() - 1), positional[p], true);
    return fill;
}
