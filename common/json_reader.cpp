#include "common/json_reader.h"

#include <simdjson.h>

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "posix/memory_pages.h"

namespace tessark {

static_assert(PaddedBuffer::kPadding >= simdjson::SIMDJSON_PADDING,
              "the reader reads this far past the end of its input");

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Turns the parser's tape into our model. Recursion is bounded: the parser has already refused
// anything nested deeper than kMaxJsonNestingDepth.
class TreeBuilder {
public:
  explicit TreeBuilder(std::shared_ptr<const void> storage) : storage_(std::move(storage)) {}

  JsonValue build(element value) const {
    switch (value.type()) {
      case element_type::OBJECT: return buildObject(value.get_object().value_unsafe());
      case element_type::ARRAY: return buildArray(value.get_array().value_unsafe());
      case element_type::STRING: return JsonString(value.get_string().value_unsafe(), storage_);
      case element_type::INT64: return JsonNumber::fromSigned(value.get_int64().value_unsafe());
      case element_type::UINT64: return JsonNumber::fromUnsigned(value.get_uint64().value_unsafe());
      case element_type::DOUBLE: return JsonNumber::fromDouble(value.get_double().value_unsafe());
      case element_type::BOOL: return value.get_bool().value_unsafe();
      case element_type::NULL_VALUE: return nullptr;
      // simdjson 4.5 added BIGINT, an integer beyond 64 bits kept as its digits, which the
      // parser makes only when told number_as_string. This one never is, on any version, so such
      // an integer arrives as a double (widenOversizedIntegers) and nothing reaches here. A
      // label for it would not compile against simdjson 3.
      default: return nullptr;
    }
  }

private:
  JsonValue buildArray(simdjson::dom::array array) const {
    JsonArray elements;
    elements.reserve(array.size());
    for (element child : array) elements.push_back(build(child));
    return elements;
  }

  // A repeated key keeps its first position and its last value. Small objects (every real
  // request) are searched linearly; large ones get an index so a hostile body stays linear.
  JsonValue buildObject(simdjson::dom::object object) const {
    constexpr std::size_t kIndexThreshold = 16;
    const std::size_t count = object.size();
    std::unordered_map<std::string_view, std::size_t> index;
    if (count > kIndexThreshold) index.reserve(count);
    std::vector<JsonMember> members;
    members.reserve(count);
    for (auto field : object) {
      JsonValue value = build(field.value);
      if (count > kIndexThreshold) {
        auto [slot, inserted] = index.emplace(field.key, members.size());
        if (!inserted) {
          members[slot->second].value = std::move(value);
          continue;
        }
      } else if (JsonMember* existing = findMember(members, field.key)) {
        existing->value = std::move(value);
        continue;
      }
      members.push_back(JsonMember{JsonString(field.key, storage_), std::move(value)});
    }
    return JsonObject::fromUniqueMembers(std::move(members));
  }

  static JsonMember* findMember(std::vector<JsonMember>& members, std::string_view key) {
    for (auto& member : members) {
      if (member.key.view() == key) return &member;
    }
    return nullptr;
  }

  std::shared_ptr<const void> storage_;
};

// simdjson refuses integer literals outside the 64-bit range, which are valid JSON. Appending
// ".0" to each such literal (outside strings) makes it a floating literal of the same value.
// Only runs after a number error, so the common path never pays for the copy.
//
// simdjson 3 reports such a literal as NUMBER_ERROR; simdjson 4 as BIGINT_ERROR, except a
// 20-digit one above 2^64, still NUMBER_ERROR. The code is named only where it exists, so that
// both versions read a big integer alike.
template <typename ErrorCode>
bool mayBeOversizedInteger(ErrorCode error) {
  if constexpr (requires { ErrorCode::BIGINT_ERROR; }) {
    if (error == ErrorCode::BIGINT_ERROR) return true;
  }
  return error == ErrorCode::NUMBER_ERROR;
}

bool fitsSixtyFourBits(bool negative, std::string_view digits) {
  const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
  if (digits.size() != limit.size()) return digits.size() < limit.size();
  return digits <= limit;
}

std::optional<PaddedBuffer> widenOversizedIntegers(std::string_view text) {
  std::string widened;
  widened.reserve(text.size() + 64);
  bool changed = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '"') i += (text[i] == '\\') ? 2u : 1u;
      i = std::min(i + 1, text.size());
      widened.append(text.substr(start, i - start));
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      widened.push_back(c);
      ++i;
      continue;
    }
    const std::size_t start = i;
    const bool negative = c == '-';
    if (negative) ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::string_view digits = text.substr(digitsStart, i - digitsStart);
    const bool integerOnly = i >= text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
    // A fraction or exponent belongs to the same literal: its digits are not a number of their own.
    while (i < text.size() && std::string_view("0123456789.eE+-").find(text[i]) != std::string_view::npos) ++i;
    widened.append(text.substr(start, i - start));
    if (integerOnly && !digits.empty() && !fitsSixtyFourBits(negative, digits)) {
      widened.append(".0");
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return PaddedBuffer::copyOf(widened);
}

