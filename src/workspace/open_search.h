#pragma once
// Search in the texts of open documents and the batch replace: both work
// on texts the page hands over and touch no file.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "workspace/search.h"

namespace workspace {

struct TextFileInput {
  std::string path;
  std::string name;
  std::string content;
};
Result<TextFileInput> read_text_file_input(const Json& v);

struct ReplaceTextInput {
  std::string path;
  std::string text;
};
Result<ReplaceTextInput> read_replace_text_input(const Json& v);

struct ReplaceOutcome {
  std::string path;
  std::string text;
  uint64_t count = 0;
};
Json to_json(const ReplaceOutcome& outcome);

// A line on which the engine hits its match, depth or heap limit sets
// `truncated`: it was not fully searched.
WsResult<SearchResult> search_open_files(std::string_view query, const std::vector<TextFileInput>& files,
                                         const SearchOpts& opts);
// A line on which the engine hits a limit fails the whole call (badRegex):
// nothing is replaced rather than a part.
WsResult<std::vector<ReplaceOutcome>> replace_text_batch(std::string_view query, std::string_view replacement,
                                                         const std::vector<ReplaceTextInput>& items,
                                                         const SearchOpts& opts, bool preserve_case);

// The replacement shaped after the letters of the matched text.
std::string case_preserved(std::string_view matched, std::string_view replacement);

}  // namespace workspace
