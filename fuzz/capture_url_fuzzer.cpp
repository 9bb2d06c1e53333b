// Arbitrary capture fields through the URL composer: any valid UTF-8 text, any double (huge,
// tiny, negative, NaN, infinite), any list of presets.

#include <fuzzer/FuzzedDataProvider.h>
#include <simdjson.h>

#include <cstdlib>
#include <cstring>

#include "capture/capture_url.h"
#include "fuzz/capture_url_property.h"

namespace {

// Text the JSON reader could deliver: byte sequences that aren't UTF-8 never reach the composer.
std::optional<std::string> text(FuzzedDataProvider& input) {
  std::string value = input.ConsumeRandomLengthString(256);
  if (!simdjson::validate_utf8(value.data(), value.size())) return std::nullopt;
  return value;
}

double anyDouble(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeFloatingPoint<double>();
  const auto bits = input.ConsumeIntegral<std::uint64_t>();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  tessark::CaptureFields fields;
  auto url = text(input);
  if (!url || url->empty()) return 0;
  fields.url = *url;
  if (input.ConsumeBool()) {
    fields.title = text(input);
    if (!fields.title) return 0;
  }
  fields.fullPage = input.ConsumeBool();
  if (input.ConsumeBool()) fields.scrollY = anyDouble(input);
  if (input.ConsumeBool()) {
    fields.viewports.emplace();
    const auto count = input.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < count; ++i) {
      auto name = text(input);
      if (!name) return 0;
      const double width = anyDouble(input);
      const double height = anyDouble(input);
      fields.viewports->push_back({*name, width, height});
    }
  }
  if (input.ConsumeBool()) {
    fields.htmlFile = text(input);
    if (!fields.htmlFile) return 0;
  }

  const auto captureUrl = tessark::buildCaptureURL(fields);
  if (!captureUrl || !tessark::fuzz::hasCaptureUrlProperty(*captureUrl, fields)) std::abort();
  return 0;
}
