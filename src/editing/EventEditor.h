// The editing operations on the open script, without a window: each one
// reads the document afresh, checks what the window checks, changes the
// document inside one named undo step and says what happened. The window's
// handlers read their controls, call one of these and show the messages;
// shifting many events, importing, replacing text or fixing a check finding
// use the same rules.
//
// The operations on "the current event" act on the document's event list
// selection; the event list operations act on its display list selection (the
// entry the user chose, which a right-click may have moved alone), as the
// window does.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EventLine.h"
#include "Outcome.h"
#include "Retiming.h"
#include "Script.h"
#include "ScriptDocument.h"
#include "SpellingWords.h"
#include "TagExamples.h"
#include "TextSearch.h"
#include "TimeCode.h"
#include "TypedTime.h"

namespace corvilen {

enum class TimeOf { Start, End };

// The codes a pick in the font attribute boxes writes, in the order they are
// written; nullopt leaves that field as it stands.
struct FontCodes {
  std::optional<std::string> color;
  std::optional<std::string> size;
  std::optional<std::string> emphasis;
  std::optional<std::string> font;
};

// One of the four font boxes as a pick in any of them reads it: the item it
// shows, the code last chosen from it (the window's current attribute code,
// empty until chosen) and whether its field held a code the box does not
// know when the event was loaded.
struct FontBox {
  int item;  // -1 for none
  std::string& code;
  bool& unknownCode;
};
// The boxes in the order a pick writes them: colour, size, emphasis, font.
using FontBoxes = std::array<FontBox, 4>;

// How a scroll or banner parameter reached the operation: typed into its edit
// (a value that breaks the box rule is lowered, with a warning) or stepped with
// its spinner (such a step is refused; steps of one spinner merge into one
// undo step).
enum class ParameterInput { Typed, Stepped };

// A speed, Y1 or Y2 input: what it did to the event, and what the speed, Y1
// and Y2 edits show after it (nullopt: the edit stays as it stands).
struct ParameterEdit {
  Outcome outcome;
  std::optional<std::string> speed;
  std::optional<std::string> y1;
  std::optional<std::string> y2;
};

// Runs a long piece of work (the caption and the byte count let a caller show
// progress or move it to a worker thread); an error it throws is thrown again.
// Told how many of a walk's items are done, of how many; false stops it.
using WalkProgress = std::function<bool(std::size_t done, std::size_t total)>;

using WorkRunner = std::function<void(const QString& caption, std::uint64_t bytes,
                                      const std::function<void(ByteProgress&)>& work)>;

class EventEditor {
 public:
  explicit EventEditor(ScriptDocument& document) : document_(document) {}

  ScriptDocument& document() { return document_; }

  // --- times ----------------------------------------------------------------
  // The seven digits of the start or end time as the spinners hold them after
  // a step (one digit may stand one past its range): carried, written and the
  // entry rebuilt. A carry into the hours at 9 is refused quietly (Unchanged).
  // Steps of one digit of one event merge into one undo step.
  Outcome putTimeDigits(TimeOf which, const TimeDigits& digits);
  // Reads a typed H:MM:SS.cc; Refused with a status-bar note when it is no
  // time or past the last one.
  static Outcome readTypedTime(std::string_view typed, TimeDigits& digits);
  // Both: a typed time written as the spinners would write it.
  Outcome putTypedTime(TimeOf which, std::string_view typed);
  // A whole time (typed, or taken from the video or the waveform) written as
  // the spinners would write it; Refused with a status-bar note when it is
  // no time or past the last one.
  Outcome putTime(TimeOf which, const TypedTime& time);
  // The digits a step of the spinners shows: carried, or nullopt when the
  // carry into the hours at 9 is refused. With no event to write them to,
  // the time editor still shows them.
  static std::optional<TimeDigits> carriedDigits(const TimeDigits& digits);
  // Refused, naming event and field, when the current line ends before the
  // start or end time; Failed without a current event.
  Outcome holdsTime(TimeOf which) const;
  // The character at one digit's column of the current event's start or end
  // time (empty past the line's end); throws ListIndexError without a
  // current event.
  std::string timeCharacter(TimeOf which, int digit) const;
  // Why the current event's start or end time cannot be shown: which event,
  // which columns and what they hold.
  QString invalidTimeNote(TimeOf which) const;
  // Set time as previous ending time: both times of the chosen entry's event
  // become the end time of the event before it.
  Outcome setTimeAsPreviousEnd();

