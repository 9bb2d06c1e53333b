// Arbitrary request objects through capture handling: never more than one open, a URL with the
// capture URL's property, and a staged file holding exactly the request's html. When the opener
// reports a failure (for every other input), the capture fails with a reason that is UTF-8, short,
// and names neither the capture URL nor the page where they stand whole, and the staged file is
// gone.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <simdjson.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture/capture_handler.h"
#include "common/json_reader.h"
#include "fuzz/capture_url_property.h"
#include "fuzz/fuzz_support.h"

namespace {

using tessark::JsonObject;
using tessark::JsonValue;

const tessark::JsonString* textAt(const JsonObject& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value != nullptr ? value->string() : nullptr;
}

std::optional<double> numeric(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* number = value->number()) return number->asDouble();
  if (const bool* flag = value->boolean()) return *flag ? 1.0 : 0.0;
  return std::nullopt;
}

// Integer literals keep their exact value (an unsigned one past the signed range saturates).
std::optional<tessark::ViewportSize> size(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* number = value->number()) {
    if (number->form() == tessark::JsonNumber::Form::Signed) return tessark::ViewportSize(number->signedValue());
    if (number->form() == tessark::JsonNumber::Form::Unsigned) {
      return tessark::ViewportSize(number->unsignedValue() > 9223372036854775807u
                                       ? std::int64_t{9223372036854775807}
                                       : static_cast<std::int64_t>(number->unsignedValue()));
    }
    return tessark::ViewportSize(number->doubleValue());
  }
  if (const bool* flag = value->boolean()) return tessark::ViewportSize(*flag ? 1 : 0);
  return std::nullopt;
}

// The fields a request should produce, read apart from the product's own reading.
tessark::CaptureFields expectedFields(const JsonObject& request, std::optional<std::string> htmlFile) {
  tessark::CaptureFields fields;
  fields.url = std::string(textAt(request, "url")->view());
  if (const auto* title = textAt(request, "title")) fields.title = std::string(title->view());
  const JsonValue* fullPage = request.find("fullPage");
  fields.fullPage = fullPage != nullptr && fullPage->boolean() != nullptr && *fullPage->boolean();
  fields.scrollY = numeric(request.find("scrollY"));
  const JsonValue* viewports = request.find("viewports");
  if (viewports != nullptr && viewports->isArray()) {
    bool allObjects = true;
    for (const auto& element : *viewports->array()) allObjects = allObjects && element.isObject();
    if (allObjects) {
      fields.viewports.emplace();
      for (const auto& element : *viewports->array()) {
        const auto* name = textAt(*element.object(), "name");
        const auto width = size(element.object()->find("width"));
        const auto height = size(element.object()->find("height"));
        if (name != nullptr && width && height)
          fields.viewports->push_back({std::string(name->view()), *width, *height});
      }
    }
  }
  fields.htmlFile = std::move(htmlFile);
  return fields;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = tessark::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || !parsed->isObject()) return 0;
  const JsonObject& request = *parsed->object();

  tessark::fuzz::emptyScratchDirectory();
  tessark::fuzz::RecordingOpener opener;
  std::vector<std::string> logLines;
  // The failure names the page too, and whatever the title holds, to test the reason's cleaning.
  const bool openFails = size % 2 == 0;
  const auto* title = textAt(request, "title");
  const auto* pageUrl = textAt(request, "url");
  if (openFails) {
    opener.failure = "refused " + std::string(pageUrl != nullptr ? pageUrl->view() : "") + " \x01" +
                     std::string(title != nullptr ? title->view().substr(0, 600) : "") + " \xC3 ";
  }
  tessark::CaptureEnvironment environment;
  environment.staging = {tessark::fuzz::scratchDirectory(), "tessark-chrome"};
  environment.log = [&](std::string_view line) { logLines.emplace_back(line); };
  environment.opener = &opener;
  const auto error = tessark::handleCapture(request, environment);

  const auto* url = textAt(request, "url");
  if (url == nullptr || url->view().empty()) {
    if (!error || error->kind != tessark::CaptureFailure::Kind::NoPageUrl ||
        error->text != "no page URL in the request" || !opener.urls.empty() || !logLines.empty()) {
      std::abort();
    }
    return 0;
  }
  if (opener.urls.size() != 1) std::abort();
  const std::string& captureUrl = opener.urls.front();
  if (openFails) {
    if (!error || error->kind != tessark::CaptureFailure::Kind::OpenFailed ||
        !error->text.starts_with(tessark::kOpenFailedLogPrefix)) {
      std::abort();
    }
    const std::string_view reason = std::string_view(error->text).substr(std::strlen(tessark::kOpenFailedLogPrefix));
    if (reason.size() > tessark::kMaxOpenFailureReasonBytes) std::abort();
    if (!simdjson::validate_utf8(reason.data(), reason.size())) std::abort();
    for (char c : reason) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    if (reason.find(captureUrl) != std::string_view::npos) std::abort();
    const std::string_view page = url->view();
    // Checked where replacing cannot form the page anew out of stand-ins and cleaned bytes, and
    // where it stands whole, between spaces, as the opener put it: inside a longer word or address
    // (the title may hold one) it stays.
    const bool plainPage = page.size() >= 16 && page.find_first_of("<> ") == std::string_view::npos &&
                           std::all_of(page.begin(), page.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (plainPage && reason.find(" " + std::string(page) + " ") != std::string_view::npos) std::abort();
    // The failure is logged once, by the caller that replies with it: the handler's last line is
    // the hand-off.
    if (logLines.empty() || logLines.back() != "handing off " + captureUrl.substr(0, 120)) std::abort();
    std::error_code ignored;
    if (!std::filesystem::is_empty(tessark::fuzz::scratchDirectory() + "/tessark-chrome", ignored) && !ignored) {
      std::abort();  // the staged page must go with the failed open
    }
    return 0;
  }
  if (error) std::abort();
  if (logLines.empty() || logLines.back() != "handing off " + captureUrl.substr(0, 120)) std::abort();

  const auto* html = textAt(request, "html");
  const bool staged = html != nullptr && !html->view().empty();
  std::optional<std::string> htmlFile;
  if (staged) {
    const auto items = tessark::fuzz::splitCaptureUrl(captureUrl);
    if (!items || items->back().first != "htmlFile") std::abort();
    htmlFile = items->back().second;
    if (readFile(*htmlFile) != html->view()) std::abort();
  }
  if (!tessark::fuzz::hasCaptureUrlProperty(captureUrl, expectedFields(request, htmlFile))) std::abort();
  return 0;
}
