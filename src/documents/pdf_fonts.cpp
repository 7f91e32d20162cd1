/*
 * Shrinks a PDF by cutting its embedded TrueType programs down to the glyphs the file uses.
 * Document reads the object table through Lexer; find_font_programs picks the fonts whose codes
 * are glyph numbers, find_drawing and scan_content gather the codes shown, subset_program has
 * HarfBuzz cut each program, and Document::rewrite joins the pieces into a new file. Glyph numbers
 * stay as they were, so the other objects are copied byte for byte. A structure or content stream
 * that cannot be read ends the pass with no result, while a program that cannot be cut is merely
 * left whole.
 */
#include "documents/pdf_fonts.h"

#include <fcntl.h>
#include <hb-subset.h>
#include <hb.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/atomic_write.h"

namespace pdf_fonts {
namespace {

// Bounds that keep a hostile or broken file from costing without end.
constexpr int kMaxDepth = 64;
// Tested before each growth step in inflate_bytes, so the output may pass 268,435,456 bytes by up
// to one step.
constexpr size_t kMaxInflated = size_t{256} << 20;
// Applies only where compact_pdf_file reads from disk; subset_fonts takes whatever size its caller
// holds.
constexpr size_t kMaxFileBytes = size_t{1} << 30;
// Bounds last minus first in a widths range, so one three-number entry can add at most 65,537
// glyphs.
constexpr long long kMaxGlyphRange = 65536;

// The six white-space bytes of PDF, NUL among them; other control bytes count as regular
// characters and become part of names and keywords.
bool is_space(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool is_delimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
// Bytes from 128 up are regular too, which is why callers cast to unsigned char before asking.
bool is_regular(unsigned char c) { return !is_space(c) && !is_delimiter(c); }
int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One parsed object of any kind; `kind` decides which fields mean something. A Real keeps no
// number and a Ref drops its generation, since the pass needs neither.
struct Value {
  enum class Kind { Null, Bool, Int, Real, Name, String, Array, Dict, Ref, Keyword };
  Kind kind = Kind::Null;
  long long integer = 0;  // Int, Bool, and the object number of a Ref
  std::string text;       // Name (without "/"), String bytes, Keyword
  std::vector<Value> items;
  // Kept in file order and not checked for repeated keys.
  std::vector<std::pair<std::string, Value>> entries;

  // Gives null for anything but a dictionary, so it can be asked of any object without a check
  // first. The first of repeated keys wins. A reference is returned as it stands;
  // Document::resolve follows it.
  const Value* get(std::string_view key) const {
    if (kind != Kind::Dict) return nullptr;
    for (const auto& [k, v] : entries)
      if (k == key) return &v;
    return nullptr;
  }
  bool is_name(std::string_view name) const { return kind == Kind::Name && text == name; }
};

// The tokens and objects of PDF syntax, over one range of bytes.
class Lexer {
 public:
  explicit Lexer(std::string_view text, size_t pos = 0) : s_(text), pos_(pos) {}

  size_t pos() const { return pos_; }
  // Clamped because substr in `keyword` throws when the position lies past the end.
  void seek(size_t pos) { pos_ = std::min(pos, s_.size()); }
  bool at_end() {
    skip_space();
    return pos_ >= s_.size();
  }

  void skip_space() {
    while (pos_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (is_space(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  // One object: false on a syntax error or an unexpected closing bracket.
  bool value(Value& out, int depth = 0) {
    // Arrays and dictionaries pass depth + 1 down, so nested brackets cannot exhaust the stack.
    if (depth > kMaxDepth) return false;
    skip_space();
    if (pos_ >= s_.size()) return false;
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    out = Value{};
    if (c == '/') return name(out);
    if (c == '(') return literal_string(out);
    if (c == '<') {
      // The two-character test has to come first, as a hex string opens with the same "<".
      if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '<') return dict(out, depth);
      return hex_string(out);
    }
    if (c == '[') return array(out, depth);
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) return number(out);
    // Of the delimiters only ")", ">", "]", "{" and "}" get this far; none of them can start an
    // object.
    if (!is_regular(c)) return false;
    const size_t start = pos_;
    while (pos_ < s_.size() && is_regular(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    out.text.assign(s_.substr(start, pos_ - start));
    if (out.text == "true" || out.text == "false") {
      out.kind = Value::Kind::Bool;
      out.integer = out.text == "true";
    } else if (out.text == "null") {
      out.kind = Value::Kind::Null;
    } else {
      out.kind = Value::Kind::Keyword;
    }
    return true;
  }

  // The keyword next in line, read only when it is one.
  bool keyword(std::string_view word) {
    skip_space();
    if (s_.substr(pos_, word.size()) != word) return false;
    const size_t after = pos_ + word.size();
    // The word must end here: "n" is not found at the start of "null", nor "obj" in "object".
    if (after < s_.size() && is_regular(static_cast<unsigned char>(s_[after]))) return false;
    pos_ = after;
    return true;
  }

  // Goes through `number`, so "12 0 R" is a reference and is refused, while "12 0 obj" yields 12
  // and leaves the position just after it. On failure the position returns to the start of the
  // token.
  bool integer(long long& out) {
    skip_space();
    const size_t start = pos_;
    Value v;
    if (!number(v) || v.kind != Value::Kind::Int) {
      pos_ = start;
      return false;
    }
    out = v.integer;
    return true;
  }

 private:
  bool name(Value& out) {
    ++pos_;
    out.kind = Value::Kind::Name;
    while (pos_ < s_.size() && is_regular(static_cast<unsigned char>(s_[pos_]))) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      // "#" with two hex digits stands for one byte: "A#42" becomes "AB". Resource keys and the
      // operands of Tf both pass through here, so two spellings of one font name still match. A
      // "#" without two digits after it is kept as a plain character.
      if (c == '#' && pos_ + 2 < s_.size() && hex_digit(s_[pos_ + 1]) >= 0 && hex_digit(s_[pos_ + 2]) >= 0) {
        out.text += static_cast<char>(hex_digit(s_[pos_ + 1]) * 16 + hex_digit(s_[pos_ + 2]));
        pos_ += 3;
      } else {
        out.text += static_cast<char>(c);
        ++pos_;
      }
    }
    return true;
  }

  bool literal_string(Value& out) {
    ++pos_;
    out.kind = Value::Kind::String;
    // Balanced brackets inside the string belong to its text; only the ")" that brings the count
    // to zero ends it.
    int nesting = 1;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '(') {
        ++nesting;
      } else if (c == ')') {
        if (--nesting == 0) return true;
      } else if (c == '\\') {
        if (pos_ >= s_.size()) return false;
        const char e = s_[pos_++];
        switch (e) {
          case 'n': out.text += '\n'; continue;
          case 'r': out.text += '\r'; continue;
          case 't': out.text += '\t'; continue;
          case 'b': out.text += '\b'; continue;
          case 'f': out.text += '\f'; continue;
          // A backslash before a line end joins the lines and adds no byte; CR LF counts as one
          // line end.
          case '\r':
            if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
            continue;
          case '\n': continue;
          default: break;
        }
        if (e >= '0' && e <= '7') {
          int code = e - '0';
          // At most two digits follow the first, so "\0053" is byte 5 and then the character "3".
          // A wrong count here would shift the two-byte glyph codes that add_codes reads.
          for (int i = 0; i < 2 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++i)
            code = code * 8 + (s_[pos_++] - '0');
          out.text += static_cast<char>(code & 0xff);
        } else {
          out.text += e;
        }
        continue;
      }
      out.text += c;
    }
    return false;
  }

  bool hex_string(Value& out) {
    ++pos_;
    out.kind = Value::Kind::String;
    int high = -1;
    while (pos_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '>') {
        // A missing last digit counts as zero: "<4A5>" gives the bytes 4A 50.
        if (high >= 0) out.text += static_cast<char>(high * 16);
        return true;
      }
      if (is_space(c)) continue;
      const int d = hex_digit(c);
      if (d < 0) return false;
      if (high < 0) {
        high = d;
      } else {
        out.text += static_cast<char>(high * 16 + d);
        high = -1;
      }
    }
    return false;
  }

  bool array(Value& out, int depth) {
    ++pos_;
    out.kind = Value::Kind::Array;
    for (;;) {
      skip_space();
      if (pos_ >= s_.size()) return false;
      if (s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      Value item;
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
    }
  }

  bool dict(Value& out, int depth) {
    pos_ += 2;
    out.kind = Value::Kind::Dict;
    for (;;) {
      skip_space();
      if (pos_ + 1 < s_.size() && s_[pos_] == '>' && s_[pos_ + 1] == '>') {
        pos_ += 2;
        return true;
      }
      // A key must be a name; a lone ">" or the end of the text also lands here and fails.
      if (pos_ >= s_.size() || s_[pos_] != '/') return false;
      Value key;
      if (!name(key)) return false;
      Value item;
      if (!value(item, depth + 1)) return false;
      out.entries.emplace_back(std::move(key.text), std::move(item));
    }
  }

  // A number, or an indirect reference "n g R" that starts with one.
  bool number(Value& out) {
    const size_t start = pos_;
    if (!plain_number(out)) return false;
    // Only an unsigned whole number can be the object number of a reference.
    if (out.kind != Value::Kind::Int || out.integer < 0 || s_[start] == '+' || s_[start] == '-') return true;
    const size_t after = pos_;
    skip_space();
    Value gen;
    if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && plain_number(gen) && gen.kind == Value::Kind::Int) {
      skip_space();
      // The "R" must stand alone, or the colour operator in "1 0 RG" would be taken for a
      // reference.
      if (pos_ < s_.size() && s_[pos_] == 'R' &&
          (pos_ + 1 >= s_.size() || !is_regular(static_cast<unsigned char>(s_[pos_ + 1])))) {
        ++pos_;
        out.kind = Value::Kind::Ref;
        return true;
      }
    }
    // The look ahead found no reference, so whatever it read is given back: in "[1 2 3]" the 2 is
    // tried as a generation after the 1, then read again as an item of its own.
    pos_ = after;
    return true;
  }

  bool plain_number(Value& out) {
    const size_t start = pos_;
    if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
    bool digits = false, dot = false;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c >= '0' && c <= '9') {
        digits = true;
      } else if (c == '.' && !dot) {
        dot = true;
      } else {
        break;
      }
      ++pos_;
    }
    // A sign or a dot without a digit is no number; the position goes back so the caller sees it
    // untouched.
    if (!digits) {
      pos_ = start;
      return false;
    }
    const std::string text(s_.substr(start, pos_ - start));
    if (dot) {
      out.kind = Value::Kind::Real;
      return true;
    }
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    // A whole number too large for 64 bits is marked Real, so the callers that insist on Int
    // refuse it instead of using a clipped value.
    if (errno == ERANGE) {
      out.kind = Value::Kind::Real;
      return true;
    }
    out.kind = Value::Kind::Int;
    out.integer = n;
    return true;
  }

