// FUNCTION get_command (lines 250-292): the timed command line. The screen is kept in
// page 1 and redrawn up to 30 times a second with the echo and the countdown.
#include "game/game.h"
#include "game/statements.h"
#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/program_end.h"
#include "runtime/input/keyboard_functions.h"
#include "runtime/input/timing.h"
#include "runtime/strings/string_functions.h"

namespace {
// TIMER counts from 0 again at local midnight.
constexpr double kSecondsPerDay = 86400;
}  // namespace

RtString* get_command() {
  const ProcedureMarks marks = procedure_enter();
  RtString* result = string_variable();
  if (error_is_pending()) {
    procedure_exit(marks);
    return function_result(result);
  }
  ValidityRecord* scope = validity_new();
  scope->kind = kValidityScope;
  float* input_col = numeric_variable<float>();
  float* input_row = numeric_variable<float>();
  RtString* typed = string_variable();
  float* key = numeric_variable<float>();
  long double* remaining = numeric_variable<long double>();
  float* minutes_left = numeric_variable<float>();
  float* seconds_left = numeric_variable<float>();
  double* timer_now = numeric_variable<double>();

  auto done = [&marks](int32_t line) { statement_done(marks, line); };

  *input_col = pos();
  done(251);
  *input_row = csrlin();
  done(252);
  pcopy(0, 1);
  done(254);

  // Both key sources start empty.
  for (;;) {
    *key = static_cast<float>(keyhit());
    done(257);
    inkey();
    done(258);
    const int32_t drained = release_condition(marks, -(*key == 0) & string_equal(inkey(), literal("")));
    done(259);
    if (drained) break;
  }

  for (;;) {
    limit(30);
    done(262);
    pcopy(1, 0);
    done(263);
    locate(static_cast<int32_t>(nearest_int_extended(*input_row)),
           static_cast<int32_t>(nearest_int_extended(*input_col)), 0, 0, 0, 3);
    print_line(typed);
    done(264);

    *key = static_cast<float>(keyhit());
    done(266);
    if (*key == 8) {
      done(267);
      string_assign(typed, func_left(typed, typed->len - 1));
      done(268);
    } else if ((*key >= 65 && *key <= 90) || (*key >= 97 && *key <= 122) || *key == 32) {
      done(269);
      string_assign(typed, func_ucase(string_concat(typed, func_chr(nearest_int_single(*key)))));
      done(270);
    }
    done(271);

    // TIMER starts again from 0 at midnight while the deadline does not: a reading below
    // the countdown's start means the day has turned, so the clock goes on from 86400.
    // (A second of slack keeps the rounding of deadline - time_limit from counting.)
    *timer_now = timer(0.001);
    if (*timer_now < *game.deadline - *game.time_limit - 1) *timer_now += kSecondsPerDay;
    done(273);
    *remaining = static_cast<long double>(*game.deadline) - *timer_now;
    done(274);
    *minutes_left = static_cast<float>(nearest_int_extended(*remaining) / 60);
    done(275);
    *seconds_left = static_cast<float>(*remaining - static_cast<long double>(*minutes_left * 60.0f));
    done(276);
    locate(2, 32, 0, 0, 0, 3);
    print_using_singles(literal(" ###:##.###"), *minutes_left, *seconds_left);
    done(277);
    if (*remaining <= 0) {
      done(278);
      goto line_286;
    }
    done(278);
    display();
    done(279);
    if (*key == 13) break;
    done(281);
  }
  done(281);

  string_assign(result, typed);
  done(282);
  autodisplay();
  done(283);
  validity_release(scope);
  string_free(typed);
  procedure_exit(marks);
  return function_result(result);  // line 284

  // The time-out ending.
line_286:
  statement_end(286);
  cls(0, 0, 0);
  done(286);
  print_line(literal("Night falls long before you find the car. You wander in the dark,"));
  done(287);
  print_line(literal("hopelessly lost. Days later a park ranger finds you, dirty and starving,"));
  done(288);
  print_line(literal("but glad to be alive."));
  done(289);
  display();
  done(290);
  program_end();  // line 291
}
