#pragma once

#include <functional>

// Runs the event loop until APredicate holds or ALimitMs passed, and gives the predicate's
// last value. A loopback answer takes milliseconds; the limit only keeps a broken test from
// hanging.
bool WaitFor(const std::function<bool()>& APredicate, int ALimitMs = 5000);