  // --- attributes -----------------------------------------------------------
  // A position code (the radio buttons'); an empty code writes nothing.
  Outcome setPosition(std::string_view code);
  // The colour, size, emphasis and font codes; either every given field fits
  // the line or none is written. The step is named after the box picked from.
  Outcome setFontCodes(const FontCodes& codes, StepName name = StepName::Colour);
  // A pick in one of the font boxes, first step: the colour box's item
  // becomes the colour code, before anything reads the line.
  static void takeColourCode(FontBoxes& boxes);
  // The rest of the pick: every field is written, with its box's item or
  // else the code last chosen for it; a field whose unknown code the box
  // could not show, or never chosen since start-up, stays as it is until
  // the user picks for it. The codes written become the boxes' codes.
  Outcome pickFontCodes(FontBoxes& boxes, StepName name);
  // The event type: entry tag, effect field with the type's default
  // parameters, then the type's default position (as checking its radio
  // button does). The position's refusal, if any, comes after the type was
  // set and is told as a message of a done outcome.
  Outcome setEventType(EventType type);
  // The position code the type starts with.
  static std::string_view defaultPosition(EventType type);
  // The general font setting of the header block.
  Outcome setGeneralFont(GeneralFont form);

  // --- scroll and banner parameters ------------------------------------------
  // Written where the current event's type keeps them (speed for scroll texts
  // and banners, Y1 and Y2 for scroll texts only); other types write nothing.
  Outcome setSpeed(int speed, ParameterInput input = ParameterInput::Typed);
  // Y1 beside the Y2 shown: typed, a Y1 that breaks the box rule becomes the
  // highest allowed one (boxTop says which) with a warning.
  Outcome setBoxTop(int y1, int y2, ParameterInput input = ParameterInput::Typed);
  // Y2 beside the Y1 shown: typed, Y2 is kept in its range and a Y1 that
  // then breaks the box rule is lowered first, with a warning.
  Outcome setBoxBottom(int y1, int y2, ParameterInput input = ParameterInput::Typed);
  // The inputs of the three edits as the window gets them: the numbers the
  // edits hold once typed into (left) or stepped. A typed speed is kept in
  // 1..99 and a stepped one above 0; a typed Y2 is kept in 5..999.
  ParameterEdit editSpeed(int speed, ParameterInput input);
  ParameterEdit editBoxTop(int y1, int y2, ParameterInput input);
  ParameterEdit editBoxBottom(int y1, int y2, ParameterInput input);
  // The Y1 a typed value ends as beside y2.
  static int boxTop(int y1, int y2);
  // The warning of the box rule.
  static Message boxWarning();

  // --- text -----------------------------------------------------------------
  // The editor's text (8-bit, lines joined by '\n') into the text field;
  // keystrokes in one event merge into one undo step. A control character
  // other than the line break is refused.
  Outcome transferText(std::string_view editorText);
  // What a tag example appends to the text (reads the current line when the
  // example quotes it; throws ListIndexError without a current event).
  std::string tagText(TagExample example) const;
  // The example appended to the editor text and transferred, as one "Tag" step.
  Outcome insertTag(TagExample example, std::string_view editorText);

  // --- a reference (ReferenceEdits.cpp) --------------------------------------
  // The current event's text becomes text (UTF-8, '\n' between lines) as one
  // "Copy reference text" step; refused, changing nothing, when the code page
  // cannot store one of its characters.
  Outcome copyReferenceText(std::string_view utf8Text);
  // The current event's start and end become these (milliseconds, to the
  // nearest centisecond as import rounds them) as one "Copy reference times"
  // step; refused when a time is past 9:59:59.99 or the line holds no times.
  Outcome copyReferenceTimes(long long startMs, long long endMs);

  // --- event list -----------------------------------------------------------
  // Each sets both selections on the event it made or kept current.
  Outcome newEvent();
  Outcome insertEvent();
  Outcome deleteEvent();
  Outcome duplicateEvent();

  // "Commit and go to next event": both selections on the event after the
  // current one; after the last, a new event that starts where the current
  // one ends and lasts kNextEventCentiseconds (ending at 9:59:59.99 at the
  // latest), as one "New event" step. The new event has the current one's
  // look (type with its parameters, font, position, size, emphasis, colour;
  // withLookOf) and an empty text. An end that cannot be read gives the new
  // event the template's times. Unchanged without a current event.
  Outcome goToNextEvent();
  static constexpr int kNextEventCentiseconds = 200;

  // --- the look of several events at once -------------------------------------
  // The current event and the chosen ones (0-based, ascending, the current one
  // among them or not) changed as one step named after the control. Each is
  // refused whole, naming the first events and changing none, when a line
  // cannot take the change. Without a current event they fail as the
  // single-event operations do.
  //
  // The position code, as one "Position" step. Refused when a line ends
  // before the position field, or when an event's type does not offer the
  // position (typeOffersPosition), as its buttons would not.
  Outcome setPositionOf(const std::vector<int>& chosen, std::string_view code);
  // A pick in one font box (name says which): the current event as
  // pickFontCodes writes it, the chosen ones take the picked box's code alone.
  Outcome pickFontCodesOf(const std::vector<int>& chosen, FontBoxes& boxes, StepName name);
  // The event type as setEventType writes it, on every event, as one "Event
  // type" step. Refused when a line ends before the effect or position field.
  Outcome setEventTypeOf(const std::vector<int>& chosen, EventType type);

