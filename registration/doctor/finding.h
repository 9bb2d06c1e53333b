#pragma once

// One thing the doctor found about a browser or the desktop, and what to do about it.

#include <string>
#include <utility>

namespace tessark::registration {

enum class Verdict {
  Ok,
  Problem,     // it stops captures from reaching the application; `fix` says what to do
  NotChecked,  // a check that could not be made, and why; the browser is not counted ready
};

struct Finding {
  Verdict verdict = Verdict::Ok;
  std::string text;
  std::string fix;  // what to do about a problem, or how to check what was not checked

  static Finding ok(std::string text) { return {Verdict::Ok, std::move(text), {}}; }
  static Finding problem(std::string text, std::string fix) {
    return {Verdict::Problem, std::move(text), std::move(fix)};
  }
  static Finding notChecked(std::string text, std::string howToCheck) {
    return {Verdict::NotChecked, std::move(text), std::move(howToCheck)};
  }
};

}  // namespace tessark::registration
