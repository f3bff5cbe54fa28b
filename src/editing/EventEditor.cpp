/*
 * Carries out the editing commands on the open script, which document_ holds as fixed-column text
 * lines, and answers with an Outcome that tells what was done and what to show. A typical command
 * tests that the line holds the field, opens a step on the document for undo, and writes a changed
 * copy of the line back, with the display entry where that shows the change. Two selections
 * matter: current() names the event being edited, while displaySelection() may stand on another
 * after a right-click, so each command must pick the right one. Commands over many events gather
 * their new lines first and store them in one call, so a refusal or cancellation leaves the script
 * as it was. apply() writes the script to disk, compares the file with the lists, and marks the
 * document clean unless a difference was found.
 */
#include "EventEditor.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "Chaining.h"
#include "CodePage.h"
#include "Codes.h"
#include "Errors.h"
#include "EventText.h"
#include "EventTimes.h"
#include "Parameters.h"
#include "TypedTime.h"

namespace corvilen {

namespace {

// The spinners of the speed, Y1 and Y2 edits, for the merge keys of their steps.
constexpr int kSpeedSpinner = 15;
// Y1 and Y2 edits both open their steps under StepName::Box, so these two numbers are what keeps a
// run of Y1 steps apart from a run of Y2 steps on the same event. They must stay different.
constexpr int kY1Spinner = 16;
constexpr int kY2Spinner = 17;

Field timeField(TimeOf which) {
  return which == TimeOf::Start ? columns::kStartTime : columns::kEndTime;
}

// digit counts from 0 to kTimeDigitCount - 1 and skips the punctuation of the time code, which is
// why the column is looked up and not added to the field's first column.
int digitColumn(TimeOf which, int digit) {
  return which == TimeOf::Start ? startDigitColumn(digit) : endDigitColumn(digit);
}

// The caller picks the kind, since a status bar note goes with finished, unchanged and refused
// commands alike.
Outcome statusNote(Outcome::Kind kind, QString text) {
  return {kind, {{Message::Form::StatusBar, std::move(text), {}}}};
}

// A count of 1 gives "1 event", while 0 and 3 give "0 events" and "3 events".
QString plural(qsizetype count, const char* one, const char* many) {
  return QString("%1 %2").arg(count).arg(count == 1 ? one : many);
}

}  // namespace

// Made in one string (Replace all makes one per event).
std::optional<std::string> lineWithEditorText(std::string_view line, const QString& text,
                                              CodePage page) {
  // The fixed columns are copied untouched and the text goes right behind them. A line shorter
  // than the fixed part is kept whole, without padding, and the min() keeps the length within it.
  std::string result(line.substr(0, std::min<std::size_t>(columns::kFixedPartLength, line.size())));
  // One byte for each character, plus 8: a line break grows from one character to the two bytes of
  // \N, so up to eight breaks fit without a second allocation.
  result.reserve(result.size() + static_cast<std::size_t>(text.size()) + 8);
  for (const QChar c : text) {
    // One character that the code page lacks gives up the whole line, so a caller never gets a
    // text with a gap in it. The lookup goes by UTF-16 unit, so a character made of a surrogate
    // pair is looked up as two halves.
    const std::optional<char> byte = byteOfUnicode(c.unicode(), page);
    if (!byte) return std::nullopt;
    // A real line break would end the script line here, so it is spelled as backslash and N: an
    // "A" and a "B" on two editor lines are stored as A\NB.
    if (*byte == '\n')
      result += "\\N";
    else
      result += *byte;
  }
  return result;
}

namespace {

// The editor text with each piece of word cut out and the replacement where
// the first piece stood; the override blocks between pieces stay.
QString withWordReplaced(const QString& text, const SpellingWord& word,
                         const QString& replacement) {
  QString result = text;
  // Going from the last piece to the first keeps the positions of the pieces still to come valid,
  // so the pieces must be in ascending order. In "he{\i1}llo" the pieces are 0-1 and 7-9: "llo" is
  // cut first, then "he" becomes "hallo", which leaves "hallo{\i1}". A word without pieces leaves
  // the text as it is.
  for (auto piece = word.pieces.rbegin(); piece != word.pieces.rend(); ++piece)
    result.replace(piece->start, piece->length,
                   piece == std::prev(word.pieces.rend()) ? replacement : QString());
  return result;
}

// A time that cannot be written, told in the status bar.
Outcome timeRefusal(TypedTimeStatus status) {
  // Meant for a status other than Valid: whatever is not PastLimit is told as something that is
  // not a time.
  return statusNote(Outcome::Kind::Refused,
                    status == TypedTimeStatus::PastLimit
                        ? "Times end at 9:59:59.99."
                        : "Not a time: type H:MM:SS.cc, for example 0:01:23.45");
}

// Kept as a plain C string, so replaceAll() wraps it in a QString before it adds what became of
// the search.
const char* const kTooCostly = "The expression is too costly to search with; simplify it.";

}  // namespace

// Runs a command's body and turns whatever it throws into a Failed outcome, so that callers have
// one way to learn of trouble. The outcome starts out as done; a body that just returns has
// succeeded, and one that wants another answer sets or replaces it first. Steps opened inside the
// body are closed before the handlers here run.
Outcome attempt(const std::function<void(Outcome&)>& body) {
  Outcome outcome;
  try {
    body(outcome);
  } catch (const std::exception& error) {
    // The kind is overwritten whatever the body had set, but messages it had already added stay in
    // front of the error.
    outcome.kind = Outcome::Kind::Failed;
    outcome.messages.push_back({Message::Form::Error, QString::fromLocal8Bit(error.what()), {}});
  } catch (...) {
    outcome.kind = Outcome::Kind::Failed;
    outcome.messages.push_back({Message::Form::Error, "An unexpected error occurred.", {}});
  }
  return outcome;
}

// The test the commands make before they write a field. It goes through attempt(), so an exception
// while the current line is read also gives an outcome that is not done(), and callers need just
// that one check.
Outcome EventEditor::lineHolds(Field field, const QString& fieldName) const {
  return attempt([&](Outcome& outcome) {
    const std::string_view line = document_.line(current());
    if (holdsField(line, field)) return;
    // Columns count from 1, so the line's size is also the number of its last column. A field with
    // first column 13 and width 10 would be reported as columns 13-22.
    outcome = Outcome::refused(QString("Event %1 has no %2: its line ends at column %3, before "
                                       "columns %4-%5. Nothing was changed.")
                                   .arg(current() + 1)
                                   .arg(fieldName)
                                   .arg(line.size())
                                   .arg(field.firstColumn)
                                   .arg(field.firstColumn + field.width - 1),
                               "Error!");
  });
}

// --- times --------------------------------------------------------------------

Outcome EventEditor::holdsTime(TimeOf which) const {
  return lineHolds(timeField(which), which == TimeOf::Start ? "start time" : "end time");
}

// Writes a whole time code into the current event. The digits may come straight from a spinner and
// need not be carried yet; carriedDigits() settles that before anything is written.
Outcome EventEditor::putTimeDigits(TimeOf which, const TimeDigits& digits) {
  Outcome holds = holdsTime(which);
  if (!holds.done()) return holds;
  return attempt([&](Outcome& outcome) {
    // Read once, so that the merge key, the line and the display entry all belong to the same
    // event.
    const int event = current();
    // Steps of one digit on one event follow each other as one undo step; the
    // stepped digit is the one that no longer shows the line's digit.
    int stepped = 0;
    // Finds the first digit that differs from the line and numbers it from 1; 0 means that none
    // differs. If just the fourth digit was stepped, stepped is 4, and a later step of that digit
    // on this event gets the same merge key. A column that is missing or holds no digit counts as
    // different.
    for (int digit = 0; digit < kTimeDigitCount && stepped == 0; ++digit) {
      const std::string character = readColumn(document_.line(event), digitColumn(which, digit));
      if (character.size() != 1 || digits[static_cast<std::size_t>(digit)] != character[0] - '0')
        stepped = digit + 1;
    }
    const StepName stepName = which == TimeOf::Start ? StepName::StartTime : StepName::EndTime;
    const auto scope = document_.step(stepName, ScriptDocument::mergeKey(stepName, event, stepped));
    const std::optional<TimeDigits> carried = carriedDigits(digits);
    // A carry that is refused leaves the line alone without a message, as nothing has been written
    // at this point.
    if (!carried) {
      outcome = Outcome::unchanged();
      return;
    }
    // All digits are written, not just the stepped one, because a carry can change its neighbours.
    // They are gathered in a copy and stored by one setLine(), so the document never holds a
    // half-carried time.
    std::string line(document_.line(event));
    for (int digit = 0; digit < kTimeDigitCount; ++digit)
      line = replaceColumn(line, digitColumn(which, digit),
                           static_cast<char>('0' + (*carried)[static_cast<std::size_t>(digit)]));
    document_.setLine(event, std::move(line));
    // The edited event's own entry, which may not be the one a right-click chose.
    document_.rebuildDisplayEntry(event);
  });
}

// digits is assigned on success and keeps its old value when the text is refused, so the caller
// can go on showing it.
Outcome EventEditor::readTypedTime(std::string_view typed, TimeDigits& digits) {
  const TypedTime time = parseTypedTime(typed);
  if (time.status != TypedTimeStatus::Valid) return timeRefusal(time.status);
  digits = time.digits;
  return {};
}

Outcome EventEditor::putTypedTime(TimeOf which, std::string_view typed) {
  return putTime(which, parseTypedTime(typed));
}

// The way in for a time that is already parsed. It is refused before the document is touched; a
// valid one takes the same route as digits from the spinners, and so shares their field check and
// undo step.
Outcome EventEditor::putTime(TimeOf which, const TypedTime& time) {
  if (time.status != TypedTimeStatus::Valid) return timeRefusal(time.status);
  return putTimeDigits(which, time.digits);
}

std::optional<TimeDigits> EventEditor::carriedDigits(const TimeDigits& digits) {
  const CarryResult carried = carryPass(digits);
  if (carried.refused) return std::nullopt;
  return carried.digits;
}

// A string and not a char, since the column may lie beyond the end of a short line;
// putTimeDigits() likewise treats a length other than 1 as no digit.
std::string EventEditor::timeCharacter(TimeOf which, int digit) const {
  return readColumn(document_.line(current()), digitColumn(which, digit));
}

// Words the note without testing the time, so the caller must already have found it invalid. The
// event number and the columns are shown counting from 1, and the columns' content goes through
// the script's code page for display.
QString EventEditor::invalidTimeNote(TimeOf which) const {
  const Field field = timeField(which);
  return QString("Event %1 has no valid %2: columns %3-%4 hold \"%5\".")
      .arg(current() + 1)
      .arg(which == TimeOf::Start ? "start time" : "end time")
      .arg(field.firstColumn)
      .arg(field.firstColumn + field.width - 1)
      .arg(toDisplay(readField(document_.line(current()), field), document_.codePage()));
}

// Copies the end time of the event before the chosen one into the chosen one's start. All reading
// and testing comes before the step is opened, so a refusal leaves no trace in the document.
Outcome EventEditor::setTimeAsPreviousEnd() {
  const auto noPrevious = [] {
    return Outcome::refused("Fuck, there is no previous event!", "Error!");
  };
  // The entry the user chose is the event that changes.
  int chosen = -1;
  // Copies, not views, because both lines are still needed when the chosen line has been stored
  // anew below.
  std::string previousLine;
  std::string line;
  try {
    // The first event, index 0, asks for line -1; an exception from any of these reads is answered
    // as having no previous event.
    chosen = document_.displaySelection();
    previousLine = document_.line(chosen - 1);
    line = document_.line(chosen);
  } catch (const std::exception&) {
    return noPrevious();
  }
  // Only a whole time code from a line with the layout is copied, and only
  // into a line that has both time fields; anything else would shift every
  // later field of the event.
  const std::string commaAndEnd = readField(previousLine, columns::kCommaAndEndTime);
  const std::string previousEnd = readField(previousLine, columns::kEndTime);
  QString why;
  if (commaAndEnd.empty() || commaAndEnd.front() != ',' || !isTimeCode(previousEnd)) {
    // The previous event has index chosen - 1, and so the number chosen when counting from 1. With
    // index 4 chosen, the faulty time is reported for event 4 and event 5 is the one not changed.
    why = QString("Event %1 has no valid end time (columns %2-%3 hold \"%4\").")
              .arg(chosen)
              .arg(columns::kEndTime.firstColumn)
              .arg(columns::kEndTime.firstColumn + columns::kEndTime.width - 1)
              .arg(toDisplay(previousEnd));
  } else if (!holdsField(line, columns::kEndTime)) {
    why = QString("Event %1 has no start and end time: its line ends at column %2.")
              .arg(chosen + 1)
              .arg(line.size());
  }
  if (!why.isEmpty())
    return Outcome::refused(why + QString(" Event %1 was not changed.").arg(chosen + 1), "Error!");
  try {
    const auto scope = document_.step(StepName::SetTimeAsPreviousEnd);
    document_.setLine(chosen, chainedLine(line, previousLine));
    document_.setDisplayEntry(chosen, chainedEntry(document_.displayEntry(chosen), previousEnd));
    // The event list selection joins the display selection, so that current() afterwards names the
    // event that was changed.
    document_.setEventSelection(chosen);
  } catch (const std::exception&) {
    return noPrevious();
  }
  return {};
}

// --- attributes -----------------------------------------------------------------

Outcome EventEditor::setPosition(std::string_view code) {
  // Also called by setEventType(), so its step may open inside one that is already open.
  return attempt([&](Outcome& outcome) {
    const auto scope = document_.step(StepName::Position);
    // The result is dropped on purpose: reading the line lets an exception for the current event
    // come out as Failed even when the code is empty and nothing would be written.
    document_.line(current());
    if (code.empty()) {
      outcome = Outcome::unchanged();
      return;
    }
    Outcome holds = lineHolds(fieldOf(Vocabulary::Position), "position field");
    if (!holds.done()) {
      outcome = std::move(holds);
      return;
    }
    document_.setLine(current(),
                      replaceField(document_.line(current()), fieldOf(Vocabulary::Position), code));
  });
}

// Writes the fields a pick has chosen and leaves the others alone: an empty optional in codes
// means that the field is not part of the pick.
Outcome EventEditor::setFontCodes(const FontCodes& codes, StepName name) {
  struct Entry {
    // A reference into the caller's codes, which outlive this table because it is used within the
    // call alone.
    const std::optional<std::string>& code;
    Vocabulary vocabulary;
    const char* name;
  };
  const std::array<Entry, 4> entries{{{codes.color, Vocabulary::Color, "color field"},
                                      {codes.size, Vocabulary::Size, "size field"},
                                      {codes.emphasis, Vocabulary::Emphasis, "emphasis field"},
                                      {codes.font, Vocabulary::Font, "font field"}}};
  return attempt([&](Outcome& outcome) {
    const auto scope = document_.step(name);
    document_.line(current());
    // Either every field this pick writes fits the line, or none is written.
    for (const Entry& entry : entries) {
      if (!entry.code) continue;
      // The first field that does not fit ends the command, and its name is the one the message
      // gives.
      Outcome holds = lineHolds(fieldOf(entry.vocabulary), entry.name);
      if (!holds.done()) {
        outcome = std::move(holds);
        return;
      }
    }
    // In this order; each reads the line the one before stored.
    for (const Entry& entry : entries) {
      if (!entry.code) continue;
      document_.setLine(current(), replaceField(document_.line(current()),
                                                fieldOf(entry.vocabulary), *entry.code));
    }
  });
}

// A scroll takes the second entry of the position vocabulary and any other type the first, so the
// order of that vocabulary matters here.
std::string_view EventEditor::defaultPosition(EventType type) {
  return codeOfChoice(Vocabulary::Position, type == EventType::Scroll ? 1 : 0);
}

// Changes the type in three places that must agree: the tag in the display entry, the effect field
// and the position. The tag counts most for later edits, since writeParameter() goes by it to
// choose the columns.
Outcome EventEditor::setEventType(EventType type) {
  Outcome holds = lineHolds(columns::kEffectWithSeparator, "effect field");
  if (!holds.done()) return holds;
  return attempt([&](Outcome& outcome) {
    const int event = current();
    const auto scope = document_.step(StepName::EventType);
    // The current event's own entry: after a right-click the display list
    // selection may stand on another event.
    document_.setDisplayEntry(event, retagEntry(document_.displayEntry(event), typeTag(type)));
    document_.setLine(event, replaceField(document_.line(event), columns::kEffectWithSeparator,
                                          effectWithSeparator(type)));
    // The type's position, on the line that already carries the new effect
    // field; a position already in place is left alone.
    const std::string_view position = defaultPosition(type);
    if (readField(document_.line(event), fieldOf(Vocabulary::Position)) == position) return;
    const Outcome placed = setPosition(position);
    // The effect field is stored by now, so a refused position passes on its message but does not
    // undo the command or change its kind; just a failure does.
    outcome.messages = placed.messages;
    if (placed.kind == Outcome::Kind::Failed) outcome.kind = Outcome::Kind::Failed;
  });
}

// Writes a line of the header and no event, so it works without a current event.
Outcome EventEditor::setGeneralFont(GeneralFont form) {
  return attempt([&](Outcome&) {
    const auto scope = document_.step(StepName::GeneralFont);
    document_.setHeaderLine(static_cast<int>(kGeneralFontLine), std::string(generalFontLine(form)));
  });
}

// --- scroll and banner parameters -------------------------------------------------

void EventEditor::writeParameter(Outcome& outcome, const std::string& digits, Field scrollField,
                                 std::optional<Field> bannerField) {
  // Read at the event list selection, so that the type always belongs to the
  // line that is written, whatever a right-click did to the display list.
  const std::string tag = document_.displayEntry(current()).substr(0, kTypeTagLength);
  // Writes one field or adds the reason why it cannot.
  const auto write = [&](Field field) {
    Outcome holds = lineHolds(field, "effect field");
    if (holds.done()) {
      document_.setLine(current(), replaceField(document_.line(current()), field, digits));
      return;
    }
    for (Message& message : holds.messages) outcome.messages.push_back(std::move(message));
    // Only an outcome that is still done takes over the refusal, so when setBoxBottom() writes two
    // fields, the first trouble decides the kind.
    if (outcome.kind == Outcome::Kind::Done) outcome.kind = holds.kind;
  };
  // Both types have a speed, in columns of their own, but Y1 and Y2 pass no banner field. On a
  // banner those two therefore write nothing and end as Unchanged, as they do on an event that is
  // neither scroll nor banner.
  if (tag == kScrollTag)
    write(scrollField);
  else if (tag == kBannerTag && bannerField)
    write(*bannerField);
  else
    outcome.kind = Outcome::Kind::Unchanged;
}

Outcome EventEditor::setSpeed(int speed, ParameterInput input) {
  return attempt([&](Outcome& outcome) {
    // Spinner steps on one event share a key and so can merge into one undo step; a typed value
    // passes 0 and does not join such a run.
    const std::int64_t key =
        input == ParameterInput::Stepped
            ? ScriptDocument::mergeKey(StepName::Speed, current(), kSpeedSpinner)
            : 0;
    const auto scope = document_.step(StepName::Speed, key);
    writeParameter(outcome, padSpeed(clampSpeed(speed)), columns::kScrollSpeed,
                   columns::kBannerSpeed);
  });
}

Message EventEditor::boxWarning() {
  return {Message::Form::Warning, "Value Y2 hast to be at least 5 Pixel higher then Y1",
          "Caution!"};
}

// Gives the Y1 to store for a typed value: one too close to y2 is pulled down to the highest that
// the rule allows, and a result below kY1Min is then raised to it. The order matters, since a
// small y2 may itself lead below the minimum.
int EventEditor::boxTop(int y1, int y2) {
  if (breaksBoxRule(y1, y2)) y1 = highestY1(y2);
  // A pasted minus sign would otherwise reach the three columns.
  return std::max(y1, kY1Min);
}

// A step that breaks the box rule is refused with a warning, while a typed value brings the same
// warning but is corrected by boxTop() and written. The line's Y2 is not touched.
Outcome EventEditor::setBoxTop(int y1, int y2, ParameterInput input) {
  return attempt([&](Outcome& outcome) {
    const bool stepped = input == ParameterInput::Stepped;
    const auto scope = document_.step(
        StepName::Box,
        stepped ? ScriptDocument::mergeKey(StepName::Box, current(), kY1Spinner) : 0);
    if (breaksBoxRule(y1, y2)) {
      outcome.messages.push_back(boxWarning());
      // A step never writes a box that breaks the rule.
      if (stepped) {
        outcome.kind = Outcome::Kind::Refused;
        return;
      }
    }
    writeParameter(outcome, padY(stepped ? y1 : boxTop(y1, y2)), columns::kScrollY1, std::nullopt);
  });
}

// The counterpart of setBoxTop(), with one difference: when a typed Y2 breaks the rule, Y2 is kept
// and Y1 gives way.
Outcome EventEditor::setBoxBottom(int y1, int y2, ParameterInput input) {
  return attempt([&](Outcome& outcome) {
    const bool stepped = input == ParameterInput::Stepped;
    const auto scope = document_.step(
        StepName::Box,
        stepped ? ScriptDocument::mergeKey(StepName::Box, current(), kY2Spinner) : 0);
    // Clamped before the rule is tested, so that the test sees the Y2 that will be written.
    if (!stepped) y2 = clampY2(y2);
    if (breaksBoxRule(y1, y2)) {
      outcome.messages.push_back(boxWarning());
      if (stepped) {
        outcome.kind = Outcome::Kind::Refused;
        return;
      }
      // Y1 moves first, under the same step as the Y2 below, so one undo takes back both.
      writeParameter(outcome, padY(highestY1(y2)), columns::kScrollY1, std::nullopt);
    }
    writeParameter(outcome, padY(y2), columns::kScrollY2, std::nullopt);
  });
}

// --- text ---------------------------------------------------------------------------

Outcome EventEditor::transferText(std::string_view editorText) {
  // A control character other than the line break would break the line (CR)
  // or the file (NUL); the text box refuses them as they are typed.
  for (const char byte : editorText) {
    // char may be signed, and then bytes from 0x80 up would be negative and taken for control
    // characters. The cast keeps accented letters of the code page out of this test.
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 || byte == '\n') continue;
    // Names the first such byte and stops before the document is touched. A carriage return, 13,
    // becomes "d", then "D", and is padded to U+000D.
    return {Outcome::Kind::Refused,
            {{Message::Form::Error,
              QString("The text holds the control character U+%1, which cannot be stored in a "
                      "script.")
                  .arg(QString::number(code, 16).toUpper().rightJustified(4, '0')),
              {}}}};
  }
  // The limit is tested on the joined form, which is what gets stored, and not on what the editor
  // holds. A text of exactly kMaxEventTextBytes still passes.
  const std::string joined = joinEditorText(editorText);
  if (joined.size() > kMaxEventTextBytes)
    return {Outcome::Kind::Refused,
            {{Message::Form::Error,
              QString("The text is %1 bytes long, and an event holds at most %2.")
                  .arg(joined.size())
                  .arg(kMaxEventTextBytes),
              {}}}};
  return attempt([&](Outcome&) {
    // Keystrokes in one event's text follow each other as one undo step.
    const int event = current();
    const auto scope =
        document_.step(StepName::Typing, ScriptDocument::mergeKey(StepName::Typing, event));
    document_.setLine(event, replaceText(document_.line(event), joined));
    // The current event's own entry, even when a right-click has moved the
    // display list selection elsewhere.
    document_.rebuildDisplayEntry(event);
  });
}

