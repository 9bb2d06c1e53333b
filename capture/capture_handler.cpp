#include "capture/capture_handler.h"

#include "capture/capture_url.h"
#include "capture/open_without_activating.h"

namespace tessark {

namespace {

const JsonString* textAt(const JsonObject& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value != nullptr ? value->string() : nullptr;
}

// A usable preset has a text name and numeric width and height; anything else is skipped.
std::optional<CaptureViewport> readViewport(const JsonObject& entry) {
  const JsonString* name = textAt(entry, "name");
  const JsonValue* width = entry.find("width");
  const JsonValue* height = entry.find("height");
  if (name == nullptr || width == nullptr || height == nullptr) return std::nullopt;
  const std::optional<double> widthValue = width->numberOrBoolean();
  const std::optional<double> heightValue = height->numberOrBoolean();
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

}  // namespace

std::optional<std::string> handleCapture(const JsonObject& request, const CaptureEnvironment& environment) {
  const JsonString* url = textAt(request, "url");
  if (url == nullptr || url->view().empty()) return std::string(kNoPageUrlError);
  UrlOpener& opener = environment.opener != nullptr ? *environment.opener : systemUrlOpener();
  opener.prepare();  // an open follows: its set-up can overlap the staging

  CaptureFields fields = readOptionalFields(request, url->view());

  // The DOM goes from the parsed request to the file as a view: it can be 64 MiB.
  if (const JsonString* html = textAt(request, "html"); html != nullptr && !html->view().empty()) {
    fields.htmlFile = writeHTMLToTempFile(html->view(), environment.staging, environment.reportStagingFailure);
    if (!fields.htmlFile) logLine(environment, kStagingFallbackLogLine);
  }

  const std::optional<std::string> captureUrl = buildCaptureURL(fields);
  if (!captureUrl) return std::string(kCannotBuildUrlError);

  // The URL is ASCII, so 120 characters are 120 bytes; long titles and preset lists stay out.
  logLine(environment, "handing off " + captureUrl->substr(0, kHandOffLogUrlLimit));
  const std::optional<OpenOutcome> outcome = openWithoutActivating(
      *captureUrl, opener, environment.clock != nullptr ? *environment.clock : systemMonotonicClock());
  // An open still pending at the deadline is no failure: it carries on without us.
  if (outcome && outcome->failure) logLine(environment, kOpenFailedLogPrefix + *outcome->failure);
  return std::nullopt;
}

}  // namespace tessark