  std::string_view s_;
  size_t pos_;
};

// An indirect object and its place in the file. The bytes from `offset` to `end` are copied as one
// piece by `rewrite`, with any comments or white space that follow the object.
struct Object {
  long long gen = 0;
  size_t offset = 0;  // of "n g obj"
  size_t end = 0;     // where the next object (or the cross-reference table) starts
  Value value;
  bool stream = false;
  // Position in the whole file and stored (still encoded) length of the stream's bytes; meaningful
  // only when `stream` is set.
  size_t data = 0, data_size = 0;
};

// Grows the output step by step, since the inflated size is not known beforehand.
Result<std::string> inflate_bytes(std::string_view in) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return err("inflateInit");
  std::string out;
  // zlib only reads through next_in; the cast merely satisfies its type.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT_MAX));
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (out.size() >= kMaxInflated) {
      inflateEnd(&z);
      return err("inflated stream too large");
    }
    const size_t have = out.size();
    // Each step adds twice the input or 64 KiB, whichever is more: 100 bytes of input get 65,536
    // bytes of room, 1 MiB gets 2 MiB.
    out.resize(have + std::max<size_t>(in.size() * 2, 64 * 1024));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    z.avail_out = static_cast<uInt>(out.size() - have);
    rc = inflate(&z, Z_NO_FLUSH);
    // Cuts off the room inflate left unused, so out.size() is the true length when the loop comes
    // round or ends.
    out.resize(out.size() - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated, keep what came
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      inflateEnd(&z);
      return err("bad deflate data");
    }
  }
  inflateEnd(&z);
  return out;
}