// The current line is read just for the examples that need it, so the others do not depend on a
// current event.
std::string EventEditor::tagText(TagExample example) const {
  return tagExampleText(example,
                        exampleReadsLine(example) ? document_.line(current()) : std::string());
}

// Adds the tag at the end of the editor's text and stores the whole through transferText(), whose
// typing step opens inside the tag step. The outcome is replaced by that of the transfer, so its
// refusals for control characters and length reach the caller.
Outcome EventEditor::insertTag(TagExample example, std::string_view editorText) {
  return attempt([&](Outcome& outcome) {
    const auto scope = document_.step(StepName::Tag);
    outcome = transferText(std::string(editorText) + tagText(example));
  });
}

// --- event list -------------------------------------------------------------------------

Outcome EventEditor::newEvent() {
  return attempt([&](Outcome&) {
    const auto scope = document_.step(StepName::NewEvent);
    // Taken before the insertion: with 12 events the new one gets index 12 and is shown as number
    // 13.
    const int count = document_.eventCount();
    document_.insertEvent(count, templateLine(TemplateEnd::TenSeconds),
                          newEventDisplayEntry(count + 1));
    document_.setEventSelection(count);
    document_.setDisplaySelection(count);
  });
}

Outcome EventEditor::insertEvent() {
  return attempt([&](Outcome&) {
    // Both lists take the new event after the entry the user chose, so that
    // they stay in step even after a right-click moved only that selection.
    const auto scope = document_.step(StepName::InsertEvent);
    // With index 4 chosen the new event gets index 5; a selection of -1, meaning none, puts it at
    // the top.
    const int position = document_.displaySelection() + 1;
    document_.insertEvent(position, templateLine(TemplateEnd::TenSeconds),
                          newEventDisplayEntry(document_.eventCount()));
    document_.setDisplaySelection(position);
    document_.setEventSelection(position);
  });
}

