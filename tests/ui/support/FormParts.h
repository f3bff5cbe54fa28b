// The main window's controls and menu entries as the tests reach them: by
// their objectNames, as a user's tools would, never through the window's
// private members. Each name is a function of the window: RichEdit1(form).
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtGlobal>
#include <array>

#include "DisplayList.h"
#include "VclControls.h"

namespace formparts {

template <class T>
T* named(const QObject& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) qFatal("The window has no %s named %s", typeid(T).name(), name);
  return found;
}

template <class T, std::size_t N>
std::array<T*, N> allNamed(const QObject& window, const char* const (&names)[N]) {
  std::array<T*, N> found{};
  for (std::size_t i = 0; i < N; ++i) found[i] = named<T>(window, names[i]);
  return found;
}

}  // namespace formparts

#define CORVILEN_FORM_PART(Type, Name) \
  inline Type* Name(const QObject& window) { return formparts::named<Type>(window, #Name); }
// clang-format off
CORVILEN_FORM_PART(QToolButton, SpeedButton1)
CORVILEN_FORM_PART(QToolButton, SpeedButton2)
CORVILEN_FORM_PART(QCheckBox, CheckBox1)
CORVILEN_FORM_PART(QLabel, StaticText4)
CORVILEN_FORM_PART(QGroupBox, GroupBox1)
CORVILEN_FORM_PART(QGroupBox, GroupBox2)
CORVILEN_FORM_PART(QGroupBox, GroupBox3)
CORVILEN_FORM_PART(QGroupBox, GroupBox4)
CORVILEN_FORM_PART(QGroupBox, GroupBox5)
CORVILEN_FORM_PART(QGroupBox, GroupBox6)
CORVILEN_FORM_PART(QGroupBox, GroupBox7)
CORVILEN_FORM_PART(QGroupBox, GroupBox8)
CORVILEN_FORM_PART(corvilen::TListBox, ListBox3)
CORVILEN_FORM_PART(corvilen::TRichEdit, RichEdit1)
CORVILEN_FORM_PART(QLabel, StaticText1)
CORVILEN_FORM_PART(QLabel, StaticText2)
CORVILEN_FORM_PART(QLabel, StaticText3)
CORVILEN_FORM_PART(QLabel, StaticText5)
CORVILEN_FORM_PART(QLabel, StaticText6)
CORVILEN_FORM_PART(QLabel, StaticText7)
CORVILEN_FORM_PART(QLabel, StaticText8)
CORVILEN_FORM_PART(QLabel, StaticText9)
CORVILEN_FORM_PART(QLabel, StaticText10)
CORVILEN_FORM_PART(QLabel, StaticText11)
CORVILEN_FORM_PART(QLabel, StaticText12)
CORVILEN_FORM_PART(QLabel, StaticText13)
CORVILEN_FORM_PART(QLabel, StaticText14)
CORVILEN_FORM_PART(QLabel, StaticText15)
CORVILEN_FORM_PART(QLabel, StaticText17)
CORVILEN_FORM_PART(QLabel, StaticText19)
CORVILEN_FORM_PART(QLabel, StartStunde)
CORVILEN_FORM_PART(QLabel, StartMinutenA)
CORVILEN_FORM_PART(QLabel, StartMinutenB)
CORVILEN_FORM_PART(QLabel, StartSekundenA)
CORVILEN_FORM_PART(QLabel, StartSekundenB)
CORVILEN_FORM_PART(QLabel, StartZehntel)
CORVILEN_FORM_PART(QLabel, StartHundertstel)
CORVILEN_FORM_PART(QLabel, EndStunde)
CORVILEN_FORM_PART(QLabel, EndMinutenA)
CORVILEN_FORM_PART(QLabel, EndMinutenB)
CORVILEN_FORM_PART(QLabel, EndSekundenA)
CORVILEN_FORM_PART(QLabel, EndSekundenB)
CORVILEN_FORM_PART(QLabel, EndZehntel)
CORVILEN_FORM_PART(QLabel, EndHundertstel)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton1)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton2)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton3)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton4)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton5)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton6)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton7)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton8)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton9)
CORVILEN_FORM_PART(corvilen::TRadioButton, RadioButton10)
CORVILEN_FORM_PART(corvilen::TTypeRadioButton, RadioButton11)
CORVILEN_FORM_PART(corvilen::TTypeRadioButton, RadioButton12)
CORVILEN_FORM_PART(corvilen::TTypeRadioButton, RadioButton13)
CORVILEN_FORM_PART(corvilen::TEdit, Edit1)
CORVILEN_FORM_PART(corvilen::TEdit, Edit3)
CORVILEN_FORM_PART(corvilen::TEdit, Edit4)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown1)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown2)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown3)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown4)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown5)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown6)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown7)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown8)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown9)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown10)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown11)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown12)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown13)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown14)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown15)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown16)
CORVILEN_FORM_PART(corvilen::TUpDown, UpDown17)
CORVILEN_FORM_PART(QPushButton, Button1)
CORVILEN_FORM_PART(QPushButton, Button2)
CORVILEN_FORM_PART(QPushButton, Button3)
CORVILEN_FORM_PART(QPushButton, Button4)
CORVILEN_FORM_PART(corvilen::TComboBox, ComboBox1)
CORVILEN_FORM_PART(corvilen::TComboBox, ComboBox2)
CORVILEN_FORM_PART(corvilen::TComboBox, ComboBox3)
CORVILEN_FORM_PART(corvilen::TComboBox, ComboBox4)
CORVILEN_FORM_PART(QMenu, File1)
CORVILEN_FORM_PART(QAction, Open1)
CORVILEN_FORM_PART(QMenu, Openrecent1)
CORVILEN_FORM_PART(QAction, Newscript1)
CORVILEN_FORM_PART(QAction, Applytoscript1)
CORVILEN_FORM_PART(QAction, Exit1)
CORVILEN_FORM_PART(QAction, Export1)
CORVILEN_FORM_PART(QAction, Import1)
CORVILEN_FORM_PART(QMenu, CodePage1)
CORVILEN_FORM_PART(QMenu, Edit5)
CORVILEN_FORM_PART(QAction, Deleteevent1)
CORVILEN_FORM_PART(QAction, Duplicateevent2)
CORVILEN_FORM_PART(QAction, Newevente1)
CORVILEN_FORM_PART(QAction, Settimeaspreviousendingtime1)
CORVILEN_FORM_PART(QAction, Undo1)
CORVILEN_FORM_PART(QAction, Redo1)
CORVILEN_FORM_PART(QMenu, Insert1)
CORVILEN_FORM_PART(QMenu, Fondcolor2)
CORVILEN_FORM_PART(QAction, White1)
CORVILEN_FORM_PART(QAction, Black2)
CORVILEN_FORM_PART(QAction, Red2)
CORVILEN_FORM_PART(QAction, Green2)
CORVILEN_FORM_PART(QAction, Blue2)
CORVILEN_FORM_PART(QAction, Gray1)
CORVILEN_FORM_PART(QAction, Yellow2)
CORVILEN_FORM_PART(QAction, Fondsitze1)
CORVILEN_FORM_PART(QAction, Karaoke2)
CORVILEN_FORM_PART(QAction, Italics2)
CORVILEN_FORM_PART(QAction, Bold2)
CORVILEN_FORM_PART(QMenu, Help1)
CORVILEN_FORM_PART(QAction, About1)
CORVILEN_FORM_PART(QMenu, View1)
CORVILEN_FORM_PART(QAction, Preview1)
CORVILEN_FORM_PART(QAction, OpenVideo1)
CORVILEN_FORM_PART(QAction, Audio1)
CORVILEN_FORM_PART(QAction, AddShotChange1)
CORVILEN_FORM_PART(QAction, RemoveShotChange1)
CORVILEN_FORM_PART(QAction, ShotSensitivity1)
CORVILEN_FORM_PART(QAction, SnapToSpeech1)
CORVILEN_FORM_PART(QAction, Spectrogram1)
CORVILEN_FORM_PART(QAction, Checks1)
CORVILEN_FORM_PART(QAction, Settings1)
CORVILEN_FORM_PART(QAction, ShiftTimes1)
CORVILEN_FORM_PART(QAction, SyncTwoPoints1)
CORVILEN_FORM_PART(QAction, ChangeFrameRate1)
CORVILEN_FORM_PART(QAction, PostProcess1)
CORVILEN_FORM_PART(QAction, TimeTranscript1)
CORVILEN_FORM_PART(QAction, Find1)
CORVILEN_FORM_PART(QAction, Replace1)
CORVILEN_FORM_PART(QAction, FindNext1)
CORVILEN_FORM_PART(QAction, FindPrevious1)
CORVILEN_FORM_PART(QMenu, SpellLanguage1)
CORVILEN_FORM_PART(QAction, CheckSpelling1)
CORVILEN_FORM_PART(QMenu, Video1)
CORVILEN_FORM_PART(QAction, PlayPause1)
CORVILEN_FORM_PART(QAction, PlayEvent1)
CORVILEN_FORM_PART(QAction, FrameForward1)
CORVILEN_FORM_PART(QAction, FrameBack1)
CORVILEN_FORM_PART(QAction, SeekForward1)
CORVILEN_FORM_PART(QAction, SeekBack1)
CORVILEN_FORM_PART(QAction, SetStartFromVideo1)
CORVILEN_FORM_PART(QAction, SetEndFromVideo1)
CORVILEN_FORM_PART(QAction, PlayBeforeStart1)
CORVILEN_FORM_PART(QAction, PlayStartOfEvent1)
CORVILEN_FORM_PART(QAction, PlayEndOfEvent1)
CORVILEN_FORM_PART(QAction, PlayAfterEnd1)
CORVILEN_FORM_PART(QMenu, PopupMenu1)
CORVILEN_FORM_PART(QAction, NewEvent1)
CORVILEN_FORM_PART(QAction, Insertevent1)
CORVILEN_FORM_PART(QAction, DeleteEevent1)
CORVILEN_FORM_PART(QAction, Duplicateevent1)
CORVILEN_FORM_PART(QAction, Settimeasp1)
CORVILEN_FORM_PART(QMenu, PopupMenu2)
CORVILEN_FORM_PART(QMenu, Fondcolor1)
CORVILEN_FORM_PART(QAction, Withe1)
CORVILEN_FORM_PART(QAction, Black1)
CORVILEN_FORM_PART(QAction, Red1)
CORVILEN_FORM_PART(QAction, Green1)
CORVILEN_FORM_PART(QAction, Blue1)
CORVILEN_FORM_PART(QAction, Gra1)
CORVILEN_FORM_PART(QAction, Yellow1)
CORVILEN_FORM_PART(QAction, Fondsize1)
CORVILEN_FORM_PART(QAction, Karaoke1)
CORVILEN_FORM_PART(QAction, Italics1)
CORVILEN_FORM_PART(QAction, Bold1)
CORVILEN_FORM_PART(QAction, N1)
CORVILEN_FORM_PART(QAction, Refresh1)
// clang-format on
#undef CORVILEN_FORM_PART

