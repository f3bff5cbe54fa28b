// Text transfer from the editor into the event line, and tag highlighting.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <stdexcept>

#include "CodePage.h"
#include "EventLine.h"
#include "EventText.h"
#include "Highlighting.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// The window's text colour comes from the caller's palette, so ordinary text follows the desktop's
// colours.
QColor colourOf(TagColour colour, const QColor& windowText) {
  switch (colour) {
    case TagColour::Blue:
      return QColor(0, 0, 255);
    case TagColour::Silver:
      return QColor(192, 192, 192);
    case TagColour::WindowText:
      break;
  }
  return windowText;
}

}  // namespace

// Each key release carries the text into the event; there is no separate step to confirm it.
void TForm1::RichEdit1KeyUp() { Button5Click(); }

std::string TForm1::editorBytes() const {
  const QString text = RichEdit1->editorText();
  std::optional<std::string> bytes = fromDisplay(text, document_.codePage());
  if (!bytes) {
    // The editor refuses such characters; should one slip in, it must not
    // reach the script as a substitute.
    const QChar refusedCharacter =
        firstUnencodable(text, document_.codePage()).value_or(QChar::ReplacementCharacter);
    throw std::runtime_error(
        QString("The text holds \u201C%1\u201D, which cannot be stored in a script.")
            .arg(refusedCharacter)
            .toLocal8Bit()
            .toStdString());
  }
  return std::move(*bytes);
}

void TForm1::Button5Click() {
  // Without this test, text that is not the event's would overwrite its line.
  if (!editorHoldsEventText_) return;
  // Encoding comes first because it can throw; Edit2 and the event are then still untouched.
  const std::string bytes = editorBytes();
  Edit2 = joinEditorText(bytes);
  report(editing_.transferText(bytes));
}

void TForm1::Refresh1Click() {
  QTextDocument& document = *RichEdit1->document();
  const QString text = RichEdit1->editorText();
  // The text is viewed as UTF-16 without a copy. Cursor positions count the same units, so a span
  // at 3 of length 4 selects 3 to 7.
  const Highlighting highlighting = highlightTags(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
  const QColor windowText = RichEdit1->palette().color(QPalette::Text);
  QTextCursor cursor(&document);
  // The edit block joins all colour changes into one, so the document is laid out once and not per
  // span.
  cursor.beginEditBlock();
  for (const ColourSpan& span : highlighting.spans) {
    cursor.setPosition(span.start);
    cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
    // Only the foreground is set, so merging leaves the other character properties as they are.
    QTextCharFormat format;
    format.setForeground(colourOf(span.colour, windowText));
    cursor.mergeCharFormat(format);
  }
  cursor.endEditBlock();
  if (highlighting.caret) {
    QTextCursor caret(&document);
    caret.setPosition(*highlighting.caret);
    RichEdit1->setTextCursor(caret);
  }
}