Outcome EventEditor::deleteEvent() {
  // Read up front, since the selection is cleared below before the event is removed. Refusing
  // index 0 here also means that chosen - 1 is a valid row afterwards.
  const int chosen = document_.displaySelection();
  if (chosen == 0) return Outcome::refused("You can not delete the first event!", "Caution!");
  return attempt([&](Outcome&) {
    // With no selection there is nothing to delete.
    if (chosen < 0 || chosen >= document_.eventCount()) throw ListIndexError(chosen);
    const auto scope = document_.step(StepName::DeleteEvent);
    // The selection leaves the row before it goes, so that no list takes the
    // row moving under it for a choice.
    document_.setDisplaySelection(-1);
    document_.removeEvent(chosen);
    document_.setDisplaySelection(chosen - 1);
    document_.setEventSelection(chosen - 1);
  });
}

// The copy goes to the end of the script, not behind its original, and both selections move to it.
Outcome EventEditor::duplicateEvent() {
  return attempt([&](Outcome&) {
    const auto scope = document_.step(StepName::DuplicateEvent);
    const int copy = document_.eventCount();
    document_.copyEvent(document_.displaySelection(), copy);
    document_.setEventSelection(copy);
    document_.setDisplaySelection(copy);
  });
}

// --- many events at once ---------------------------------------------------------------

