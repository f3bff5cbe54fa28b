// The inline tag examples of the Insert menu and the editor's context menu.
#include <QTextCursor>

#include "CodePage.h"
#include "EventText.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::insertTagExample(TagExample example) {
  // The editor does not show the event's text: nothing is added to it.
  if (!editorHoldsEventText_) return;
  const std::string text = editorBytes();
  const std::string appended = editing_.tagText(example);
  const Outcome outcome = editing_.insertTag(example, text);
  // The editor shows what was appended, in the editor's default format, not
  // the colour of a tag the caret happened to stand in; the example always
  // goes to the end, whatever the caret or selection.
  RichEdit1->setTextCursor(QTextCursor(RichEdit1->document()));
  RichEdit1->setCurrentCharFormat(QTextCharFormat());
  RichEdit1->setPlainText(RichEdit1->editorText() + toDisplay(appended, document_.codePage()));
  QTextCursor caret = RichEdit1->textCursor();
  caret.movePosition(QTextCursor::End);
  RichEdit1->setTextCursor(caret);
  Refresh1Click();
  Edit2 = joinEditorText(text + appended);
  report(outcome);
}

void TForm1::Withe1Click() { insertTagExample(TagExample::White); }

void TForm1::Black1Click() { insertTagExample(TagExample::Black); }

void TForm1::Red1Click() { insertTagExample(TagExample::Red); }

void TForm1::Green1Click() { insertTagExample(TagExample::Green); }

void TForm1::Blue1Click() { insertTagExample(TagExample::Blue); }

void TForm1::Gra1Click() { insertTagExample(TagExample::Gray); }

void TForm1::Yellow1Click() { insertTagExample(TagExample::Yellow); }

void TForm1::Fondsize1Click() { insertTagExample(TagExample::FontSize); }

void TForm1::Karaoke1Click() { insertTagExample(TagExample::Karaoke); }

void TForm1::Italics1Click() { insertTagExample(TagExample::Italics); }

void TForm1::Bold1Click() { insertTagExample(TagExample::Bold); }