// An empty result means failure. Successful output is never empty, even for empty input, because
// of the zlib header and checksum, so the caller can test for it.
std::string deflate_bytes(std::string_view in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                static_cast<uLong>(in.size()), 9) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// An index over PDF bytes that it views but does not own, so the caller's buffer must outlive it.
// `load` must have returned true before the other methods are used; after that nothing moves, and
// pointers from `resolve` and `object` stay valid as long as the Document.
class Document {
 public:
  explicit Document(std::string_view pdf) : pdf_(pdf) {}

  // Reads the cross-reference table and every object it lists; false for
  // anything but one classic table without incremental updates.
  bool load() {
    const size_t mark = pdf_.rfind("startxref");
    if (mark == std::string_view::npos) return false;
    Lexer tail(pdf_, mark + 9);
    long long xref = 0;
    if (!tail.integer(xref) || xref <= 0 || static_cast<size_t>(xref) >= mark) return false;
    xref_ = static_cast<size_t>(xref);
    Lexer table(pdf_, xref_);
    if (!table.keyword("xref")) return false;
    std::map<size_t, long long> by_offset;
    while (!table.keyword("trailer")) {
      long long first = 0, count = 0;
      // The shortest entry, such as "0000000015 00000 n", takes 18 bytes, so a larger count could
      // not fit in the file. This keeps a false count from driving the loop below.
      if (!table.integer(first) || !table.integer(count) || first < 0 || count < 0 ||
          count > static_cast<long long>(pdf_.size() / 18))
        return false;
      for (long long i = 0; i < count; ++i) {
        long long offset = 0, gen = 0;
        if (!table.integer(offset) || !table.integer(gen)) return false;
        const bool used = table.keyword("n");
        if (!used && !table.keyword("f")) return false;
        // Free entries are read past but not recorded; `rewrite` lists every number it has no
        // object for as free.
        if (!used) continue;
        if (offset <= 0 || static_cast<size_t>(offset) >= xref_) return false;
        // Two numbers at one offset would leave no way to tell where each object ends.
        if (!by_offset.emplace(static_cast<size_t>(offset), first + i).second) return false;
        objects_[first + i].gen = gen;
        objects_[first + i].offset = static_cast<size_t>(offset);
      }
    }
    const size_t trailer_start = table.pos();
    if (!table.value(trailer_) || trailer_.kind != Value::Kind::Dict) return false;
    // Kept as text and written back unchanged, which works because object numbers and Size stay
    // the same.
    trailer_text_ = pdf_.substr(trailer_start, table.pos() - trailer_start);
    // Either key points to further cross-reference data, whose objects this table does not list.
    if (trailer_.get("Prev") || trailer_.get("XRefStm")) return false;
    const Value* size = trailer_.get("Size");
    if (!size || size->kind != Value::Kind::Int || size->integer <= 0) return false;
    size_ = size->integer;
    if (by_offset.empty()) return false;
    for (auto it = by_offset.begin(); it != by_offset.end(); ++it) {
      auto next = std::next(it);
      // With objects at 15 and 80 and the table at 200, the first ends at 80 and the second at
      // 200.
      objects_[it->second].end = next == by_offset.end() ? xref_ : next->first;
      // `rewrite` lists the numbers below Size only, so an object at or above it would drop out of
      // the new table.
      if (it->second >= size_) return false;
    }
    head_ = by_offset.begin()->first;
    order_.reserve(by_offset.size());
    for (const auto& [offset, num] : by_offset) order_.push_back(num);
    // Runs after every `end` is set, because a stream's Length may refer to any other object,
    // which is then parsed on the spot.
    for (auto& [num, obj] : objects_)
      if (!parse(num, obj, 0)) return false;
    return true;
  }