void EventEditor::writeLines(StepName name, std::vector<std::pair<int, std::string>>& lines) {
  // The lines are moved out, so the caller must take any count it needs from the vector before
  // this call.
  const auto scope = document_.step(name);
  document_.setLines(std::move(lines));
}

std::vector<int> EventEditor::eventsFrom(int first) const {
  std::vector<int> events;
  const int count = document_.eventCount();
  // A negative first counts as 0, and one past the end gives an empty list; the outer max() keeps
  // a negative difference from turning into a huge size. With 10 events, 7 gives 7, 8 and 9, while
  // 12 gives none.
  events.reserve(static_cast<std::size_t>(std::max(count - std::max(first, 0), 0)));
  for (int i = std::max(first, 0); i < count; ++i) events.push_back(i);
  return events;
}

Outcome EventEditor::retimeEvents(StepName name, const std::vector<int>& chosen, const TimeMap& map,
                                  TimesToMove which) {
  return attempt([&](Outcome& outcome) {
    // The new lines are worked out beside the document, so one time out of range refuses the whole
    // move before any event has changed.
    Retimed retimed = retime(document_.events(), chosen, map, which);
    if (!retimed.outOfRange.empty()) {
      outcome = Outcome::refused(QString::fromStdString(outOfRangeMessage(retimed.outOfRange)),
                                 "Caution!");
      return;
    }
    // Counted now because writeLines() empties the vector.
    const auto moved = static_cast<qsizetype>(retimed.lines.size());
    writeLines(name, retimed.lines);
    outcome = statusNote(moved == 0 ? Outcome::Kind::Unchanged : Outcome::Kind::Done,
                         plural(moved, "event", "events") + " moved.");
  });
}

