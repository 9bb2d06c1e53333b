#include "capture/capture_handler.h"

#include "capture/capture_url.h"
#include "handoff/open_without_activating.h"
#include "common/escaped_text.h"
#include "common/utf8.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace tessark {

namespace {

const JsonString* textAt(const JsonObject& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value != nullptr ? value->string() : nullptr;
}

// A size as the request wrote it: integers that fit 64 bits exactly (an unsigned one beyond them
// saturates, as a double would), true as 1 and false as 0.
std::optional<ViewportSize> sizeOf(const JsonValue& value) {
  if (const JsonNumber* number = value.number()) {
    switch (number->form()) {
      case JsonNumber::Form::Signed: return ViewportSize(number->signedValue());
      case JsonNumber::Form::Unsigned:
        return ViewportSize(static_cast<std::int64_t>(std::min<std::uint64_t>(number->unsignedValue(), INT64_MAX)));
      case JsonNumber::Form::Floating: return ViewportSize(number->doubleValue());
    }
  }
  if (const bool* flag = value.boolean()) return ViewportSize(*flag ? 1 : 0);
  return std::nullopt;
}

// A usable preset has a text name and numeric width and height; anything else is skipped.
std::optional<CaptureViewport> readViewport(const JsonObject& entry) {
  const JsonString* name = textAt(entry, "name");
  const JsonValue* width = entry.find("width");
  const JsonValue* height = entry.find("height");
  if (name == nullptr || width == nullptr || height == nullptr) return std::nullopt;
  const std::optional<ViewportSize> widthValue = sizeOf(*width);
  const std::optional<ViewportSize> heightValue = sizeOf(*height);
  if (!widthValue || !heightValue) return std::nullopt;
  return CaptureViewport{std::string(name->view()), *widthValue, *heightValue};
}

// The list counts only when every element is an object; one stray text or number voids it all,
// while an object with a bad key is merely skipped.
std::optional<std::vector<CaptureViewport>> readViewports(const JsonValue* value) {
  if (value == nullptr || !value->isArray()) return std::nullopt;
  for (const JsonValue& element : *value->array()) {
    if (!element.isObject()) return std::nullopt;
  }
  std::vector<CaptureViewport> viewports;
  for (const JsonValue& element : *value->array()) {
    if (auto viewport = readViewport(*element.object())) viewports.push_back(std::move(*viewport));
  }
  return viewports;
}

CaptureFields readOptionalFields(const JsonObject& request, std::string_view url) {
  CaptureFields fields;
  fields.url = std::string(url);
  if (const JsonString* title = textAt(request, "title")) fields.title = std::string(title->view());
  if (const JsonValue* fullPage = request.find("fullPage"); fullPage != nullptr && fullPage->boolean()) {
    fields.fullPage = *fullPage->boolean();
  }
  if (const JsonValue* scrollY = request.find("scrollY")) fields.scrollY = scrollY->numberOrBoolean();
  fields.viewports = readViewports(request.find("viewports"));
  return fields;
}

void logLine(const CaptureEnvironment& environment, std::string_view line) {
  if (environment.log) environment.log(line);
}

// How a character next to a match in a reason bears on whether the match is a whole address.
enum class Neighbour {
  Word,         // carries a word or an address on: letters, digits, other scripts
  Punctuation,  // can sit inside an address, or end a sentence after one: a word beyond it decides
  Apart,        // cannot be part of one: spaces, double and typographic quotes, <>, the text's ends
};

struct Character {
  std::uint32_t codePoint;
  std::size_t length;
  bool utf8;
};

Character firstCharacter(std::string_view text) {
  std::uint32_t codePoint = 0;
  const std::size_t length = utf8Sequence(text, codePoint);
  return length == 0 ? Character{0, 1, false} : Character{codePoint, length, true};
}

Character lastCharacter(std::string_view text) {
  std::size_t start = text.size() - 1;
  // A sequence is at most four bytes: its lead and up to three continuation bytes.
  while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Character character = firstCharacter(text.substr(start));
  if (character.utf8 && start + character.length == text.size()) return character;
  return {0, 1, false};
}

Neighbour neighbourKind(const Character& character) {
  if (!character.utf8) return Neighbour::Apart;
  const std::uint32_t c = character.codePoint;
  if (c < 0x80) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Neighbour::Word;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos
               ? Neighbour::Punctuation
               : Neighbour::Apart;
  }
  if (c == 0x2019) return Neighbour::Punctuation;  // the apostrophe of typeset text
  // Latin-1's signs and spaces, general punctuation (typographic quotes among them), CJK
  // punctuation and the replacement character; the rest of Unicode is taken as letters.
  const bool sign = c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) ||
                    (c >= 0x3000 && c <= 0x303F) || c == 0xFFFD;
  return sign ? Neighbour::Apart : Neighbour::Word;
}

