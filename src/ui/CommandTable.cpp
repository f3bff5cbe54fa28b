/*
 * Supplies the rows from which TForm1::buildCommands() makes the window's menus, entries, buttons
 * and key actions. The first call of commandTable() runs buildTable(), and later calls hand out
 * that same vector. Building it needs no window: a row holds plain text, flags, pointers to
 * members and a handler that gets its TForm1 only when the command runs. Keys are stored as a
 * description too, and CommandKeys::sequences() turns one into real key sequences when asked. Row
 * order and row addresses both matter, since buildCommands() creates menus as it meets them and
 * recognises a command's row by its address.
 */
#include "CommandTable.h"

#include "Unit1.h"

namespace corvilen {

// Resolves the description in two steps, the platform's bindings first and the portable text
// second, and never mixes the two. The result therefore depends on the platform the program runs
// on and is worked out afresh at each call. It can be empty even when empty() is false: that
// happens if a row names a standard key the platform does not bind and gives no fallback. Each row
// here that names a standard key gives a fallback as well, and a new one should do the same.
QList<QKeySequence> CommandKeys::sequences() const {
  // The list starts empty, and the second test below reads that emptiness as "no platform key
  // found". It stays empty to the end for a row that sets neither field, such as ShiftTimes1, and
  // callers must accept that as a command without default keys.
  QList<QKeySequence> keys;
  // UnknownKey is the field's default and means that the row names no platform key, so nothing is
  // looked up. Otherwise all sequences the platform binds are taken, in its order, and one is
  // enough to shut out the fallback: for Open1, any platform binding of Open means that the row's
  // own Ctrl+O is not added. A command that must have particular keys everywhere leaves this field
  // alone, as Redo1 does to get both Ctrl+Shift+Z and Ctrl+Y.
  if (standard != QKeySequence::UnknownKey) keys = QKeySequence::keyBindings(standard);
  // Two cases arrive here with an empty list: a row without a standard key, such as Find1 with
  // Ctrl+F, and a row whose standard key has no binding on this platform, where Exit1 would get
  // Ctrl+Q. The text is split at "; ", so "Ctrl+Shift+Z; Ctrl+Y" gives two alternative sequences.
  // A comma instead would make one sequence whose keys are pressed one after the other.
  // PortableText keeps the parsing independent of the interface language, so the table must use
  // the untranslated key names.
  if (keys.isEmpty() && fallback != nullptr)
    keys = QKeySequence::listFromString(QString::fromLatin1(fallback), QKeySequence::PortableText);
  // The order of the text is kept, and it matters wherever a single key is shown:
  // applyCommandKeys() binds the whole list it is given but uses only the first sequence as the
  // menu hint. The key to be seen thus belongs first, as Ctrl+Return stands before Ctrl+Enter.
  return keys;
}

// The rows name only the fields they use; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using K = RowKind;
using F = TForm1;
using M = WindowMenus;

// Keys shared by the rows of one command in two places.
const CommandKeys kNewEventKeys{.fallback = "Ctrl+Return; Ctrl+Enter"};
// Used by Duplicateevent2 in the Edit menu and Duplicateevent1 in the event list's popup. These
// two rows name different handlers, Button3Click and Duplicateevent1Click. For rows that
// keyedCommands() joins into one command, buildCommands() makes a key action only for the
// command's own row, so the key runs that row's handler while the other row merely shows the hint.
// A change to what one handler does must therefore be weighed against the other.
const CommandKeys kDuplicateKeys{.fallback = "Ctrl+D"};
// Used by Settimeaspreviousendingtime1 and Settimeasp1, which both run Settimeasp1Click, so the
// key does the same whichever of the two rows binds it. Changing the text here changes the default
// for both places at once; separate literals in the rows could drift apart.
const CommandKeys kChainKeys{.fallback = "Ctrl+T"};
// Insert and Delete belong to the event list; in the text editor they edit text.
const CommandKeys kInsertKeys{.fallback = "Ins", .scope = KeyScope::EventList};
// Used by Deleteevent1 and DeleteEevent1. The scope has to be the same in both, because
// buildCommands() reads it from the one row that binds the key: EventList puts the key action on
// ListBox3 with a widget context, while Window would put it on the form and let it be heard with
// the focus anywhere in the window.
const CommandKeys kDeleteKeys{.fallback = "Del", .scope = KeyScope::EventList};

// A menu's row must stand before the rows that name it in .menu. buildCommands() goes through the
// rows once and finds the container among the menus made so far, so White1 works only because the
// Fondcolor2 row comes earlier; a row placed too soon, or with a misspelt menu name, trips the
// assertion there. Menu names must also be unique, since a second menu of the same name would
// replace the first in that lookup. A Button row creates nothing: its objectName must be that of a
// control that already exists when buildCommands() runs.
std::vector<CommandRow> buildTable() {
  // Fields must be named in the order CommandRow declares them, as designated initializers
  // require. A row without .kind is an Entry: Open1 becomes an action "Open" in File1, runs
  // SpeedButton1Click and is stored in the window's Open1 member. Rows for the window's parts use
  // a lambda, so that finding(), spelling() or player() is asked when the command runs. With
  // .locked, the lock stops the keys even where there is no entry: for TypeStartTime1,
  // updateCommandStates() counts the missing entry as enabled, yet a nonzero LockFlag disables F2.
  // Access letters must differ, hence 'd' for Video beside 'V' for View.
  return {
      // clang-format off
      {.kind = K::TopMenu, .objectName = "File1", .caption = "File", .mnemonic = 'F', .menuMember = &M::File1},
      {.objectName = "Open1", .caption = "Open", .menu = "File1", .handler = &F::SpeedButton1Click,
       .keys = {.standard = QKeySequence::Open, .fallback = "Ctrl+O"}, .action = &M::Open1},
      {.kind = K::Submenu, .objectName = "Openrecent1", .caption = "Open recent", .menu = "File1", .menuMember = &M::Openrecent1},
      {.objectName = "Newscript1", .caption = "New script...", .menu = "File1", .handler = &F::SpeedButton2Click,
       .keys = {.standard = QKeySequence::New, .fallback = "Ctrl+N"}, .action = &M::Newscript1},
      {.objectName = "Applytoscript1", .caption = "Apply to script", .menu = "File1", .handler = &F::Button1Click,
       .keys = {.standard = QKeySequence::Save, .fallback = "Ctrl+S"}, .locked = true, .action = &M::Applytoscript1},
      {.objectName = "Export1", .caption = "Export for players...", .menu = "File1", .handler = &F::Export1Click,
       .keys = {.fallback = "Ctrl+E"}, .locked = true, .action = &M::Export1},
      {.objectName = "OpenVideo1", .caption = "Open video...", .menu = "File1", .handler = &F::OpenVideo1Click,
       .action = &M::OpenVideo1},
      // Import: subtitles of other programs, and the script's code page.
      {.objectName = "Import1", .caption = "Import subtitles...", .menu = "File1", .handler = &F::Import1Click,
       .keys = {.fallback = "Ctrl+I"}, .action = &M::Import1},
      {.kind = K::Submenu, .objectName = "CodePage1", .caption = "Code page", .menu = "File1", .menuMember = &M::CodePage1},
      // Translating: another file's subtitles beside the script, read-only.
      {.kind = K::Separator, .objectName = "ReferenceSeparator", .menu = "File1"},
      {.objectName = "OpenReference1", .caption = "Open reference...", .menu = "File1", .handler = &F::OpenReference1Click,
       .keys = {.fallback = "Ctrl+Shift+O"}},
      {.objectName = "CloseReference1", .caption = "Close reference", .menu = "File1", .handler = &F::CloseReference1Click,
       .keys = {.fallback = "Ctrl+Shift+W"}},
      {.objectName = "NewTranslation1", .caption = "New translation from reference...", .menu = "File1",
       .handler = &F::NewTranslation1Click, .keys = {.fallback = "Ctrl+Shift+N"}},
      {.objectName = "Exit1", .caption = "Exit", .menu = "File1", .handler = &F::Exit1Click,
       .keys = {.standard = QKeySequence::Quit, .fallback = "Ctrl+Q"}, .action = &M::Exit1},

      {.kind = K::TopMenu, .objectName = "Edit5", .caption = "Edit", .mnemonic = 'E', .menuMember = &M::Edit5},
      {.objectName = "Deleteevent1", .caption = "Delete event", .menu = "Edit5", .handler = &F::Button4Click,
       .keys = kDeleteKeys, .locked = true, .action = &M::Deleteevent1},
      {.objectName = "Duplicateevent2", .caption = "Duplicate event", .menu = "Edit5", .handler = &F::Button3Click,
       .keys = kDuplicateKeys, .locked = true, .action = &M::Duplicateevent2},
      {.objectName = "Newevente1", .caption = "New evente", .menu = "Edit5", .handler = &F::Button2Click,
       .keys = kNewEventKeys, .locked = true, .action = &M::Newevente1},
      {.objectName = "Settimeaspreviousendingtime1", .caption = "Set time as previous ending time", .menu = "Edit5",
       .handler = &F::Settimeasp1Click, .keys = kChainKeys, .locked = true, .action = &M::Settimeaspreviousendingtime1},

      // Beside the design's entries, after them, so that theirs keep their places.
      {.kind = K::Separator, .objectName = "HistorySeparator", .menu = "Edit5"},
      {.objectName = "Undo1", .caption = "Undo", .menu = "Edit5", .handler = &F::Undo1Click,
       .keys = {.standard = QKeySequence::Undo, .fallback = "Ctrl+Z"}, .locked = true, .action = &M::Undo1},
      // Both keys that people know for Redo, on every platform.
      {.objectName = "Redo1", .caption = "Redo", .menu = "Edit5", .handler = &F::Redo1Click,
       .keys = {.fallback = "Ctrl+Shift+Z; Ctrl+Y"}, .locked = true, .action = &M::Redo1},
      // Batch timing.
      {.kind = K::Separator, .objectName = "BatchTimingSeparator", .menu = "Edit5"},
      {.objectName = "ShiftTimes1", .caption = "Shift times...", .menu = "Edit5", .handler = &F::ShiftTimes1Click,
       .locked = true, .action = &M::ShiftTimes1},
      {.objectName = "SyncTwoPoints1", .caption = "Synchronize by two events...", .menu = "Edit5",
       .handler = &F::SyncTwoPoints1Click, .locked = true, .action = &M::SyncTwoPoints1},
      {.objectName = "ChangeFrameRate1", .caption = "Change frame rate...", .menu = "Edit5",
       .handler = &F::ChangeFrameRate1Click, .locked = true, .action = &M::ChangeFrameRate1},
      // Find, replace and spelling.
      {.kind = K::Separator, .objectName = "SearchSeparator", .menu = "Edit5"},
      {.objectName = "Find1", .caption = "Find...", .menu = "Edit5", .handler = [](F& f) { f.finding().Find1Click(); },
       .keys = {.fallback = "Ctrl+F"}, .locked = true, .action = &M::Find1},
      {.objectName = "Replace1", .caption = "Replace...", .menu = "Edit5", .handler = [](F& f) { f.finding().Replace1Click(); },
       .keys = {.fallback = "Ctrl+H"}, .locked = true, .action = &M::Replace1},
      {.objectName = "FindNext1", .caption = "Find next", .menu = "Edit5", .handler = &F::FindNext1Click,
       .keys = {.fallback = "F3"}, .locked = true, .action = &M::FindNext1},
      {.objectName = "FindPrevious1", .caption = "Find previous", .menu = "Edit5", .handler = [](F& f) { f.finding().FindPrevious1Click(); },
       .keys = {.fallback = "Shift+F3"}, .locked = true, .action = &M::FindPrevious1},
      {.kind = K::Submenu, .objectName = "SpellLanguage1", .caption = "Spelling language", .menu = "Edit5", .menuMember = &M::SpellLanguage1},
      {.objectName = "CheckSpelling1", .caption = "Check spelling", .menu = "Edit5", .handler = [](F& f) { f.spelling().CheckSpelling1Click(); },
       .keys = {.fallback = "F7"}, .locked = true, .action = &M::CheckSpelling1},
      // Translating against the reference the File menu opens.
      {.kind = K::Separator, .objectName = "TranslationSeparator", .menu = "Edit5"},
      {.objectName = "CopyReferenceText1", .caption = "Copy reference text", .menu = "Edit5",
       .handler = &F::CopyReferenceText1Click, .keys = {.fallback = "Ctrl+R"}, .locked = true},
      {.objectName = "CopyReferenceTimes1", .caption = "Copy reference times", .menu = "Edit5",
       .handler = &F::CopyReferenceTimes1Click, .keys = {.fallback = "Ctrl+Shift+R"}, .locked = true},
      {.objectName = "NextUntranslated1", .caption = "Next untranslated event", .menu = "Edit5",
       .handler = &F::NextUntranslated1Click, .keys = {.fallback = "Ctrl+J"}, .locked = true},

      {.kind = K::TopMenu, .objectName = "Insert1", .caption = "Insert", .mnemonic = 'I', .menuMember = &M::Insert1},
      {.kind = K::Submenu, .objectName = "Fondcolor2", .caption = "Fond color", .menu = "Insert1", .menuMember = &M::Fondcolor2},
      {.objectName = "White1", .caption = "White", .menu = "Fondcolor2", .handler = &F::Withe1Click, .locked = true, .action = &M::White1},
      {.objectName = "Black2", .caption = "Black", .menu = "Fondcolor2", .handler = &F::Black1Click, .locked = true, .action = &M::Black2},
      {.objectName = "Red2", .caption = "Red", .menu = "Fondcolor2", .handler = &F::Red1Click, .locked = true, .action = &M::Red2},
      {.objectName = "Green2", .caption = "Green", .menu = "Fondcolor2", .handler = &F::Green1Click, .locked = true, .action = &M::Green2},
      {.objectName = "Blue2", .caption = "Blue", .menu = "Fondcolor2", .handler = &F::Blue1Click, .locked = true, .action = &M::Blue2},
      {.objectName = "Gray1", .caption = "Gray", .menu = "Fondcolor2", .handler = &F::Gra1Click, .locked = true, .action = &M::Gray1},
      {.objectName = "Yellow2", .caption = "Yellow", .menu = "Fondcolor2", .handler = &F::Yellow1Click, .locked = true, .action = &M::Yellow2},
      {.objectName = "Fondsitze1", .caption = "Fond sitze", .menu = "Insert1", .handler = &F::Fondsize1Click, .locked = true, .action = &M::Fondsitze1},
      {.objectName = "Karaoke2", .caption = "Karaoke", .menu = "Insert1", .handler = &F::Karaoke1Click, .locked = true, .action = &M::Karaoke2},
      {.objectName = "Italics2", .caption = "Italics", .menu = "Insert1", .handler = &F::Italics1Click, .locked = true, .action = &M::Italics2},
      {.objectName = "Bold2", .caption = "Bold", .menu = "Insert1", .handler = &F::Bold1Click, .locked = true, .action = &M::Bold2},

      {.kind = K::TopMenu, .objectName = "View1", .caption = "View", .mnemonic = 'V', .menuMember = &M::View1},
      {.objectName = "Preview1", .caption = "Preview", .menu = "View1", .handler = &F::Preview1Click,
       .keys = {.fallback = "F5"}, .checkable = true, .action = &M::Preview1},
      // The audio timing panel and its spectrogram.
      {.objectName = "Audio1", .caption = "Audio", .menu = "View1", .handler = &F::Audio1Click,
       .keys = {.fallback = "F4"}, .checkable = true, .action = &M::Audio1},
      {.objectName = "Spectrogram1", .caption = "Spectrogram", .menu = "View1", .handler = &F::Spectrogram1Click,
       .checkable = true, .action = &M::Spectrogram1},
      // The findings of the checks.
      {.objectName = "Checks1", .caption = "Checks", .menu = "View1", .handler = &F::Checks1Click,
       .checkable = true, .action = &M::Checks1},
      // Frames beside the times, at the video's rate.
      {.objectName = "ShowFrames1", .caption = "Show frames", .menu = "View1", .handler = &F::ShowFrames1Click,
       .checkable = true, .action = &M::ShowFrames1},
      {.objectName = "Settings1", .caption = "Settings...", .menu = "View1", .handler = &F::Settings1Click,
       .action = &M::Settings1},

      // The player: playing, stepping, and times taken from the picture. No key
      // here is one the text box needs for typing, nor one window managers take
      // (Alt+Shift or Ctrl+Alt with an arrow moves windows between workspaces).
      {.kind = K::TopMenu, .objectName = "Video1", .caption = "Video", .mnemonic = 'd', .menuMember = &M::Video1},
      {.objectName = "PlayPause1", .caption = "Play / pause", .menu = "Video1", .handler = [](F& f) { f.player().PlayPause1Click(); },
       .keys = {.fallback = "Ctrl+P; Media Play"}, .action = &M::PlayPause1},
      {.objectName = "PlayEvent1", .caption = "Play event", .menu = "Video1", .handler = [](F& f) { f.player().PlayEvent1Click(); },
       .keys = {.fallback = "Ctrl+Shift+P"}, .action = &M::PlayEvent1},
      // Listening around the current event (the audio panel's): half a second
      // before its start, its first and last half second, half a second after.
      {.objectName = "PlayBeforeStart1", .caption = "Play before start", .menu = "Video1",
       .handler = &F::PlayBeforeStart1Click, .keys = {.fallback = "F6"}, .action = &M::PlayBeforeStart1},
      {.objectName = "PlayStartOfEvent1", .caption = "Play start of event", .menu = "Video1",
       .handler = &F::PlayStartOfEvent1Click, .keys = {.fallback = "F8"}, .action = &M::PlayStartOfEvent1},
      {.objectName = "PlayEndOfEvent1", .caption = "Play end of event", .menu = "Video1",
       .handler = &F::PlayEndOfEvent1Click, .keys = {.fallback = "F9"}, .action = &M::PlayEndOfEvent1},
      {.objectName = "PlayAfterEnd1", .caption = "Play after end", .menu = "Video1",
       .handler = &F::PlayAfterEnd1Click, .keys = {.fallback = "F10"}, .action = &M::PlayAfterEnd1},
      {.objectName = "FrameForward1", .caption = "Next frame", .menu = "Video1", .handler = [](F& f) { f.player().FrameForward1Click(); },
       .keys = {.fallback = "Alt+Right"}, .action = &M::FrameForward1},
      {.objectName = "FrameBack1", .caption = "Previous frame", .menu = "Video1", .handler = [](F& f) { f.player().FrameBack1Click(); },
       .keys = {.fallback = "Alt+Left"}, .action = &M::FrameBack1},
      {.objectName = "SeekForward1", .caption = "Forward one second", .menu = "Video1", .handler = [](F& f) { f.player().SeekForward1Click(); },
       .keys = {.fallback = "Alt+PgDown"}, .action = &M::SeekForward1},
      {.objectName = "SeekBack1", .caption = "Back one second", .menu = "Video1", .handler = [](F& f) { f.player().SeekBack1Click(); },
       .keys = {.fallback = "Alt+PgUp"}, .action = &M::SeekBack1},
      {.kind = K::Separator, .objectName = "FromVideoSeparator", .menu = "Video1"},
      {.objectName = "SetStartFromVideo1", .caption = "Set start to video position", .menu = "Video1",
       .handler = [](F& f) { f.player().SetStartFromVideo1Click(); }, .keys = {.fallback = "Ctrl+3"}, .locked = true, .action = &M::SetStartFromVideo1},
      {.objectName = "SetEndFromVideo1", .caption = "Set end to video position", .menu = "Video1",
       .handler = [](F& f) { f.player().SetEndFromVideo1Click(); }, .keys = {.fallback = "Ctrl+4"}, .locked = true, .action = &M::SetEndFromVideo1},
      // Shot changes and speech, shown on the audio panel and the slider.
      {.kind = K::Separator, .objectName = "ShotChangeSeparator", .menu = "Video1"},
      {.objectName = "AddShotChange1", .caption = "Add shot change here", .menu = "Video1",
       .handler = &F::AddShotChange1Click, .keys = {.fallback = "F11"}, .action = &M::AddShotChange1},
      {.objectName = "RemoveShotChange1", .caption = "Remove shot change here", .menu = "Video1",
       .handler = &F::RemoveShotChange1Click, .keys = {.fallback = "Shift+F11"}, .action = &M::RemoveShotChange1},
      {.objectName = "ShotSensitivity1", .caption = "Shot change sensitivity...", .menu = "Video1",
       .handler = &F::ShotSensitivity1Click, .action = &M::ShotSensitivity1},
      {.objectName = "SnapToSpeech1", .caption = "Snap to speech...", .menu = "Video1",
       .handler = &F::SnapToSpeech1Click, .action = &M::SnapToSpeech1},

      // Timing many events to the picture and the speech.
      {.kind = K::TopMenu, .objectName = "Timing1", .caption = "Timing", .mnemonic = 'T', .menuMember = &M::Timing1},
      {.objectName = "PostProcess1", .caption = "Post-process timing...", .menu = "Timing1",
       .handler = &F::PostProcess1Click, .locked = true, .action = &M::PostProcess1},
      {.objectName = "TimeTranscript1", .caption = "Time a transcript...", .menu = "Timing1",
       .handler = &F::TimeTranscript1Click, .locked = true, .action = &M::TimeTranscript1},

      {.kind = K::TopMenu, .objectName = "Help1", .caption = "Help", .mnemonic = 'H', .menuMember = &M::Help1},
      {.objectName = "About1", .caption = "About...", .menu = "Help1", .handler = &F::About1Click,
       .keys = {.standard = QKeySequence::HelpContents, .fallback = "F1"}, .action = &M::About1},

      {.kind = K::Popup, .objectName = "PopupMenu1", .caption = "Event list menu", .menuMember = &M::PopupMenu1},
      {.objectName = "NewEvent1", .caption = "New Event", .menu = "PopupMenu1", .handler = &F::Button2Click,
       .keys = kNewEventKeys, .locked = true, .action = &M::NewEvent1},
      {.objectName = "Insertevent1", .caption = "Insert event", .menu = "PopupMenu1", .handler = &F::Insertevent1Click,
       .keys = kInsertKeys, .locked = true, .action = &M::Insertevent1},
      {.objectName = "DeleteEevent1", .caption = "Delete event", .menu = "PopupMenu1", .handler = &F::DeleteEevent1Click,
       .keys = kDeleteKeys, .locked = true, .action = &M::DeleteEevent1},
      {.objectName = "Duplicateevent1", .caption = "Duplicate event", .menu = "PopupMenu1", .handler = &F::Duplicateevent1Click,
       .keys = kDuplicateKeys, .locked = true, .action = &M::Duplicateevent1},
      {.objectName = "Settimeasp1", .caption = "Set time as previous ending time", .menu = "PopupMenu1",
       .handler = &F::Settimeasp1Click, .keys = kChainKeys, .locked = true, .action = &M::Settimeasp1},

      {.kind = K::Popup, .objectName = "PopupMenu2", .caption = "Text box menu", .menuMember = &M::PopupMenu2},
      {.kind = K::Submenu, .objectName = "Fondcolor1", .caption = "Fond color", .menu = "PopupMenu2", .menuMember = &M::Fondcolor1},
      {.objectName = "Withe1", .caption = "Withe", .menu = "Fondcolor1", .handler = &F::Withe1Click, .locked = true, .action = &M::Withe1},
      {.objectName = "Black1", .caption = "Black", .menu = "Fondcolor1", .handler = &F::Black1Click, .locked = true, .action = &M::Black1},
      {.objectName = "Red1", .caption = "Red", .menu = "Fondcolor1", .handler = &F::Red1Click, .locked = true, .action = &M::Red1},
      {.objectName = "Green1", .caption = "Green", .menu = "Fondcolor1", .handler = &F::Green1Click, .locked = true, .action = &M::Green1},
      {.objectName = "Blue1", .caption = "Blue", .menu = "Fondcolor1", .handler = &F::Blue1Click, .locked = true, .action = &M::Blue1},
      {.objectName = "Gra1", .caption = "Gray", .menu = "Fondcolor1", .handler = &F::Gra1Click, .locked = true, .action = &M::Gra1},
      {.objectName = "Yellow1", .caption = "Yellow", .menu = "Fondcolor1", .handler = &F::Yellow1Click, .locked = true, .action = &M::Yellow1},
      {.objectName = "Fondsize1", .caption = "Fond size", .menu = "PopupMenu2", .handler = &F::Fondsize1Click, .locked = true, .action = &M::Fondsize1},
      {.objectName = "Karaoke1", .caption = "Karaoke", .menu = "PopupMenu2", .handler = &F::Karaoke1Click, .locked = true, .action = &M::Karaoke1},
      {.objectName = "Italics1", .caption = "Italics", .menu = "PopupMenu2", .handler = &F::Italics1Click, .locked = true, .action = &M::Italics1},
      {.objectName = "Bold1", .caption = "Bold", .menu = "PopupMenu2", .handler = &F::Bold1Click, .locked = true, .action = &M::Bold1},
      {.kind = K::Separator, .objectName = "N1", .menu = "PopupMenu2", .action = &M::N1},
      {.objectName = "Refresh1", .caption = "Refresh", .menu = "PopupMenu2", .handler = &F::Refresh1Click, .locked = true, .action = &M::Refresh1},

      // Buttons built with the window's controls run the same handlers.
      {.kind = K::Button, .objectName = "SpeedButton1", .handler = &F::SpeedButton1Click},
      {.kind = K::Button, .objectName = "SpeedButton2", .handler = &F::SpeedButton2Click},
      {.kind = K::Button, .objectName = "Button1", .handler = &F::Button1Click, .locked = true},
      {.kind = K::Button, .objectName = "Button2", .handler = &F::Button2Click, .locked = true},
      {.kind = K::Button, .objectName = "Button3", .handler = &F::Button3Click, .locked = true},
      {.kind = K::Button, .objectName = "Button4", .handler = &F::Button4Click, .locked = true},

      // Typed times: the inline field over the start or end time's digits.
      {.kind = K::KeyOnly, .objectName = "TypeStartTime1", .caption = "Type starting time",
       .handler = &F::typeStartTime, .keys = {.fallback = "F2"}, .locked = true},
      {.kind = K::KeyOnly, .objectName = "TypeEndTime1", .caption = "Type ending time",
       .handler = &F::typeEndTime, .keys = {.fallback = "Shift+F2"}, .locked = true},

      // Timing with the audio: on to the next event (a new one after the last).
      {.kind = K::KeyOnly, .objectName = "NextEvent1", .caption = "Commit and go to next event",
       .handler = &F::NextEvent1Click, .keys = {.fallback = "Ctrl+Shift+Return; Ctrl+Shift+Enter"}, .locked = true},
      // clang-format on
  };
}

}  // namespace

// Callers should hold the result by reference. buildCommands() looks up each row's command by the
// row's address and compares command->row with &row, so the rows it walks must be the very objects
// that keyedCommands() points to. In a copied vector no address would match, and the commands
// would silently end up without key actions.
const std::vector<CommandRow>& commandTable() {
  // The local static is built on the first call, once even if several threads arrive together,
  // rather than during program start-up. Being const, the vector is never resized, so pointers to
  // its rows stay valid until the program's static objects are destroyed.
  static const std::vector<CommandRow> table = buildTable();
  // The table keeps ownership; a caller may store row pointers but must not free them or try to
  // change a row. Keys chosen by the user are not written back here: applyCommandKeys() sets them
  // on the key actions, and the rows keep the defaults.
  return table;
}

}  // namespace corvilen