Outcome EventEditor::shiftTimes(const std::vector<int>& chosen, long long by, TimesToMove which) {
  return retimeEvents(StepName::ShiftTimes, chosen, shiftBy(by), which);
}

// Retimes the whole script so that two events start at given times. The checks run from cheap to
// dependent: the event numbers must be valid before their lines are read, and both starts known
// before a map is made.
Outcome EventEditor::syncTwoPoints(int first, long long time1, int second, long long time2) {
  const auto refuse = [](const QString& why) {
    return Outcome::refused(why + "\n\nNothing was changed.", "Caution!");
  };
  const int count = document_.eventCount();
  for (const int event : {first, second})
    if (event < 0 || event >= count)
      return refuse(QString("The script has no event %1.").arg(event + 1));
  if (first == second) return refuse("Choose two different events.");
  // Tested as long long, before the casts to int below: 9:59:59.99 is 3,599,999 hundredths, which
  // an int holds.
  if (time1 < 0 || time2 < 0 || time1 > kLastCentisecond || time2 > kLastCentisecond)
    return refuse("Both times must lie between 0:00:00.00 and 9:59:59.99.");
  std::array<int, 2> starts{};
  for (int i = 0; i < 2; ++i) {
    const int event = i == 0 ? first : second;
    const std::optional<int> start = startOf(event);
    if (!start) return refuse(QString("Event %1 has no start time.").arg(event + 1));
    starts[static_cast<std::size_t>(i)] = *start;
  }
  // Each event's present start is paired with its wanted time. Equal starts give no map, since one
  // moment cannot go to two times.
  const std::optional<TimeMap> map =
      syncThrough(starts[0], static_cast<int>(time1), starts[1], static_cast<int>(time2));
  if (!map)
    return refuse(
        QString("Events %1 and %2 start at the same time; choose two that start at different "
                "times.")
            .arg(first + 1)
            .arg(second + 1));
  return retimeEvents(StepName::SyncTimes, eventsFrom(0), *map);
}