// The string storage is filled from its first byte on, and the stretch before its first 2 MiB
// boundary can only have 4 KiB pages (a huge page there would reach outside the allocation).
// Populating that stretch in one call costs about half as much as faulting it in a page at a
// time, and it is written before anything past it, so only a document with less string text than
// that stretch (at most 2 MiB) populates pages it then leaves unused.
void populateUpToHugePageBoundary(void* begin, std::size_t size) {
  if (begin == nullptr || size < kHugePageThreshold) return;
  const auto start = reinterpret_cast<std::uintptr_t>(begin) / 4096 * 4096;
  const std::uintptr_t boundary = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (boundary > start) prefaultForWriting(reinterpret_cast<void*>(start), boundary - start);
}

// The parser's document buffers, sized from the input: string storage of 5/3 of it, the tape at
// 8 bytes per input byte. Both are written front to back as parsing goes, so for a large input
// they get 2 MiB pages, as the body buffer does. The sizes advised are lower bounds of what
// simdjson 3's document::allocate takes (it rounds up and adds padding), so the advice never
// reaches past them.
void adviseHugePagesForDocument(simdjson::dom::document& document, std::size_t capacity) {
  adviseHugePages(document.string_buf.get(), capacity / 3 * 5);
  populateUpToHugePageBoundary(document.string_buf.get(), capacity / 3 * 5);
  adviseHugePages(document.tape.get(), (capacity + 3) * sizeof(std::uint64_t));
}

// simdjson allocates without throwing and reports a failed allocation as an error code. That is
// not a text that fails to parse: raised as every other allocation failure is, it reaches the
// caller's answer for running out of memory instead of passing for a malformed request.
void throwIfOutOfMemory(simdjson::error_code error) {
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();
}

bool allocated(simdjson::error_code error) {
  throwIfOutOfMemory(error);
  return error == simdjson::SUCCESS;
}

// Allocates the parser and its document up front, rather than letting parse() do it, so the
// document's buffers can be advised before their first touch. The capacity is the one parse()
// would ask for, so it finds everything in place and allocates nothing more.
std::shared_ptr<simdjson::dom::parser> parserFor(std::size_t inputSize) {
  const std::size_t capacity = std::max(inputSize, simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
  auto parser = std::make_shared<simdjson::dom::parser>();
  if (!allocated(parser->allocate(capacity, kMaxJsonNestingDepth))) return nullptr;
  if (!allocated(parser->doc.allocate(capacity))) return nullptr;
  adviseHugePagesForDocument(parser->doc, capacity);
  return parser;
}

std::optional<JsonValue> parseOnce(const PaddedBuffer& buffer, TopLevel topLevel, bool mayWiden) {
  auto parser = parserFor(buffer.size());
  if (!parser) return std::nullopt;
  element root;
  const auto error = parser->parse(buffer.data(), buffer.size(), false).get(root);
  throwIfOutOfMemory(error);
  if (mayWiden && mayBeOversizedInteger(error)) {
    if (auto widened = widenOversizedIntegers(buffer.view())) return parseOnce(*widened, topLevel, false);
    return std::nullopt;
  }
  if (error != simdjson::SUCCESS) return std::nullopt;
  const auto type = root.type();
  if (topLevel == TopLevel::ObjectOrArray && type != element_type::OBJECT && type != element_type::ARRAY) {
    return std::nullopt;
  }
  return TreeBuilder(parser).build(root);
}

// Past the closing quote of the string whose text starts at `at`; `end` when it is not closed.
// memchr finds the candidates, so the long strings of a request (its page) cost little: a quote
// ends the string unless an odd run of backslashes escapes it.
const char* pastString(const char* at, const char* end) {
  for (const char* from = at; from < end;) {
    const auto* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
    if (quote == nullptr) return end;
    std::size_t backslashes = 0;
    for (const char* before = quote; before > from && before[-1] == '\\'; --before) ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return end;
}

}  // namespace

bool holdsTooManyJsonValues(std::string_view text) {
  const std::size_t limit = jsonValueLimit(text.size());
  std::size_t values = 1;
  const char* const end = text.data() + text.size();
  for (const char* at = text.data(); at < end;) {
    switch (*at) {
      case '"': at = pastString(at + 1, end); continue;
      case '[':
      case '{':
      case ',':
      case ':':
        if (++values > limit) return true;
        break;
      default: break;
    }
    ++at;
  }
  return false;
}

std::optional<JsonValue> parseJson(const PaddedBuffer& buffer, TopLevel topLevel) {
  if (holdsTooManyJsonValues(buffer.view())) return std::nullopt;
  return parseOnce(buffer, topLevel, true);
}

std::optional<JsonValue> parseJson(std::string_view text, TopLevel topLevel) {
  return parseJson(PaddedBuffer::copyOf(text), topLevel);
}

}  // namespace tessark
