#pragma once
// Search in the texts of open documents and the batch replace: both work
// on texts the page hands over and touch no file; the replace across files
// reads them through the reader it is given.
#include <functional>
#include <optional>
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

// One file of a replace across files: its text as read and as replaced,
// when the replace changes it (count 0 and no texts otherwise), or missing.
struct FileReplaceOutcome {
  std::string path;
  bool missing = false;
  uint64_t count = 0;
  std::string original, text;
};
Json to_json(const FileReplaceOutcome& outcome);

// Reads a file's text: none when the file is missing, else the text or the
// message of the failure.
using FileReader = std::function<Result<std::optional<std::string>>(const std::string& path)>;

// Reads each file in turn and replaces in it. The first file that cannot be
// read fails the call with its reader's message, and a line on which the
// engine hits a limit with badRegex (as a workspace error text): either way
// nothing is answered, so nothing is written.
Result<std::vector<FileReplaceOutcome>, std::string> replace_in_files(std::string_view query,
                                                                      std::string_view replacement,
                                                                      const std::vector<std::string>& paths,
                                                                      const FileReader& read, const SearchOpts& opts,
                                                                      bool preserve_case);

// The replacement shaped after the letters of the matched text.
std::string case_preserved(std::string_view matched, std::string_view replacement);

}  // namespace workspace