std::optional<int> EventEditor::startOf(int event) const {
  return eventStart(document_.line(event));
}

Outcome EventEditor::changeFrameRate(double from, double to) {
  // The namespace must be spelled out: the plain name would find this method itself and not the
  // function that makes the map.
  const std::optional<TimeMap> map = corvilen::changeFrameRate(from, to);
  if (!map)
    return Outcome::refused("Frame rates must be above 0.\n\nNothing was changed.", "Caution!");
  return retimeEvents(StepName::ChangeFrameRate, eventsFrom(0), *map);
}

// --- text of many events -----------------------------------------------------------------

QString EventEditor::editorText(int event) const {
  return readEditorText(document_.line(event), document_.codePage());
}

// Done means that the code page can store the whole text; otherwise the first character it lacks
// is named. Callers run this before they build a line, and some then use lineWithEditorText()
// without testing its result.
Outcome EventEditor::storable(const QString& text) const {
  if (const std::optional<QChar> refused = firstUnencodable(text, document_.codePage()))
    return Outcome::refused(QString("The replacement holds \u201C%1\u201D, which the script's code "
                                    "page, %2, cannot store. Nothing was replaced.")
                                .arg(*refused)
                                .arg(QString::fromUtf8(codePageName(document_.codePage()))),
                            "Caution!");
  return {};
}

