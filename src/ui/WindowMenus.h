// The main window's menus and their entries, each under the objectName the
// command table gives it; buildCommands() fills them from that table. The
// window holds them as a private part of itself, so that only its own
// handlers reach them.
#pragma once

#include <QAction>
#include <QMenu>

namespace corvilen {

struct WindowMenus {
  QMenu* File1 = nullptr;
  QAction* Open1 = nullptr;
  QMenu* Openrecent1 = nullptr;
  QAction* Newscript1 = nullptr;
  QAction* Applytoscript1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Export1 = nullptr;  // not in the lock control set; follows the lock through the table
  // File > Import subtitles... and the Code page submenu.
  QAction* Import1 = nullptr;
  QMenu* CodePage1 = nullptr;
  QMenu* Edit5 = nullptr;
  QAction* Deleteevent1 = nullptr;
  QAction* Duplicateevent2 = nullptr;
  QAction* Newevente1 = nullptr;
  QAction* Settimeaspreviousendingtime1 = nullptr;
  QAction* Undo1 = nullptr;  // "Undo <step>"
  QAction* Redo1 = nullptr;  // "Redo <step>"
  QMenu* Insert1 = nullptr;
  QMenu* Fondcolor2 = nullptr;
  QAction* White1 = nullptr;
  QAction* Black2 = nullptr;
  QAction* Red2 = nullptr;
  QAction* Green2 = nullptr;
  QAction* Blue2 = nullptr;
  QAction* Gray1 = nullptr;
  QAction* Yellow2 = nullptr;
  QAction* Fondsitze1 = nullptr;
  QAction* Karaoke2 = nullptr;
  QAction* Italics2 = nullptr;
  QAction* Bold2 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* About1 = nullptr;
  QMenu* View1 = nullptr;
  QAction* Preview1 = nullptr;
  QAction* OpenVideo1 = nullptr;
  QAction* Audio1 = nullptr;
  QAction* Spectrogram1 = nullptr;
  // Checks and batch timing.
  QAction* Checks1 = nullptr;
  QAction* ShowFrames1 = nullptr;
  QAction* Settings1 = nullptr;
  QAction* ShiftTimes1 = nullptr;
  QAction* SyncTwoPoints1 = nullptr;
  QAction* ChangeFrameRate1 = nullptr;
  QMenu* Timing1 = nullptr;
  QAction* PostProcess1 = nullptr;
  QAction* TimeTranscript1 = nullptr;
  // Find, replace and spelling.
  QAction* Find1 = nullptr;
  QAction* Replace1 = nullptr;
  QAction* FindNext1 = nullptr;
  QAction* FindPrevious1 = nullptr;
  QMenu* SpellLanguage1 = nullptr;
  QAction* CheckSpelling1 = nullptr;
  // The player's commands.
  QMenu* Video1 = nullptr;
  QAction* PlayPause1 = nullptr;
  QAction* PlayEvent1 = nullptr;
  QAction* FrameForward1 = nullptr;
  QAction* FrameBack1 = nullptr;
  QAction* SeekForward1 = nullptr;
  QAction* SeekBack1 = nullptr;
  QAction* SetStartFromVideo1 = nullptr;
  QAction* SetEndFromVideo1 = nullptr;
  // Listening around the current event (the audio panel's keys).
  QAction* PlayBeforeStart1 = nullptr;
  QAction* PlayStartOfEvent1 = nullptr;
  QAction* PlayEndOfEvent1 = nullptr;
  QAction* PlayAfterEnd1 = nullptr;
  // The audio panel's shot changes and speech.
  QAction* AddShotChange1 = nullptr;
  QAction* RemoveShotChange1 = nullptr;
  QAction* ShotSensitivity1 = nullptr;
  QAction* SnapToSpeech1 = nullptr;

  QMenu* PopupMenu1 = nullptr;  // context menu of ListBox3
  QAction* NewEvent1 = nullptr;
  QAction* Insertevent1 = nullptr;
  QAction* DeleteEevent1 = nullptr;
  QAction* Duplicateevent1 = nullptr;
  QAction* Settimeasp1 = nullptr;

  QMenu* PopupMenu2 = nullptr;  // context menu of RichEdit1
  QMenu* Fondcolor1 = nullptr;
  QAction* Withe1 = nullptr;
  QAction* Black1 = nullptr;
  QAction* Red1 = nullptr;
  QAction* Green1 = nullptr;
  QAction* Blue1 = nullptr;
  QAction* Gra1 = nullptr;
  QAction* Yellow1 = nullptr;
  QAction* Fondsize1 = nullptr;
  QAction* Karaoke1 = nullptr;
  QAction* Italics1 = nullptr;
  QAction* Bold1 = nullptr;
  QAction* N1 = nullptr;  // separator
  QAction* Refresh1 = nullptr;
};

}  // namespace corvilen
