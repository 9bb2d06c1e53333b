/*
 * Implements number equality, shared string ownership, object lookup and whole-tree comparison for
 * the JSON model. Comparing two values goes down through the variant in JsonValue to strings,
 * numbers, arrays or objects, and objects come back to values through find(). The object code
 * relies on unique keys: set() keeps them so, while fromUniqueMembers() takes its caller's word
 * for it.
 */
#include "common/json_value.h"

#include <cmath>
#include <limits>

namespace tessark {

JsonNumber JsonNumber::fromSigned(std::int64_t value) {
  JsonNumber number;
  number.form_ = Form::Signed;
  number.signed_ = value;
  return number;
}

JsonNumber JsonNumber::fromUnsigned(std::uint64_t value) {
  JsonNumber number;
  number.form_ = Form::Unsigned;
  number.unsigned_ = value;
  return number;
}

JsonNumber JsonNumber::fromDouble(double value) {
  JsonNumber number;
  number.form_ = Form::Floating;
  number.floating_ = value;
  return number;
}

double JsonNumber::asDouble() const {
  switch (form_) {
    case Form::Signed: return static_cast<double>(signed_);
    case Form::Unsigned: return static_cast<double>(unsigned_);
    case Form::Floating: return floating_;
  }
  return floating_;
}

namespace {

// Compares a double with an integer exactly: 2^53 + 1 is not equal to the double 2^53.
bool doubleEqualsSigned(double floating, std::int64_t integer) {
  if (!std::isfinite(floating) || std::trunc(floating) != floating) return false;
  // The upper bound is exclusive because 2^63 does not fit std::int64_t, and casting an
  // out-of-range double is undefined. Casting the integer to double instead would round INT64_MAX
  // up to 2^63 and call the two equal.
  if (floating < -9223372036854775808.0 || floating >= 9223372036854775808.0) return false;
  return static_cast<std::int64_t>(floating) == integer;
}

bool doubleEqualsUnsigned(double floating, std::uint64_t integer) {
  if (!std::isfinite(floating) || std::trunc(floating) != floating) return false;
  // -0.0 is not below 0.0, so it passes and equals the integer 0.
  if (floating < 0.0 || floating >= 18446744073709551616.0) return false;
  return static_cast<std::uint64_t>(floating) == integer;
}

// The sign test has to come first: cast to unsigned, -1 would become 2^64 - 1 and match that
// value.
bool signedEqualsUnsigned(std::int64_t left, std::uint64_t right) {
  return left >= 0 && static_cast<std::uint64_t>(left) == right;
}

}  // namespace

// Numbers compare by value whatever their form, as the peers' number objects do: the writer may
// print the double 5.0 as 5, which then reads back as an integer.
bool operator==(const JsonNumber& left, const JsonNumber& right) {
  using Form = JsonNumber::Form;
  switch (left.form_) {
    case Form::Signed:
      switch (right.form_) {
        case Form::Signed: return left.signed_ == right.signed_;
        case Form::Unsigned: return signedEqualsUnsigned(left.signed_, right.unsigned_);
        case Form::Floating: return doubleEqualsSigned(right.floating_, left.signed_);
      }
      break;
    case Form::Unsigned:
      switch (right.form_) {
        case Form::Signed: return signedEqualsUnsigned(right.signed_, left.unsigned_);
        case Form::Unsigned: return left.unsigned_ == right.unsigned_;
        case Form::Floating: return doubleEqualsUnsigned(right.floating_, left.unsigned_);
      }
      break;
    case Form::Floating:
      switch (right.form_) {
        case Form::Signed: return doubleEqualsSigned(left.floating_, right.signed_);
        case Form::Unsigned: return doubleEqualsUnsigned(left.floating_, right.unsigned_);
        case Form::Floating: return left.floating_ == right.floating_;
      }
      break;
  }
  return false;
}

JsonString::JsonString(std::string text) {
  // The view must be taken after the text has moved into shared storage: a short string usually
  // keeps its bytes inside the object, so a view of the parameter would dangle.
  auto owned = std::make_shared<const std::string>(std::move(text));
  view_ = *owned;
  owner_ = std::move(owned);
}

const JsonValue* JsonObject::find(std::string_view key) const {
  for (const auto& member : members_) {
    if (member.key.view() == key) return &member.value;
  }
  return nullptr;
}

void JsonObject::set(JsonString key, JsonValue value) {
  for (auto& member : members_) {
    if (member.key.view() == key.view()) {
      // The stored key stays, with the storage it refers to, and the passed key is dropped.
      member.value = std::move(value);
      return;
    }
  }
  members_.push_back(JsonMember{std::move(key), std::move(value)});
}

JsonObject JsonObject::fromUniqueMembers(std::vector<JsonMember> members) {
  JsonObject object;
  object.members_ = std::move(members);
  return object;
}

bool operator==(const JsonObject& left, const JsonObject& right) {
  // With equal sizes and unique keys, finding each left member on the right is enough, and no
  // second pass from the right is needed.
  if (left.size() != right.size()) return false;
  for (const auto& member : left.members_) {
    const JsonValue* other = right.find(member.key.view());
    if (other == nullptr || !(*other == member.value)) return false;
  }
  return true;
}

std::optional<double> JsonValue::numberOrBoolean() const {
  if (const JsonNumber* value = number()) return value->asDouble();
  if (const bool* flag = boolean()) return *flag ? 1.0 : 0.0;
  return std::nullopt;
}

// The variant compares the kind first, so true is not equal to 1, while 5 and 5.0 are both numbers
// and are equal. A NaN makes the tree holding it unequal even to itself.
bool operator==(const JsonValue& left, const JsonValue& right) { return left.data_ == right.data_; }

}  // namespace tessark