Outcome EventEditor::replaceAll(const TextSearch& search, const std::vector<int>& events,
                                const QString& replacement, const WalkProgress& keepGoing) {
  // A search that is not valid ends without a message.
  if (!search.isValid()) return Outcome::unchanged();
  if (Outcome refused = storable(replacement); !refused.done()) return refused;
  return attempt([&](Outcome& outcome) {
    const CodePage page = document_.codePage();
    // Gathered here and stored at the end, so cancelling, a costly expression or an exception on
    // the way leaves the script unchanged. It also keeps the views of the lines valid during the
    // walk.
    std::vector<std::pair<int, std::string>> changed;
    qsizetype replacements = 0;
    QString text;
    // Plain text is asked every so many events, so that asking costs nothing
    // beside them; an expression, which may take long on each text, every
    // event.
    const std::size_t askEvery = search.options().regularExpression ? 1 : 256;
    for (std::size_t done = 0; done < events.size(); ++done) {
      // Asked before the event is worked on: for plain text at 0, 256, 512 and so on, for an
      // expression at each event. Without a callback the walk cannot be cancelled.
      if (keepGoing && done % askEvery == 0 && !keepGoing(done, events.size())) {
        outcome =
            statusNote(Outcome::Kind::Unchanged, "Replace all cancelled; nothing was replaced.");
        return;
      }
      const int event = events[done];
      const std::string_view line = document_.line(event);
      readEditorText(line, text, page);
      int count = 0;
      const QString replaced = search.replaceAll(text, replacement, &count);
      // Must come before the count is used: a search that was given up may report no matches, and
      // the event would be passed over as if it held none.
      if (search.failure() == SearchFailure::TooCostly) {
        outcome =
            statusNote(Outcome::Kind::Refused, QString(kTooCostly) + " Nothing was replaced.");
        return;
      }
      if (count == 0) continue;
      // A group of an expression repeats text of the event, which the code
      // page holds, but the check costs little.
      std::optional<std::string> edited = lineWithEditorText(line, replaced, page);
      if (!edited) {
        outcome = storable(replaced);
        return;
      }
      replacements += count;
      changed.emplace_back(event, std::move(*edited));
    }
    if (changed.empty()) {
      outcome = statusNote(Outcome::Kind::Unchanged,
                           QString("\u201C%1\u201D was not found.").arg(search.pattern()));
      return;
    }
    // Taken before writeLines() moves the vector away. Five replacements in three events are told
    // as "5 replacements in 3 events."
    const auto edited = static_cast<qsizetype>(changed.size());
    writeLines(StepName::Replace, changed);
    outcome = statusNote(Outcome::Kind::Done,
                         QString("%1 in %2.")
                             .arg(plural(replacements, "replacement", "replacements"))
                             .arg(plural(edited, "event", "events")));
  });
}

Outcome EventEditor::replaceRange(int event, TextRange range, const QString& replacement) {
  if (Outcome refused = storable(replacement); !refused.done()) return refused;
  return attempt([&](Outcome&) {
    QString text = editorText(event);
    // The range was found earlier, and the text may have changed since. A range that ends exactly
    // at the end of the text is fine; the exception comes out of attempt() as a Failed outcome
    // with this message.
    if (range.start < 0 || range.end() > text.size())
      throw std::out_of_range("The match lies outside the event's text.");
    text.replace(range.start, range.length, replacement);
    std::vector<std::pair<int, std::string>> lines;
    // The result is used without a test: the replacement has passed storable(), and the rest of
    // the text was read from this line with the same code page.
    lines.emplace_back(event,
                       *lineWithEditorText(document_.line(event), text, document_.codePage()));
    writeLines(StepName::Replace, lines);
  });
}

