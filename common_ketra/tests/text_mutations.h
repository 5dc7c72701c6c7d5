// Seeded mutations of a text for the random-input tests of the readers: byte flips, spliced tokens, deleted,
// replaced, truncated and duplicated runs. Standard library only, so that any layer's tests can use it.
#pragma once

#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace text_mutations {

// Tokens for readers of JSON: its punctuation and literals, numbers at the edges of what a double or an
// integer holds, broken UTF-8, deep nesting, and the tokens of a reader's own.
inline std::vector<std::string> JsonTokens(std::initializer_list<const char*> more) {
    std::vector<std::string> tokens = {"{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "0", "-0",
                                       "-1", "1.5", "1e308", "1e400", "-1e300", "4294967297",
                                       "18446744073709551616", "\"\xC3\"", "\"\\ud800\"", " ", "\n",
                                       "[[[[[[[[", "]]]]]]]]"};
    tokens.insert(tokens.end(), more.begin(), more.end());
    return tokens;
}

// One to four mutations of `text`, splicing in tokens of `tokens` (which must not be empty); the result is
// cut to `max_size` bytes.
inline std::string Mutate(std::string text, const std::vector<std::string>& tokens, std::mt19937& rng,
                          std::size_t max_size = 4096) {
    const int steps = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int s = 0; s < steps; ++s) {
        const std::size_t at = text.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
        switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
            case 0:  // flip a byte
                if (!text.empty()) text[at % text.size()] = static_cast<char>(rng());
                break;
            case 1:  // insert a token
                text.insert(at, tokens[rng() % tokens.size()]);
                break;
            case 2:  // delete a run
                text.erase(at, std::uniform_int_distribution<std::size_t>(1, 8)(rng));
                break;
            case 3:  // replace a run by a token
                text.replace(at, std::uniform_int_distribution<std::size_t>(0, 6)(rng), tokens[rng() % tokens.size()]);
                break;
            case 4:  // truncate
                text.resize(at);
                break;
            default:  // duplicate a run
                text.insert(at, text.substr(at / 2, std::uniform_int_distribution<std::size_t>(1, 16)(rng)));
                break;
        }
        if (text.size() > max_size) text.resize(max_size);
    }
    return text;
}

// `text` with each `mark` byte replaced by one of `values` (which must not be empty), picked at random: a
// template's holes filled, for texts of a reader's own shape.
inline std::string FillMarks(std::string text, char mark, const std::vector<std::string>& values,
                             std::mt19937& rng) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        const std::string& value = values[rng() % values.size()];
        text.replace(at, 1, value);
        at += value.size();
    }
    return text;
}

// `count` of the templates, picked at random, each with its marks filled in the order given, joined by ", ":
// the items of a JSON list of a reader's own shape.
inline std::string RandomItems(const std::vector<std::string>& templates, int count,
                               const std::vector<std::pair<char, std::vector<std::string>>>& marks,
                               std::mt19937& rng) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        std::string item = templates[rng() % templates.size()];
        for (const auto& [mark, values] : marks) item = FillMarks(item, mark, values, rng);
        items += (i > 0 ? ", " : "") + item;
    }
    return items;
}

}  // namespace text_mutations
