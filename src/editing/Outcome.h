// What an editing operation did, and what it has to tell the user.
#pragma once

#include <QString>
#include <vector>

namespace corvilen {

// A message for the user, in the form the window shows it.
struct Message {
  enum class Form {
    Warning,    // a message box with a caption and a warning icon
    Error,      // the application's standard error box
    StatusBar,  // a short note in the status bar
  };
  Form form = Form::Warning;
  QString text;
  QString caption;  // Warning only: "Caution!", "Error!"

  bool operator==(const Message& other) const = default;
};

struct Outcome {
  enum class Kind {
    Done,       // the change was made (its messages, if any, are warnings it went on past)
    Unchanged,  // nothing to do, or a rule quietly kept the event as it was
    Refused,    // a check said no before anything changed; the messages say why
    Failed,     // an error ended the operation; what it did before that stays
  };
  Kind kind = Kind::Done;
  std::vector<Message> messages;

  bool done() const { return kind == Kind::Done; }

  static Outcome refused(QString text, QString caption) {
    return {Kind::Refused, {{Message::Form::Warning, std::move(text), std::move(caption)}}};
  }
  static Outcome unchanged() { return {Kind::Unchanged, {}}; }
};

}  // namespace corvilen