// Whether the text on one side of a match carries the address or word on: a letter or digit
// does, at once or beyond punctuation ("e.com.evil", "couldn't"); punctuation that leads only to
// a space or the end ("https://e.com." at a sentence's end) does not. `before` is read backwards.
bool carriesOn(std::string_view side, bool before) {
  while (!side.empty()) {
    const Character character = before ? lastCharacter(side) : firstCharacter(side);
    switch (neighbourKind(character)) {
      case Neighbour::Word: return true;
      case Neighbour::Apart: return false;
      case Neighbour::Punctuation: break;
    }
    if (before) {
      side.remove_suffix(character.length);
    } else {
      side.remove_prefix(character.length);
    }
  }
  return false;
}

// `text` with each of `addresses` replaced by kUrlStandIn wherever it stands whole, not where it
// is part of a word or of a longer address: a page address "u" leaves "supported" alone. Where
// two could start at one place, the earlier in `addresses` wins. All are looked for in the text as
// it came, so one address never matches inside the stand-in put for another.
std::string withWholeAddressesReplaced(std::string_view text, std::initializer_list<std::string_view> addresses) {
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto whole = std::find_if(addresses.begin(), addresses.end(), [&](std::string_view address) {
      return !address.empty() && text.substr(at).starts_with(address) && !carriesOn(text.substr(0, at), true) &&
             !carriesOn(text.substr(at + address.size()), false);
    });
    if (whole != addresses.end()) {
      replaced += kUrlStandIn;
      at += whole->size();
    } else {
      replaced += text[at++];
    }
  }
  return replaced;
}

}  // namespace

std::string reportableOpenFailure(std::string reason, std::string_view captureUrl, std::string_view pageAddress) {
  // The capture URL first, so that where both start at one place the whole of it goes.
  reason = withWholeAddressesReplaced(reason, {captureUrl, pageAddress});
  // The reason goes into a JSON reply, which must be UTF-8, and into a one-line log entry.
  return loggableText(reason, kMaxOpenFailureReasonBytes);
}

namespace {

// An open that failed leaves nothing behind: the page staged for it would never be read.
CaptureFailure failedOpen(const CaptureEnvironment& environment, const CaptureFields& fields,
                          const std::string& captureUrl, const std::string& reason) {
  CaptureFailure failure{CaptureFailure::Kind::OpenFailed,
                         kOpenFailedLogPrefix + reportableOpenFailure(reason, captureUrl, fields.url)};
  logLine(environment, failure.text);
  if (fields.htmlFile) removeStagedFile(*fields.htmlFile);
  return failure;
}

}  // namespace

std::optional<CaptureFailure> handleCapture(const JsonObject& request, const CaptureEnvironment& environment) {
  const JsonString* url = textAt(request, "url");
  if (url == nullptr || url->view().empty()) return CaptureFailure{CaptureFailure::Kind::NoPageUrl, kNoPageUrlError};
  UrlOpener& opener = environment.opener != nullptr ? *environment.opener : systemUrlOpener();
  opener.prepare();  // an open follows: its set-up can overlap the staging

  CaptureFields fields = readOptionalFields(request, url->view());

  // The DOM goes from the parsed request to the file as a view: it can be 64 MiB.
  if (const JsonString* html = textAt(request, "html"); html != nullptr && !html->view().empty()) {
    fields.htmlFile = writeHTMLToTempFile(html->view(), environment.staging, environment.reportStagingFailure);
    if (!fields.htmlFile) logLine(environment, kStagingFallbackLogLine);
  }

  const std::optional<std::string> captureUrl = buildCaptureURL(fields);
  if (!captureUrl) return CaptureFailure{CaptureFailure::Kind::NoCaptureUrl, kCannotBuildUrlError};

  // The URL is ASCII, so 120 characters are 120 bytes; long titles and preset lists stay out.
  logLine(environment, "handing off " + captureUrl->substr(0, kHandOffLogUrlLimit));
  OpenConfiguration afterTheWait;
  afterTheWait.lateFailuresToHostLog = environment.lateOpenFailuresToHostLog;
  afterTheWait.stagedFile = fields.htmlFile.value_or("");
  const std::optional<OpenOutcome> outcome = openWithoutActivating(
      *captureUrl, opener, environment.clock != nullptr ? *environment.clock : systemMonotonicClock(),
      std::move(afterTheWait));
  // An open still pending at the deadline is no failure: it carries on without us, and the
  // application may still come for the page.
  if (outcome && outcome->failure) return failedOpen(environment, fields, *captureUrl, *outcome->failure);
  return std::nullopt;
}

}  // namespace tessark
