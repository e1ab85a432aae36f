/*
 * Reaches the page's clocks and its yield through small inline JavaScript functions.
 */
#include "platform/web/browser.h"

#include <emscripten/emscripten.h>

EM_JS(double, mg_now_ms, (), { return performance.now(); });
EM_JS(double, mg_calendar_seconds, (), { return Math.floor(Date.now() / 1000); });
// The C++ caller stays suspended until the awaited promise settles, so page code can run
// meanwhile.
EM_ASYNC_JS(void, mg_yield_ms, (double ms), { await MG.yieldMs(ms); });

double WebNowMs() { return mg_now_ms(); }

uint32_t WebCalendarSeconds() { return static_cast<uint32_t>(mg_calendar_seconds()); }

void YieldToBrowser(double ms) { mg_yield_ms(ms); }