  // Follows a single step: a reference that leads to another reference comes back as a Ref and
  // fails the callers' kind checks. Null in gives null out, so the result of `get` can be passed
  // straight on; a number the table lacks gives null too.
  const Value* resolve(const Value* v) const {
    if (v && v->kind == Value::Kind::Ref) {
      auto it = objects_.find(v->integer);
      return it == objects_.end() ? nullptr : &it->second.value;
    }
    return v;
  }
  const Object* object(long long num) const {
    auto it = objects_.find(num);
    return it == objects_.end() ? nullptr : &it->second;
  }
  const std::map<long long, Object>& objects() const { return objects_; }

  // A stream's decoded bytes; none for a filter other than plain deflate.
  std::optional<std::string> decoded(const Object& obj) const {
    const std::string_view raw = pdf_.substr(obj.data, obj.data_size);
    const Value* filter = resolve(obj.value.get("Filter"));
    if (!filter) return std::string(raw);
    // Parameters may name a predictor, which would have to be undone after inflating; such a
    // stream counts as unreadable.
    if (obj.value.get("DecodeParms")) return std::nullopt;
    const bool flate =
        filter->is_name("FlateDecode") ||
        (filter->kind == Value::Kind::Array && filter->items.size() == 1 && filter->items[0].is_name("FlateDecode"));
    if (!flate) return std::nullopt;
    auto out = inflate_bytes(raw);
    if (!out) return std::nullopt;
    return std::move(*out);
  }

