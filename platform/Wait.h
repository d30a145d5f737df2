#pragma once

#include <functional>

// Waits that let the program's events (timers, sockets, user input) run while
// they wait, on a nested event loop. Both stop at their time limit.

// Waits `seconds` unless *cancel (when given) becomes true while waiting.
void WaitProcessingEvents(double seconds, const bool* cancel = nullptr);

// Waits until `condition` holds or `timeoutMs` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
