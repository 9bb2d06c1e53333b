#pragma once

// The in-memory JSON model shared by every part of the bridge.
//
// Values that come out of the reader keep their strings as views into the parsed document's
// storage; every string value and key holds a reference to that storage, so a value copied out
// of its tree (a snapshot entry placed into a reply, say) stays valid on its own. That is what
// lets a 64 MiB serialized DOM travel from the request to the staging file without a copy.
// Values built in code own their text the same way, through a shared string.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessark {

class JsonValue;
struct JsonMember;

// A JSON number as the reader delivered it. Integer literals keep their exact value; everything
// else is a double. Booleans are not numbers in this model; callers that accept "true counts as
// 1" ask for numberOrBoolean().
class JsonNumber {
public:
  enum class Form { Signed, Unsigned, Floating };

  static JsonNumber fromSigned(std::int64_t value);
  static JsonNumber fromUnsigned(std::uint64_t value);
  static JsonNumber fromDouble(double value);

  Form form() const { return form_; }
  std::int64_t signedValue() const { return signed_; }
  std::uint64_t unsignedValue() const { return unsigned_; }
  double doubleValue() const { return floating_; }

  // The value as a double, rounded when an integer has more than 53 significant bits.
  double asDouble() const;

  friend bool operator==(const JsonNumber& left, const JsonNumber& right);

private:
  Form form_ = Form::Signed;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  double floating_ = 0.0;
};

// A text that either points into parsed storage or owns its bytes; copies share the storage.
class JsonString {
public:
  JsonString() = default;
  JsonString(std::string text);  // owns a copy
  JsonString(const char* text) : JsonString(std::string(text)) {}
  JsonString(std::string_view view, std::shared_ptr<const void> owner)  // views owner's storage
      : view_(view), owner_(std::move(owner)) {}

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }

  friend bool operator==(const JsonString& left, const JsonString& right) { return left.view_ == right.view_; }

private:
  std::string_view view_;
  std::shared_ptr<const void> owner_;
};

using JsonArray = std::vector<JsonValue>;

// A JSON object: members in document order, keys unique. The reader resolves a repeated key by
// keeping the last value, as the macOS dictionaries the peers were written against do.
class JsonObject {
public:
  // Defined below, once JsonMember is complete: the members vector needs it.
  JsonObject();
  ~JsonObject();
  JsonObject(const JsonObject&);
  JsonObject(JsonObject&&) noexcept;
  JsonObject& operator=(const JsonObject&);
  JsonObject& operator=(JsonObject&&) noexcept;

  const JsonValue* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Replaces the value of an existing key (keeping its place) or appends a new member.
  void set(JsonString key, JsonValue value);

  const std::vector<JsonMember>& members() const { return members_; }
  std::size_t size() const;
  bool empty() const;

  friend bool operator==(const JsonObject& left, const JsonObject& right);  // order-insensitive

  // For the reader, which has already made the keys unique.
  static JsonObject fromUniqueMembers(std::vector<JsonMember> members);

private:
  std::vector<JsonMember> members_;
};

// A viewport preset: "name" (text), "width" and "height" (numbers), but stored and passed on
// exactly as the peer wrote it.
using ViewportEntry = JsonObject;

class JsonValue {
public:
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : data_(value) {}
  JsonValue(JsonNumber value) : data_(value) {}
  JsonValue(int value) : data_(JsonNumber::fromSigned(value)) {}
  JsonValue(std::int64_t value) : data_(JsonNumber::fromSigned(value)) {}
  JsonValue(double value) : data_(JsonNumber::fromDouble(value)) {}
  JsonValue(JsonString value) : data_(std::move(value)) {}
  JsonValue(std::string value) : data_(JsonString(std::move(value))) {}
  JsonValue(const char* value) : data_(JsonString(value)) {}
  JsonValue(JsonArray value) : data_(std::move(value)) {}
  JsonValue(JsonObject value) : data_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBoolean() const { return kind() == Kind::Boolean; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }

  // Accessors return null when the value is of another kind.
  const bool* boolean() const { return std::get_if<bool>(&data_); }
  const JsonNumber* number() const { return std::get_if<JsonNumber>(&data_); }
  const JsonString* string() const { return std::get_if<JsonString>(&data_); }
  const JsonArray* array() const { return std::get_if<JsonArray>(&data_); }
  const JsonObject* object() const { return std::get_if<JsonObject>(&data_); }
  JsonArray* array() { return std::get_if<JsonArray>(&data_); }
  JsonObject* object() { return std::get_if<JsonObject>(&data_); }

  // The value as a number where the peers' readers accept one: a JSON number, or a boolean
  // (true is 1, false is 0). Text never counts, even when it holds only digits.
  std::optional<double> numberOrBoolean() const;

  friend bool operator==(const JsonValue& left, const JsonValue& right);

private:
  // The order of the alternatives matches Kind.
  std::variant<std::monostate, bool, JsonNumber, JsonString, JsonArray, JsonObject> data_;
};

struct JsonMember {
  JsonString key;
  JsonValue value;
};

inline JsonObject::JsonObject() = default;
inline JsonObject::~JsonObject() = default;
inline JsonObject::JsonObject(const JsonObject&) = default;
inline JsonObject::JsonObject(JsonObject&&) noexcept = default;
inline JsonObject& JsonObject::operator=(const JsonObject&) = default;
inline JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;
inline std::size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }

}  // namespace tessark