// The grouped views: time digits hours first, position buttons RadioButton1 first.
inline std::array<QLabel*, 7> startDigits(const QObject& window) {
  return formparts::allNamed<QLabel>(
      window, {"StartStunde", "StartMinutenA", "StartMinutenB", "StartSekundenA", "StartSekundenB",
               "StartZehntel", "StartHundertstel"});
}
inline std::array<QLabel*, 7> endDigits(const QObject& window) {
  return formparts::allNamed<QLabel>(
      window, {"EndStunde", "EndMinutenA", "EndMinutenB", "EndSekundenA", "EndSekundenB",
               "EndZehntel", "EndHundertstel"});
}
inline std::array<corvilen::TUpDown*, 7> startSpinners(const QObject& window) {
  return formparts::allNamed<corvilen::TUpDown>(
      window, {"UpDown1", "UpDown2", "UpDown3", "UpDown4", "UpDown5", "UpDown6", "UpDown7"});
}
inline std::array<corvilen::TUpDown*, 7> endSpinners(const QObject& window) {
  return formparts::allNamed<corvilen::TUpDown>(
      window, {"UpDown8", "UpDown9", "UpDown10", "UpDown11", "UpDown12", "UpDown13", "UpDown14"});
}
inline std::array<corvilen::TRadioButton*, 8> positionButtons(const QObject& window) {
  return formparts::allNamed<corvilen::TRadioButton>(
      window, {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5",
               "RadioButton6", "RadioButton7", "RadioButton8"});
}