  // The file again with some objects' whole text replaced, and a new
  // cross-reference table.
  std::string rewrite(const std::map<long long, std::string>& replaced) const {
    std::string out(pdf_.substr(0, head_));
    std::map<long long, size_t> offsets;
    // Objects go out in file order, so only their offsets change. A font 1,000 bytes shorter moves
    // each object after it 1,000 bytes forward, and the new table records that.
    for (long long num : order_) {
      const Object& obj = objects_.at(num);
      offsets[num] = out.size();
      auto it = replaced.find(num);
      if (it != replaced.end()) {
        out += it->second;
      } else {
        out += pdf_.substr(obj.offset, obj.end - obj.offset);
      }
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    const size_t xref = out.size();
    // One section from 0 to Size replaces however many the source had.
    out += "xref\n0 " + std::to_string(size_) + "\n";
    char line[24];
    for (long long num = 0; num < size_; ++num) {
      auto it = offsets.find(num);
      if (it == offsets.end()) {
        // The format needs entries of exactly 20 bytes, which is why a space stands before the
        // newline. Object 0 carries generation 65535 as head of the free list.
        std::snprintf(line, sizeof line, "%010d %05d f \n", 0, num == 0 ? 65535 : 0);
      } else {
        std::snprintf(line, sizeof line, "%010zu %05lld n \n", it->second, objects_.at(num).gen);
      }
      out += line;
    }
    out += "trailer\n";
    out += trailer_text_;
    out += "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

 private:
  bool parse(long long num, Object& obj, int depth) {
    // An object already read through some stream's Length is not read twice.
    if (parsed_.count(num)) return true;
    if (depth > 2) return false;
    // Cut at the object's end but not at its start, so positions in the lexer remain positions in
    // the file.
    Lexer lex(pdf_.substr(0, obj.end), obj.offset);
    long long n = 0, g = 0;
    if (!lex.integer(n) || !lex.integer(g) || n != num || !lex.keyword("obj")) return false;
    if (!lex.value(obj.value)) return false;
    // Noted before Length is followed, so that objects referring to each other cannot recurse
    // without end.
    parsed_.insert(num);
    if (!lex.keyword("stream")) return true;
    size_t pos = lex.pos();
    if (pos < obj.end && pdf_[pos] == '\r') ++pos;
    // The data starts after LF or CR LF; a CR alone is refused, as it leaves the first data byte
    // in doubt.
    if (pos >= obj.end || pdf_[pos] != '\n') return false;
    ++pos;
    const Value* length = obj.value.get("Length");
    if (length && length->kind == Value::Kind::Ref) {
      auto it = objects_.find(length->integer);
      if (it == objects_.end() || it->first == num) return false;
      if (!parse(it->first, it->second, depth + 1)) return false;
      length = &it->second.value;
    }
    if (!length || length->kind != Value::Kind::Int || length->integer < 0 ||
        static_cast<size_t>(length->integer) > obj.end - pos)
      return false;
    obj.stream = true;
    obj.data = pos;
    obj.data_size = static_cast<size_t>(length->integer);
    // Confirms Length: if "endstream" does not follow the data, the whole file is refused.
    Lexer after(pdf_.substr(0, obj.end), pos + obj.data_size);
    return after.keyword("endstream");
  }

  std::string_view pdf_;
  std::map<long long, Object> objects_;
  std::set<long long> parsed_;
  // Object numbers sorted by offset.
  std::vector<long long> order_;
  Value trailer_;
  std::string_view trailer_text_;
  // `head_` is where the first object starts; the bytes before it, the file header among them, are
  // copied as they are.
  size_t xref_ = 0, head_ = 0;
  long long size_ = 0;
};

using GlyphSet = std::set<uint32_t>;

// Codes are two bytes, high byte first: 01 2C is glyph 300. An odd last byte is ignored.
void add_codes(const std::string& bytes, GlyphSet& into) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    into.insert(static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 8 |
                static_cast<unsigned char>(bytes[i + 1]));
}

// The glyph widths array names glyphs the pages use.
void add_width_glyphs(const Value* w, GlyphSet& into) {
  if (!w || w->kind != Value::Kind::Array) return;
  const auto& items = w->items;
  // Entries come in two forms. "3 [500 600]" gives widths to glyphs 3 and 4; "10 12 500" gives one
  // width to glyphs 10 to 12. Anything else ends the reading and keeps the glyphs found so far.
  for (size_t i = 0; i < items.size();) {
    if (items[i].kind != Value::Kind::Int) return;
    const long long first = items[i].integer;
    if (i + 1 < items.size() && items[i + 1].kind == Value::Kind::Array) {
      for (size_t k = 0; k < items[i + 1].items.size(); ++k) into.insert(static_cast<uint32_t>(first + k));
      i += 2;
    } else if (i + 2 < items.size() && items[i + 1].kind == Value::Kind::Int) {
      const long long last = items[i + 1].integer;
      if (first < 0 || last < first || last - first > kMaxGlyphRange) return;
      for (long long g = first; g <= last; ++g) into.insert(static_cast<uint32_t>(g));
      i += 3;
    } else {
      return;
    }
  }
}

// The font programs of composite fonts that address glyphs directly
// (Identity encoding, identity CID-to-glyph map); `blocked` receives the
// programs that some other kind of font shares.
struct FontPrograms {
  std::map<long long, long long> file_of_font;  // Type0 font → FontFile2 stream
  // Keyed by program and not by font, so fonts that share a program add to one set.
  std::map<long long, GlyphSet> glyphs;         // FontFile2 stream → glyphs named by its widths
  std::set<long long> blocked;
};

// Every font program that a descriptor other than `ours` names.
void block_other_programs(const Value& v, const std::set<const Value*>& ours, std::set<long long>& blocked, int depth) {
  if (depth > kMaxDepth) return;
  // `ours` is matched by address, so it must hold pointers to the very values inside the Document,
  // not to copies. References are not followed here; the caller visits each object in turn.
  if (const Value* file = v.get("FontFile2"); file && file->kind == Value::Kind::Ref && !ours.count(&v))
    blocked.insert(file->integer);
  for (const auto& [key, item] : v.entries) block_other_programs(item, ours, blocked, depth + 1);
  for (const auto& item : v.items) block_other_programs(item, ours, blocked, depth + 1);
}

FontPrograms find_font_programs(const Document& doc) {
  FontPrograms out;
  std::set<const Value*> identity_descriptors;
  for (const auto& [num, obj] : doc.objects()) {
    const Value& font = obj.value;
    const Value* subtype = font.get("Subtype");
    if (!subtype || !subtype->is_name("Type0")) continue;
    const Value* encoding = doc.resolve(font.get("Encoding"));
    // With these encodings a two-byte code is the CID itself, and with the identity map checked
    // below the CID is the glyph number. Only then can the codes in the text serve as glyph
    // numbers.
    if (!encoding || !(encoding->is_name("Identity-H") || encoding->is_name("Identity-V"))) continue;
    const Value* descendants = doc.resolve(font.get("DescendantFonts"));
    if (!descendants || descendants->kind != Value::Kind::Array || descendants->items.size() != 1) continue;
    const Value* cid = doc.resolve(&descendants->items[0]);
    if (!cid || !cid->get("Subtype") || !cid->get("Subtype")->is_name("CIDFontType2")) continue;
    const Value* map = doc.resolve(cid->get("CIDToGIDMap"));
    // A font without the entry is accepted, since Identity is the default.
    if (map && !map->is_name("Identity")) continue;
    const Value* descriptor = doc.resolve(cid->get("FontDescriptor"));
    const Value* file = descriptor ? descriptor->get("FontFile2") : nullptr;
    if (!file || file->kind != Value::Kind::Ref) continue;
    identity_descriptors.insert(descriptor);
    out.file_of_font[num] = file->integer;
    add_width_glyphs(doc.resolve(cid->get("W")), out.glyphs[file->integer]);
  }
  // A second round, because the set of accepted descriptors has to be complete before others are
  // judged against it.
  for (const auto& [num, obj] : doc.objects()) block_other_programs(obj.value, identity_descriptors, out.blocked, 0);
  return out;
}

// What the pages draw text with: each font resource name with the fonts it
// stands for anywhere in the file, and the streams that draw.
struct Drawing {
  // "F1" may be a different font on each page. Instead of tracking which resources apply where, a
  // name stands for all of them, which keeps some glyphs too many but loses none by a mix-up of
  // names.
  std::map<std::string, std::set<long long>> fonts_by_name;
  std::set<long long> content_streams;
};

void note_resources(const Document& doc, const Value& v, Drawing& out, int depth) {
  if (depth > kMaxDepth) return;
  if (v.kind == Value::Kind::Dict) {
    for (const auto& [key, item] : v.entries) {
      if (key == "Font") {
        const Value* fonts = doc.resolve(&item);
        if (fonts && fonts->kind == Value::Kind::Dict)
          for (const auto& [name, font] : fonts->entries)
            if (font.kind == Value::Kind::Ref) out.fonts_by_name[name].insert(font.integer);
      } else if (key == "Contents") {
        // The reference may lead to a stream or to an array of streams. The number is noted either
        // way, and subset_fonts passes over those that are no stream.
        if (item.kind == Value::Kind::Ref) out.content_streams.insert(item.integer);
        const Value* list = doc.resolve(&item);
        if (list && list->kind == Value::Kind::Array)
          for (const auto& part : list->items)
            if (part.kind == Value::Kind::Ref) out.content_streams.insert(part.integer);
      }
      note_resources(doc, item, out, depth + 1);
    }
  } else if (v.kind == Value::Kind::Array) {
    for (const auto& item : v.items) note_resources(doc, item, out, depth + 1);
  }
}

Drawing find_drawing(const Document& doc) {
  Drawing out;
  for (const auto& [num, obj] : doc.objects()) {
    note_resources(doc, obj.value, out, 0);
    if (!obj.stream) continue;
    // Form objects and tiling patterns (PatternType 1) draw with streams of their own, which no
    // Contents entry names.
    const Value* subtype = obj.value.get("Subtype");
    const Value* pattern = obj.value.get("PatternType");
    if ((subtype && subtype->is_name("Form")) ||
        (pattern && pattern->kind == Value::Kind::Int && pattern->integer == 1))
      out.content_streams.insert(num);
  }
  return out;
}

// Adds the glyph codes a content stream shows to the glyphs of the fonts
// they are shown in; codes shown under a name no resource defines go to
// `unplaced`, which every font keeps.
bool scan_content(std::string_view content, const Drawing& drawing, const FontPrograms& programs,
                  std::map<long long, GlyphSet>& glyphs, GlyphSet& unplaced) {
  Lexer lex(content);
  std::vector<Value> operands;
  std::string font;
  // Codes count for each program the current name may stand for. Fonts outside file_of_font are
  // skipped, as their programs are not cut on the strength of these codes.
  auto show = [&](const std::string& bytes) {
    auto named = drawing.fonts_by_name.find(font);
    if (named == drawing.fonts_by_name.end()) {
      add_codes(bytes, unplaced);
      return;
    }
    for (long long f : named->second)
      if (auto file = programs.file_of_font.find(f); file != programs.file_of_font.end())
        add_codes(bytes, glyphs[file->second]);
  };
  while (!lex.at_end()) {
    Value v;
    if (!lex.value(v)) return false;
    if (v.kind != Value::Kind::Keyword) {
      // The operators handled below look at the last two operands at most, so dropping the oldest
      // only bounds memory.
      if (operands.size() >= 32) operands.erase(operands.begin());
      operands.push_back(std::move(v));
      continue;
    }
    const std::string& op = v.text;
    // In "/F1 12 Tf" the name is the second operand from the end, before the size.
    if (op == "Tf" && operands.size() >= 2 && operands[operands.size() - 2].kind == Value::Kind::Name) {
      font = operands[operands.size() - 2].text;
    } else if ((op == "Tj" || op == "'" || op == "\"") && !operands.empty() &&
               operands.back().kind == Value::Kind::String) {
      show(operands.back().text);
    } else if (op == "TJ" && !operands.empty() && operands.back().kind == Value::Kind::Array) {
      // The array mixes strings with spacing numbers; only the strings carry codes.
      for (const auto& item : operands.back().items)
        if (item.kind == Value::Kind::String) show(item.text);
    } else if (op == "BI") {
      // An inline image: its data runs from "ID" to "EI" and is no syntax.
      while (!lex.keyword("ID")) {
        Value skip;
        if (!lex.value(skip)) return false;
      }
      // The letters EI can occur inside the image data. A match counts only with white space
      // before it and a non-regular byte or the end after it: "xEI " is passed over, " EI Q" ends
      // the image.
      const size_t end = content.find("EI", lex.pos());
      size_t at = end;
      while (at != std::string_view::npos &&
             !(at > 0 && is_space(static_cast<unsigned char>(content[at - 1])) &&
               (at + 2 >= content.size() || !is_regular(static_cast<unsigned char>(content[at + 2])))))
        at = content.find("EI", at + 2);
      if (at == std::string_view::npos) return false;
      lex.seek(at + 2);
    }
    operands.clear();
  }
  return true;
}

// The font program cut down to `glyphs`, glyph numbers kept as they are so
// the pages need no change; none when it cannot be subset or is no smaller.
std::optional<std::string> subset_program(const std::string& program, const GlyphSet& glyphs) {
  // Under 12 bytes there is not even a complete font header; "ttcf" marks a collection of several
  // fonts.
  if (program.size() < 12 || program.compare(0, 4, "ttcf") == 0) return std::nullopt;
  // The blob borrows the bytes of `program`, which must stay unchanged until the face is
  // destroyed.
  hb_blob_t* blob =
      hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  // The face holds its own reference, so this gives up only the local one.
  hb_blob_destroy(blob);
  // Zero when HarfBuzz finds no usable font in the data; no subset is tried then.
  const unsigned count = hb_face_get_glyph_count(face);
  std::optional<std::string> out;
  hb_subset_input_t* input = count ? hb_subset_input_create_or_fail() : nullptr;
  if (input) {
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    // Glyph 0 is the one shown for missing characters and has to be present in any font.
    hb_set_add(keep, 0);
    for (uint32_t g : glyphs)
      if (g < count) hb_set_add(keep, g);
    // Without this flag HarfBuzz would renumber the glyphs, and the codes in the pages would show
    // the wrong ones.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    // Layout tables: the PDF places every glyph itself.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "JSTF", "BASE", "MATH", "kern", "morx", "kerx"})
      hb_set_add(drop, hb_tag_from_string(tag, 4));
    if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
      hb_blob_t* bytes = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* data = hb_blob_get_data(bytes, &length);
      // The bytes are copied here, before the blob that owns them is released.
      if (data && length > 0 && length < program.size()) out.emplace(data, length);
      hb_blob_destroy(bytes);
      hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(face);
  return out;
}

// Used before a stream's dictionary is written anew: a key outside the list would be lost, so such
// a font is left alone.
bool only_keys(const Value& dict, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, v] : dict.entries)
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return false;
  return true;
}

}  // namespace

