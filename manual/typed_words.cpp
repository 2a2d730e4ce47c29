#include "manual/typed_words.h"

#include <algorithm>
#include <map>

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

    // Sets an option; false when it was set already and cannot be again.
    bool set(std::size_t k, const std::string& spelling, const std::string* value) {
        OptionFill& f = fill_.options[k];
        const PageOption& o = page_.options[k];
        if (f.count > 0 && (value || !o.repeatable)) return false;
        if (f.count > 0 && f.spelling != spelling) return false;
        // A value the page's list lacks has no place in its choice.
        if (value && !o.choices.empty() && std::find(o.choices.begin(), o.choices.end(), *value) == o.choices.end())
            return false;
        ++f.count;
        f.spelling = spelling;
        if (value) f.value = *value;
        return true;
    }

    // Reads the word at `i` (and the value after it); returns the next word.
    std::size_t option_word(const std::vector<std::string>& words, std::size_t i) {
        const std::string& w = words[i];
        std::size_t k = 0;
        std::size_t eq = w.find('=');
        if (w.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            const PageOption* o = find(w.substr(0, eq), k);
            std::string value = w.substr(eq + 1);
            if (o && !o->value.empty() && set(k, o->names[0] == w.substr(0, eq) ? w.substr(0, eq) : full_name(*o, w.substr(0, eq)), &value))
                return i + 1;
            fill_.other_words.push_back(w);
            return i + 1;
        }
        if (const PageOption* o = find(w, k)) {
            std::string spelling = full_name(*o, w);
            if (o->value.empty() || o->value_optional) {
                if (o->value.empty() && set(k, spelling, nullptr)) return i + 1;
                fill_.other_words.push_back(w);
                return i + 1;
            }
            if (i + 1 < words.size() && set(k, spelling, &words[i + 1])) return i + 2;
            fill_.other_words.push_back(w);
            return i + 1;
        }
        if (w.size() > 2 && w[1] != '-') return short_cluster(words, i);
        fill_.other_words.push_back(w);
        return i + 1;
    }

private:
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

    // -xvzf a.tgz: each letter a flag, the first that takes a value takes
    // the rest of the word or the next word. Placed only when every letter is
    // known; otherwise the word is kept as it is.
    std::size_t short_cluster(const std::vector<std::string>& words, std::size_t i) {
        const std::string& w = words[i];
        struct Step {
            std::size_t option;
            std::string value;
            bool takes_value;
        };
        std::vector<Step> steps;
        bool next_word = false;
        for (std::size_t c = 1; c < w.size(); ++c) {
            std::size_t k = 0;
            const PageOption* o = find(std::string("-") + w[c], k);
            if (!o) return keep(w, i);
            if (o->value.empty()) {
                steps.push_back({k, "", false});
                continue;
            }
            if (c + 1 < w.size()) {
                steps.push_back({k, w.substr(c + 1), true});
            } else if (!o->value_optional && i + 1 < words.size()) {
                steps.push_back({k, words[i + 1], true});
                next_word = true;
            } else {
                return keep(w, i);
            }
            break;
        }
        // Nothing is set unless all of it can be.
        std::map<std::size_t, int> times;
        for (const Step& s : steps) {
            const OptionFill& f = fill_.options[s.option];
            int before = f.count + times[s.option]++;
            if (before > 0 && (s.takes_value || !page_.options[s.option].repeatable)) return keep(w, i);
        }
        for (const Step& s : steps) set(s.option, page_.options[s.option].names[0].size() == 2 ? page_.options[s.option].names[0] : std::string("-") + short_letter(s.option), s.takes_value ? &s.value : nullptr);
        return i + (next_word ? 2 : 1);
    }

    char short_letter(std::size_t k) const {
        std::string s = short_name(page_.options[k]);
        return s.empty() ? '?' : s[1];
    }

    std::size_t keep(const std::string& w, std::size_t i) {
        fill_.other_words.push_back(w);
        return i + 1;
    }

    const PageOptions& page_;
    FormFill& fill_;
    std::multimap<std::string, std::size_t> names_;
};

}  // namespace

FormFill read_typed_words(const PageOptions& page, const std::vector<std::string>& words) {
    FormFill fill;
    fill.options.resize(page.options.size());
    WordReader reader(page, fill);
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < words.size();) {
        const std::string& w = words[i];
        if (w == "--" && !fill.end_of_options) {
            fill.end_of_options = true;
            ++i;
            continue;
        }
        if (!fill.end_of_options && w.size() > 1 && w[0] == '-') {
            i = reader.option_word(words, i);
            continue;
        }
        positional.push_back(w);
        ++i;
    }
    // The arguments in order: those of one word take one each, from the
    // front before the first of several words and from the back after it;
    // that one takes the words between. Words beyond the fields go to the
    // last one.
    const std::vector<PageArgument>& args = page.arguments;
    fill.arguments.resize(args.empty() ? (positional.empty() ? 0 : 1) : args.size());
    if (fill.arguments.empty()) return fill;
    std::size_t many = args.size();
    for (std::size_t a = 0; a < args.size(); ++a) {
        if (args[a].repeated) {
            many = a;
            break;
        }
    }
    std::size_t front = 0, back = positional.size();
    if (many < args.size()) {
        for (std::size_t a = 0; a < many && front < back; ++a) fill.arguments[a].push_back(positional[front++]);
        for (std::size_t a = args.size(); a > many + 1 && back > front; --a) fill.arguments[a - 1].insert(fill.arguments[a - 1].begin(), positional[--back]);
        for (std::size_t p = front; p < back; ++p) fill.arguments[many].push_back(positional[p]);
        return fill;
    }
    for (std::size_t p = 0; p < positional.size(); ++p) {
        std::size_t a = std::min(p, fill.arguments.size() - 1);
        fill.arguments[a].push_back(positional[p]);
    }
    return fill;
}