// The pieces of word are positions in the event's editor text, so word must have been found in the
// text as it stands now.
Outcome EventEditor::correctWord(int event, const SpellingWord& word, const QString& replacement) {
  if (Outcome refused = storable(replacement); !refused.done()) return refused;
  return attempt([&](Outcome&) {
    const QString text = withWordReplaced(editorText(event), word, replacement);
    std::vector<std::pair<int, std::string>> lines;
    lines.emplace_back(event,
                       *lineWithEditorText(document_.line(event), text, document_.codePage()));
    writeLines(StepName::CorrectSpelling, lines);
  });
}

Outcome EventEditor::correctEverywhere(const QString& word, const QString& replacement) {
  if (Outcome refused = storable(replacement); !refused.done()) return refused;
  return attempt([&](Outcome& outcome) {
    const CodePage page = document_.codePage();
    std::vector<std::pair<int, std::string>> lines;
    QString text;
    for (int event = 0; event < document_.eventCount(); ++event) {
      const std::string_view line = document_.line(event);
      readEditorText(line, text, page);
      if (!text.contains(word)) continue;
      const std::vector<SpellingWord> words = spellingWords(text);
      bool changed = false;
      // The words were listed once, before any replacement, so they are worked through from the
      // last to the first; a longer or shorter replacement then shifts just text that is already
      // done.
      for (auto each = words.rbegin(); each != words.rend(); ++each) {
        // Whole words are compared, with case, so "cat" leaves "Cat" alone.
        if (each->text != word) continue;
        text = withWordReplaced(text, *each, replacement);
        changed = true;
      }
      if (changed) lines.emplace_back(event, *lineWithEditorText(line, text, page));
    }
    if (lines.empty()) {
      outcome = Outcome::unchanged();
      return;
    }
    writeLines(StepName::CorrectSpelling, lines);
  });
}

// --- Apply ------------------------------------------------------------------------------

Outcome EventEditor::apply(const QString& path, const WorkRunner& run) {
  // Runs a piece of work through the caller's runner, or right here without one. A runner must not
  // return before the piece has ended, since written and differs are read straight afterwards, and
  // it must let a FileError through for the handlers below.
  const auto work = [&](const QString& caption, std::uint64_t bytes,
                        const std::function<void(ByteProgress&)>& piece) {
    if (run) {
      run(caption, bytes, piece);
      return;
    }
    ByteProgress progress;
    piece(progress);
  };
  const std::filesystem::path file(QFile::encodeName(path).toStdString());
  // References, not copies: the document must not change while a runner is writing or comparing.
  const Lines& header = document_.header();
  const EventLines& events = document_.events();
  // The script's size, near enough to choose whether it is large.
  const std::uint64_t bytes = static_cast<std::uint64_t>(events.size()) * 160;
  Outcome outcome;
  FileFingerprint written;
  try {
    work("Applying to script: writing", bytes,
         [&](ByteProgress& progress) { writeScript(file, header, events, &progress, &written); });
  } catch (const FileError& error) {
    // Nothing was read back: the lists, the selections and the file stay as
    // they were.
    outcome.kind = Outcome::Kind::Failed;
    // Returning here skips the fingerprint and markClean(), so the document still counts its
    // changes as unsaved.
    outcome.messages.push_back({Message::Form::Error, QString::fromLocal8Bit(error.what()), {}});
    return outcome;
  }
  // The next Apply asks before writing over what another program makes of it.
  document_.setFileOnDisk(written);
  try {
    // Reading back normally finds what was just written; then the lists
    // already hold it, and only the entries are numbered again. A file that
    // reads back otherwise (changed by another program meanwhile, or a byte
    // the reader takes for a line end) is reported, never loaded: loading it
    // would quietly drop or split events.
    std::optional<std::size_t> differs;
    work("Applying to script: checking", bytes, [&](ByteProgress& progress) {
      differs = firstDifference(file, header, events, &progress);
    });
    document_.renumber();
    if (differs) {
      // The kind stays done, as the file was written, but markClean() is not reached, so the
      // script still counts as changed.
      outcome.messages.push_back(
          {Message::Form::Error,
           QString("The script was written to %1, but reading it back gives something else "
                   "from line %2 on. The events shown were kept as they are; apply again to "
                   "write them.")
               .arg(path)
               .arg(*differs),
           {}});
    } else {
      document_.markClean();
    }
  } catch (const FileError& error) {
    // The file holds what was written, which the lists still hold as well.
    outcome.messages.push_back({Message::Form::Error, QString::fromLocal8Bit(error.what()), {}});
    document_.renumber();
    document_.markClean();
  }
  return outcome;
}

}  // namespace corvilen