std::optional<std::string> subset_fonts(std::string_view pdf, Compaction* stats) {
  Document doc(pdf);
  if (!doc.load()) return std::nullopt;
  FontPrograms programs = find_font_programs(doc);
  if (programs.file_of_font.empty()) return std::nullopt;
  const Drawing drawing = find_drawing(doc);
  std::map<long long, GlyphSet>& glyphs = programs.glyphs;
  // Codes shown under unknown names; they are added to each program's set below, once all streams
  // have been scanned.
  GlyphSet unplaced;
  for (long long num : drawing.content_streams) {
    const Object* obj = doc.object(num);
    if (!obj || !obj->stream) continue;
    auto content = doc.decoded(*obj);
    // Text the pass cannot read might use any glyph: keep every font whole.
    if (!content || !scan_content(*content, drawing, programs, glyphs, unplaced)) return std::nullopt;
  }

  std::map<long long, std::string> replaced;
  // A set, so that a program shared by several fonts is cut once.
  std::set<long long> files;
  for (const auto& [font, file] : programs.file_of_font) files.insert(file);
  for (long long file : files) {
    if (programs.blocked.count(file)) continue;
    const Object* obj = doc.object(file);
    if (!obj || !obj->stream || !only_keys(obj->value, {"Length", "Length1", "Filter"})) continue;
    auto program = doc.decoded(*obj);
    if (!program) continue;
    GlyphSet keep = glyphs[file];
    keep.insert(unplaced.begin(), unplaced.end());
    auto subset = subset_program(*program, keep);
    if (!subset) continue;
    const std::string packed = deflate_bytes(*subset);
    // Compares compressed sizes: a subset with fewer raw bytes is still dropped when it packs no
    // smaller than the stored stream.
    if (packed.empty() || packed.size() >= obj->data_size) continue;
    // Number and generation stay the same, so references to the program still hold. Length1 is the
    // size of the font before compression, Length the size of the packed bytes.
    replaced[file] = std::to_string(file) + " " + std::to_string(obj->gen) + " obj\n<</Length1 " +
                     std::to_string(subset->size()) + " /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                     ">>\nstream\n" + packed + "\nendstream\nendobj\n";
  }
  if (replaced.empty()) return std::nullopt;
  std::string out = doc.rewrite(replaced);
  // Filled only when a new file is returned; on the earlier exits the caller's values stay
  // untouched.
  if (stats) *stats = Compaction{replaced.size(), pdf.size(), out.size()};
  return out;
}

// A file with nothing to gain is a success: it is not written, and both sizes in the answer are
// equal.
Result<Compaction> compact_pdf_file(const std::string& path) {
  auto read = base::read_file_if_exists(path, kMaxFileBytes);
  if (!read) return err(read.error());
  // The read succeeds without a value when there is no such file; here that is an error.
  if (!*read) return err(base::io_error("读不到", path, ENOENT));
  Compaction stats;
  // Set beforehand because subset_fonts leaves the stats alone when it returns nothing.
  stats.bytes_before = stats.bytes_after = (*read)->size();
  auto smaller = subset_fonts(**read, &stats);
  if (!smaller) return stats;
  auto written =
      base::write_file_atomic(path, [&](int fd) { return base::write_all(fd, smaller->data(), smaller->size()); });
  if (!written) return err(written.error());
  return stats;
}

}  // namespace pdf_fonts
