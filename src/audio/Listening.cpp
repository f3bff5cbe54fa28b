#include "Listening.h"

#include <algorithm>

namespace corvilen::audio {

PlayedRange listeningRange(Listening part, long long startMs, long long endMs) {
  startMs = std::max(0LL, startMs);
  endMs = std::max(0LL, endMs);
  switch (part) {
    case Listening::BeforeStart:
      return {std::max(0LL, startMs - kListeningMs), startMs};
    case Listening::StartOfEvent: {
      const long long until =
          endMs > startMs ? std::min(endMs, startMs + kListeningMs) : startMs + kListeningMs;
      return {startMs, until};
    }
    case Listening::EndOfEvent: {
      const long long from = endMs > startMs ? std::max(startMs, endMs - kListeningMs)
                                             : std::max(0LL, endMs - kListeningMs);
      return {from, endMs};
    }
    case Listening::AfterEnd:
      return {endMs, endMs + kListeningMs};
  }
  return {startMs, startMs};
}

}  // namespace corvilen::audio
