// The lock Qt Multimedia leaves out around PulseAudio's context teardown
// (see PulseContextLock.cpp).
#pragma once

namespace corvilen::preview {

// True when libpulse's context teardown calls, from every library of the
// process, go through the locking stand-ins, and these found libpulse's own.
bool pulseContextsLocked();

}  // namespace corvilen::preview