  // --- many events at once (checks and batch timing) ------------------------
  // Each is one undo step named after its command and changes only the times
  // of event lines. When a time would leave 0:00:00.00 .. 9:59:59.99 the whole
  // command is refused, naming the first such events, and nothing changes. A
  // done outcome says in the status bar how many events moved.
  Outcome retimeEvents(StepName name, const std::vector<int>& chosen, const TimeMap& map,
                       TimesToMove which = TimesToMove::StartAndEnd);
  // The chosen events (0-based, ascending) moved by a signed number of
  // centiseconds.
  Outcome shiftTimes(const std::vector<int>& chosen, long long by,
                     TimesToMove which = TimesToMove::StartAndEnd);
  // Every event's times mapped linearly so that event first (0-based) starts
  // at time1 and event second at time2.
  Outcome syncTwoPoints(int first, long long time1, int second, long long time2);
  // Every event's times made for a video at rate from moved to rate to.
  Outcome changeFrameRate(double from, double to);
  // The start of an event in centiseconds; nullopt when its line holds no
  // whole start time.
  std::optional<int> startOf(int event) const;
  // The events from first (0-based) to the last.
  std::vector<int> eventsFrom(int first) const;

  // --- text of many events (find, replace and spelling) ----------------------
  // Texts are editor texts: the text field decoded through the script's code
  // page, each "\N" a line break. A replacement the code page cannot store is
  // refused with a message naming the character, and nothing changes.
  QString editorText(int event) const;
  // Every match of search in the events given (0-based, ascending) replaced,
  // as one "Replace" step; the status bar says how many replacements in how
  // many events. Unchanged with a note when nothing matched. Refused with a
  // status-bar note, nothing replaced, when the expression runs away on a
  // text (SearchFailure::TooCostly); the walk itself may take as long as the
  // events need. keepGoing, when given, is told every few events how many
  // have been searched; when it answers false the walk stops and nothing is
  // replaced.
  Outcome replaceAll(const TextSearch& search, const std::vector<int>& events,
                     const QString& replacement, const WalkProgress& keepGoing = {});
  // The range of one event's editor text replaced as it stands, as one
  // "Replace" step.
  Outcome replaceRange(int event, TextRange range, const QString& replacement);
  // A misspelled word's pieces cut out of its event's text and the
  // replacement put where its first piece stood ("Correct spelling").
  Outcome correctWord(int event, const SpellingWord& word, const QString& replacement);
  // Every word of the script that reads exactly word corrected so, as one
  // "Correct spelling" step.
  Outcome correctEverywhere(const QString& word, const QString& replacement);
  // Refused with the message when the code page cannot store a character of text.
  Outcome storable(const QString& text) const;

  // --- Apply ----------------------------------------------------------------
  // Writes the header block and the events to path (atomically), reads the
  // file back, numbers the entries again and marks the history clean when the
  // file holds what was written. Failed (with the error) when nothing could be
  // written; a read-back that differs or fails is told as a message of a done
  // outcome. Both selections stay.
  Outcome apply(const QString& path, const WorkRunner& run = {});

  // --- recovery ---------------------------------------------------------------
  // Puts a recovered script (header block and events, as a recovery copy
  // holds them) over the open one as one "Restore changes" step, so that
  // undo goes back to what the file holds. Only the lines that differ are
  // written; the events between the first and the last difference are
  // exchanged, inserted or removed.
  Outcome restoreScript(LineList script);

  // --- checks the window shares ---------------------------------------------
  // Refused, naming event and field, when the current line ends before the
  // field's last column; Failed without a current event.
  Outcome lineHolds(Field field, const QString& fieldName) const;

 private:
  // Writes a parameter where the current event's type keeps it.
  void writeParameter(Outcome& outcome, const std::string& digits, Field scrollField,
                      std::optional<Field> bannerField);
  int current() const { return document_.eventSelection(); }
  // The chosen events with the current one, ascending, each once.
  std::vector<int> withCurrent(const std::vector<int>& chosen) const;
  // Writes the changed lines as one step; entries follow their lines.
  void writeLines(StepName name, std::vector<std::pair<int, std::string>>& lines);

  ScriptDocument& document_;
};

// The line with its text field made of the editor text in the code page:
// each line break becomes "\N", one for one, so that a text ending in "\N"
// keeps it; nullopt when the page cannot store a character of the text.
std::optional<std::string> lineWithEditorText(std::string_view line, const QString& text,
                                              CodePage page);

// Runs body(outcome); an error it throws ends it as Failed, with the error's
// text as the standard error box shows it.
Outcome attempt(const std::function<void(Outcome&)>& body);

}  // namespace corvilen
