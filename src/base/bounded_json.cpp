/*
 * Checks the text size, then lets the library's SAX parser drive a builder that assembles the tree
 * itself. Scalars and newly opened containers alike go through place(), which puts them at the
 * root, at the end of the innermost open array, or under the pending key of the innermost open
 * object. The stack of frames holds the open containers, so its size is the current depth. A
 * callback that returns false ends the parse, and the entry function then returns the stored
 * error; otherwise it moves the root out.
 */
#include "base/bounded_json.h"

#include <unordered_map>
#include <vector>

namespace base {

namespace {

// Up to this many keys an object is searched in place; past it a hash index
// of its keys answers the lookups.
constexpr size_t kLinearKeys = 16;

class BoundedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  BoundedBuilder(size_t max_depth, const JsonObserver& observer) : max_depth_(max_depth), observer_(observer) {}

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool v) { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return scalar(Json(v)); }
  bool string(string_t& v) { return scalar(Json(std::move(v))); }
  // The SAX interface requires this callback, though JSON text has no binary values.
  bool binary(binary_t& v) { return scalar(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object(), JsonEvent::ObjectStart); }
  bool start_array(std::size_t) { return open(Json::array(), JsonEvent::ArrayStart); }
  bool key(string_t& k) {
    // The observer must see the key before the move below, which may leave k empty.
    notify(JsonEvent::Key, k);
    // The key waits in the frame until place() receives the value that follows it.
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(JsonEvent::ObjectEnd); }
  bool end_array() { return close(JsonEvent::ArrayEnd); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = JsonParseError{JsonParseError::Kind::Syntax, e.what()};
    return false;
  }

  Json& root() { return root_; }
  std::optional<JsonParseError>& error() { return error_; }

 private:
  struct Frame {
    Json* value;
    std::string key;
    // Key -> position, once the object holds more than kLinearKeys keys.
    std::unordered_map<std::string, size_t> index;
  };

  void notify(JsonEvent event, std::string_view key = {}) {
    // Calling an empty std::function throws, so a reader without an observer depends on this test.
    if (observer_) observer_(event, key);
  }

  bool scalar(Json v) {
    place(std::move(v));
    notify(JsonEvent::Value);
    return true;
  }

  bool open(Json container, JsonEvent event) {
    // Tested before the container is placed. With a limit of 2, "[[[" opens two frames and is
    // refused at the third bracket; with a limit of 0 only a scalar can be read.
    if (frames_.size() >= max_depth_) {
      error_ = JsonParseError{JsonParseError::Kind::TooDeep,
                              "nesting deeper than " + std::to_string(max_depth_) + " levels"};
      return false;
    }
    notify(event);
    // The slot stays where it is while the container is open: only the
    // innermost open container ever receives values.
    Json* slot = place(std::move(container));
    frames_.push_back(Frame{slot, {}, {}});
    return true;
  }

  bool close(JsonEvent event) {
    frames_.pop_back();
    notify(event);
    return true;
  }

  Json* place(Json v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.value->is_array()) {
      auto& array = f.value->get_ref<Json::array_t&>();
      array.push_back(std::move(v));
      return &array.back();
    }
    // The ordered map's own insertion and lookup search every key; its
    // storage is a vector of entries, used directly here.
    Json::object_t::Container& object = f.value->get_ref<Json::object_t&>();
    // The first 16 distinct keys are found by scanning. When the next key arrives the size is 16,
    // so the existing entries are indexed at positions 0 to 15 and the index answers from then on.
    // Once filled it never becomes empty again, so it must record each later insertion too.
    if (f.index.empty() && object.size() < kLinearKeys) {
      for (auto& entry : object) {
        if (entry.first == f.key) {
          // A repeated key may bring a container: it replaces the old value, and the returned slot
          // is the one filled next.
          entry.second = std::move(v);
          return &entry.second;
        }
      }
    } else {
      if (f.index.empty()) {
        for (size_t i = 0; i < object.size(); ++i) f.index.emplace(object[i].first, i);
      }
      // This runs before the entry is appended, so the current size is the position the new entry
      // will take. The index copies the key because the append below still needs it.
      auto [it, inserted] = f.index.try_emplace(f.key, object.size());
      if (!inserted) {
        object[it->second].second = std::move(v);
        return &object[it->second].second;
      }
    }
    object.emplace_back(std::move(f.key), std::move(v));
    return &object.back().second;
  }

  size_t max_depth_;
  // Only a reference is kept, so the observer must outlive the builder.
  const JsonObserver& observer_;
  std::vector<Frame> frames_;
  Json root_;
  std::optional<JsonParseError> error_;
};

}  // namespace

Result<Json, JsonParseError> parse_json_bounded(std::string_view text, const JsonLimits& limits,
                                                const JsonObserver& observer) {
  if (text.size() > limits.max_bytes)
    return Err<JsonParseError>{
        JsonParseError{JsonParseError::Kind::TooLarge, "text of " + std::to_string(text.size()) +
                                                           " bytes is larger than the limit of " +
                                                           std::to_string(limits.max_bytes) + " bytes"}};
  BoundedBuilder builder(limits.max_depth, observer);
  bool parsed = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
  // A refused depth has stored its own error before the parser stops, so it is reported as TooDeep
  // and not as a syntax error.
  if (!parsed || builder.error()) {
    if (builder.error()) return Err<JsonParseError>{std::move(*builder.error())};
    return Err<JsonParseError>{JsonParseError{JsonParseError::Kind::Syntax, "parse error"}};
  }
  return std::move(builder.root());
}

}  // namespace base
