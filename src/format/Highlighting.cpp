#include "Highlighting.h"

#include <cstddef>

namespace corvilen {

namespace {

// A paint as the passes make it, stamped with its order so that the latest
// paint of a character decides its colour.
struct Paint {
  int order = -1;
  TagColour colour = TagColour::WindowText;
};

// Replays the passes as paint operations instead of colouring the text over
// and over: every pass paints at most three characters itself and otherwise
// paints "from here to the end", so keeping, per character, its own paint and
// the latest suffix paint started at or before it is enough.
template <typename Char>
Highlighting highlight(std::basic_string_view<Char> text) {
  const std::size_t n = text.size();
  std::vector<int> openers;
  std::vector<int> closers;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == Char('{') && i + 1 < n && text[i + 1] == Char('\\')) {
      openers.push_back(static_cast<int>(i));
    } else if (text[i] == Char('}')) {
      closers.push_back(static_cast<int>(i));
    }
  }

  std::vector<Paint> ownPaint(n);     // the one- or two-character paints
  std::vector<Paint> suffixPaint(n);  // latest paint from this character to the end
  int order = 0;
  Highlighting result;
  auto paintOpener = [&](int p) {
    ownPaint[static_cast<std::size_t>(p)] = {order, TagColour::Blue};
    ownPaint[static_cast<std::size_t>(p) + 1] = {order, TagColour::Blue};
    ++order;
    if (static_cast<std::size_t>(p) + 2 < n) {
      suffixPaint[static_cast<std::size_t>(p) + 2] = {order, TagColour::Silver};
    }
    ++order;
    result.caret = p + 2;
  };
  auto paintCloser = [&](int q) {
    ownPaint[static_cast<std::size_t>(q)] = {order++, TagColour::Blue};
    if (static_cast<std::size_t>(q) + 1 < n) {
      suffixPaint[static_cast<std::size_t>(q) + 1] = {order, TagColour::WindowText};
    }
    ++order;
    result.caret = static_cast<int>(n);
  };

  // Pass k pairs the k-th opener with the k-th closer; the passes end with the
  // closers, the pass after the last closer still placing its opener.
  for (std::size_t pass = 0; pass < n; ++pass) {
    if (pass < openers.size()) paintOpener(openers[pass]);
    if (pass >= closers.size()) break;
    paintCloser(closers[pass]);
  }

  Paint latestSuffix;
  for (std::size_t i = 0; i < n; ++i) {
    if (suffixPaint[i].order > latestSuffix.order) latestSuffix = suffixPaint[i];
    const Paint& paint = ownPaint[i].order > latestSuffix.order ? ownPaint[i] : latestSuffix;
    if (paint.order < 0) continue;
    std::vector<ColourSpan>& spans = result.spans;
    if (!spans.empty() && spans.back().colour == paint.colour &&
        spans.back().start + spans.back().length == static_cast<int>(i)) {
      ++spans.back().length;
    } else {
      spans.push_back({static_cast<int>(i), 1, paint.colour});
    }
  }
  return result;
}

}  // namespace

Highlighting highlightTags(std::string_view text) { return highlight(text); }

Highlighting highlightTags(std::u16string_view text) { return highlight(text); }

}  // namespace corvilen
