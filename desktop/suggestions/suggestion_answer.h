// An engine's answer to a request for suggestions, in the OpenSearch
// suggestions form: [phrase, [completions], [descriptions]?, [addresses]?].
// Only the completions are taken.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace desktop::suggestions {

// What the list shows of one answer at most, and the most an answer may
// weigh; beyond that it is no answer.
inline constexpr std::size_t most_shown = 10;
inline constexpr std::size_t most_bytes = 64 * 1024;

struct answer {
    std::vector<std::string> entries; // in the engine's order, each once
    std::string problem; // why the text is no answer (for the debug log), empty when it is one
};

// The completions of the answer body: strings only, none empty, with tabs
// and line breaks made spaces, each once, at most most_shown of them.
answer read_answer(const std::string& body);

} // namespace desktop::suggestions
