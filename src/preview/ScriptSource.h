// What the preview reads of the open script. The window's link serves it
// from the document; the preview never changes the script.
#pragma once

#include <string>
#include <string_view>

#include "CodePage.h"
#include "Script.h"

namespace corvilen::preview {

class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  virtual const Lines& headerLines() const = 0;
  virtual int eventCount() const = 0;
  // index in 0..eventCount()-1.
  virtual std::string_view eventLine(int index) const = 0;
  // The event being edited, -1 for none.
  virtual int currentEvent() const = 0;
  // The code page the script's bytes are in.
  virtual CodePage codePage() const { return kDefaultCodePage; }
};

}  // namespace corvilen::preview
