// Random sequences of editing operations, undo, redo and Apply on random
// scripts. A model keeps the script each step of the history stands for:
// each undo and redo gives that script back, and each Apply writes it and
// numbers every entry by position. After each sequence: undoing everything gives back the lines the
// script was opened with, redoing everything gives the lines the sequence ended with, every entry
// shows its own line's times and text, no line holds CR, LF or NUL, and the checks that followed
// the changes find what a full check of the lines finds. Sanitizer reports and failed checks both
// stop the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Checks.h"
#include "Codes.h"
#include "DocumentChecks.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "Script.h"

namespace {

using namespace corvilen;

// Names the failed check's line before stopping, so a crash input says which
// property broke.
void checkAt(bool holds, int line) {
  if (holds) return;
  std::fprintf(stderr, "DocumentFuzz: check at line %d failed\n", line);
  std::abort();
}
#define check(holds) checkAt((holds), __LINE__)

// Reads the fuzzer's bytes as a stream of choices.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  int next(int count) {
    if (count <= 0 || at_ >= size_) return 0;
    return data_[at_++] % count;
  }
  int number() { return next(256) << 2 | next(4); }
  // A short string of any bytes but CR, LF and NUL, as lines are.
  std::string text(int longest, bool lineBreaks = false) {
    std::string result;
    for (int length = next(longest + 1); length > 0 && more(); --length) {
      char byte = static_cast<char>(next(256));
      if (byte == '\r' || byte == '\0' || (byte == '\n' && !lineBreaks)) byte = ' ';
      result.push_back(byte);
    }
    return result;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string randomLine(Choices& choices) {
  std::string line =
      templateLine(choices.next(2) ? TemplateEnd::TenSeconds : TemplateEnd::FiveSeconds);
  switch (choices.next(6)) {
    case 0:  // cut short anywhere
      line.resize(static_cast<std::size_t>(choices.next(static_cast<int>(line.size()) + 1)));
      break;
    case 1:  // a few bytes changed anywhere
      for (int n = choices.next(4) + 1; n > 0; --n) {
        const std::string byte = choices.text(1);
        if (!byte.empty())
          line[static_cast<std::size_t>(choices.next(static_cast<int>(line.size())))] = byte[0];
      }
      break;
    case 2:
      line = replaceField(line, columns::kEffectWithSeparator,
                          effectWithSeparator(static_cast<EventType>(choices.next(3))));
      line = replaceText(line, choices.text(40));
      break;
    case 3:
      line = choices.text(200);
      break;
    default:
      line = replaceText(line, choices.text(20));
      break;
  }
  return line;
}

void checkScript(const ScriptDocument& document) {
  const auto clean = [](std::string_view line) {
    return line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  };
  for (const std::string& line : document.header()) check(clean(line));
  check(document.displayEntries().size() == document.events().size());
  for (int row = 0; row < document.eventCount(); ++row) {
    const std::string_view line = document.line(row);
    check(clean(line));
    const std::string entry = document.displayEntry(row);
    check(clean(entry));
    // The entry shows this line's times and text, whatever its prefix.
    if (holdsField(line, columns::kEndTime)) check(rebuildEntry(entry, line) == entry);
  }
}

// The checks kept in step with the changes hold what checking the lines
// afresh finds, sentences included.
void checkFindings(DocumentChecks& checks, const ScriptDocument& document) {
  checks.flush();
  const ScriptChecker& kept = checks.checker();
  ScriptChecker fresh;
  fresh.reset(document.header(), document.events(), kept.context());
  check(kept.eventCount() == fresh.eventCount());
  for (int event = 0; event < fresh.eventCount(); ++event)
    check(kept.kindsOf(event) == fresh.kindsOf(event));
  check(kept.findingCount() == fresh.findingCount());
  check(kept.errorCount() == fresh.errorCount());
  check(kept.allFindings(document.events()) == fresh.allFindings(document.events()));
}

// Returns which operation it ran.
int runOperation(Choices& choices, EventEditor& editor) {
  ScriptDocument& document = editor.document();
  // Mostly a real event, now and then none or one past the end; now and then
  // a right-click moves the display list selection alone.
  const int count = document.eventCount();
  const int event = choices.next(8) == 0 ? choices.next(3) - 1 + (choices.next(2) ? count : 0)
                                         : (count > 0 ? choices.next(count) : -1);
  document.setEventSelection(event);
  document.setDisplaySelection(choices.next(4) == 0 && count > 0 ? choices.next(count) : event);
  const auto parameterInput = [&] {
    return choices.next(2) ? ParameterInput::Typed : ParameterInput::Stepped;
  };
  const int operation = choices.next(23);
  switch (operation) {
    case 0: {
      TimeDigits digits{};
      for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = choices.next(kTimeDigitMax[i] + 1);
      editor.putTimeDigits(choices.next(2) ? TimeOf::Start : TimeOf::End, digits);
      break;
    }
    case 1:
      editor.putTypedTime(choices.next(2) ? TimeOf::Start : TimeOf::End, choices.text(12));
      break;
    case 2:
      editor.setPosition(codeOfChoice(Vocabulary::Position, choices.next(8)));
      break;
    case 3: {
      FontCodes codes;
      const auto pick = [&](Vocabulary vocabulary) -> std::optional<std::string> {
        if (choices.next(3) == 0) return std::nullopt;
        const int size = static_cast<int>(corvilen::choices(vocabulary).size());
        return std::string(codeOfChoice(vocabulary, choices.next(size)));
      };
      codes.color = pick(Vocabulary::Color);
      codes.size = pick(Vocabulary::Size);
      codes.emphasis = pick(Vocabulary::Emphasis);
      codes.font = pick(Vocabulary::Font);
      editor.setFontCodes(codes);
      break;
    }
    case 4:
      editor.setEventType(static_cast<EventType>(choices.next(3)));
      break;
    case 5:
      editor.setGeneralFont(choices.next(2) ? GeneralFont::Active : GeneralFont::Commented);
      break;
    case 6:
      editor.setSpeed(choices.number() - 100, parameterInput());
      break;
    case 7:
      editor.setBoxTop(choices.number() - 100, choices.number(), parameterInput());
      break;
    case 8:
      editor.setBoxBottom(choices.number() - 100, choices.number(), parameterInput());
      break;
    case 9:
      editor.transferText(choices.text(30, true));
      break;
    case 10:
      editor.insertTag(static_cast<TagExample>(choices.next(11)), choices.text(10, true));
      break;
    case 11:
      editor.newEvent();
      break;
    case 12:
      editor.insertEvent();
      break;
    case 13:
      editor.deleteEvent();
      break;
    case 14:
      editor.duplicateEvent();
      break;
    case 15:
      editor.setTimeAsPreviousEnd();
      break;
    case 16:
      document.undo();
      break;
    case 17:
      document.redo();
      break;
    case 18:
      // What Apply does to the document once the file is written (the
      // caller checks the file).
      document.markApplied();
      break;
    case 19:
    case 20:
    case 21: {
      // The look of several events: any events, in order, each once.
      std::vector<int> chosen;
      for (int i = 0; i < count; ++i)
        if (choices.next(3) == 0) chosen.push_back(i);
      if (operation == 19) {
        editor.setPositionOf(chosen, codeOfChoice(Vocabulary::Position, choices.next(8)));
      } else if (operation == 20) {
        editor.setEventTypeOf(chosen, static_cast<EventType>(choices.next(3)));
      } else {
        std::array<std::string, 4> codes;
        std::array<bool, 4> unknown{};
        FontBoxes boxes{FontBox{choices.next(13) - 1, codes[0], unknown[0]},
                        FontBox{choices.next(11) - 1, codes[1], unknown[1]},
                        FontBox{choices.next(5) - 1, codes[2], unknown[2]},
                        FontBox{choices.next(11) - 1, codes[3], unknown[3]}};
        EventEditor::takeColourCode(boxes);
        constexpr StepName kNames[] = {StepName::Colour, StepName::Size, StepName::Emphasis,
                                       StepName::Font};
        editor.pickFontCodesOf(chosen, boxes, kNames[choices.next(4)]);
      }
      break;
    }
    default: {
      // Several operations as one step, as a batch change makes them.
      const auto scope = document.step(StepName::Typing);
      editor.transferText(choices.text(8));
      editor.setPosition(codeOfChoice(Vocabulary::Position, choices.next(8)));
      break;
    }
  }
  return operation;
}

// The script each place in the history stands for, kept apart from the
// document's own steps.
class HistoryModel {
 public:
  explicit HistoryModel(const ScriptDocument& document) : states_{fileOf(document)} {}

  // The file Apply writes for the document as it stands.
  static std::string fileOf(const ScriptDocument& document) {
    return serializeLines(mergeScript(document.header(), document.events().toLines()));
  }

  // Follows an operation; applied says it was Apply.
  void follow(const ScriptDocument& document, int index, int count, bool replayed, bool applied) {
    const QUndoStack& stack = document.undoStack();
    const std::string now = fileOf(document);
    if (replayed || applied) {
      // Undo, redo and Apply keep every step; undo and redo stand on a
      // step's script, Apply writes the one it stands on.
      check(stack.count() == count);
      check(static_cast<std::size_t>(stack.index()) < states_.size());
      check(states_[static_cast<std::size_t>(stack.index())] == now);
      if (applied) {
        check(stack.index() == index);
        for (int row = 0; row < document.eventCount(); ++row) {
          const std::string prefix = entryPrefix(document.displayEntry(row));
          check(prefix.find("#" + std::to_string(row + 1) + " ") != std::string::npos);
        }
      }
      return;
    }
    if (stack.index() == index && stack.count() == count) {
      // Nothing new, or a change merged into the step it stands on.
      if (index < count) check(states_[static_cast<std::size_t>(index)] == now);
      states_[static_cast<std::size_t>(index)] = now;
      return;
    }
    // A new step (or a merge that left nothing) drops what could be redone.
    check(stack.count() == stack.index());
    states_.resize(static_cast<std::size_t>(stack.index()) + 1);
    states_.back() = now;
  }

 private:
  std::vector<std::string> states_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Choices choices(data, size);
  Lines lines = headerTemplate();
  for (int events = choices.next(6); events > 0; --events) lines.push_back(randomLine(choices));

  // Held as an opened file holds them: slices of the file's bytes.
  const std::string bytes = serializeLines(lines);
  auto buffer = std::make_shared<FileBuffer>(bytes.size());
  buffer->resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer->data());
  EventLines slices(std::move(buffer), lines.size());
  check(slices == lines);

  ScriptDocument document;
  document.load(std::move(slices));
  const Lines original = document.events().toLines();
  const Lines originalHeader = document.header();
  EventEditor editor(document);
  // The window checks after each command; left waiting now and then, several
  // changed lines are checked at once.
  DocumentChecks checks(document);
  HistoryModel model(document);
  for (int operations = 0; operations < 40 && choices.more(); ++operations) {
    const int index = document.undoStack().index();
    const int count = document.undoStack().count();
    const int operation = runOperation(choices, editor);
    model.follow(document, index, count, operation == 16 || operation == 17, operation == 18);
    if (choices.next(2)) checks.flush();
  }
  checkScript(document);
  checkFindings(checks, document);

  const Lines final = document.events().toLines();
  const Lines finalHeader = document.header();
  const std::vector<std::string> finalEntries = document.displayEntries();
  // The sequence may have ended with undos; redoing goes back to where it
  // stood, not past it.
  const int finalIndex = document.undoStack().index();
  while (document.canUndo()) document.undo();
  check(document.events() == original);
  check(document.header() == originalHeader);
  checkScript(document);
  checkFindings(checks, document);
  for (int step = 0; step < finalIndex; ++step) document.redo();
  check(document.events() == final);
  check(document.header() == finalHeader);
  check(document.displayEntries() == finalEntries);
  checkScript(document);
  checkFindings(checks, document);
  return 0;
}
