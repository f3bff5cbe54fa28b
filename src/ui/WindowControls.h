// The main window's controls, each under its design name (which is also its
// objectName); createControls() makes them and lays them out. The window
// holds them as a private part of itself, so that only its own handlers
// reach them; tests find them by objectName.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <array>

#include "DisplayList.h"
#include "VclControls.h"

namespace corvilen {

// How the time groups' tooltips say a time is typed.
inline constexpr const char* kStartTimeHint =
    "Double-click the digits or press F2 to type the time";
inline constexpr const char* kEndTimeHint =
    "Double-click the digits or press Shift+F2 to type the time";

struct WindowControls {
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLabel* StaticText4 = nullptr;  // path bar: shows the path Open was last given

  QGroupBox* GroupBox1 = nullptr;  // " Starting Time "
  QGroupBox* GroupBox2 = nullptr;  // " Text position "
  QGroupBox* GroupBox3 = nullptr;  // " Ending time "
  QGroupBox* GroupBox4 = nullptr;  // " General settings "
  QGroupBox* GroupBox5 = nullptr;  // " Events "
  QGroupBox* GroupBox6 = nullptr;  // " Text "
  QGroupBox* GroupBox7 = nullptr;  // " Event type "
  QGroupBox* GroupBox8 = nullptr;  // " Special settings for scroll text and banner "

  TListBox* ListBox3 = nullptr;  // display list
  TRichEdit* RichEdit1 = nullptr;

  QLabel* StaticText1 = nullptr;   // "Fond color"
  QLabel* StaticText2 = nullptr;   // start time ":" after the hours
  QLabel* StaticText3 = nullptr;   // start time ":" after the minutes
  QLabel* StaticText5 = nullptr;   // "Fond size"
  QLabel* StaticText6 = nullptr;   // "Fond style"
  QLabel* StaticText7 = nullptr;   // "Fond type"
  QLabel* StaticText8 = nullptr;   // "Speed"
  QLabel* StaticText9 = nullptr;   // "Box dimension Y1= begin Y2= end"
  QLabel* StaticText10 = nullptr;  // "Y1="
  QLabel* StaticText11 = nullptr;  // "Y2="
  QLabel* StaticText12 = nullptr;  // start time "." after the seconds
  QLabel* StaticText13 = nullptr;  // end time ":" after the hours
  QLabel* StaticText14 = nullptr;  // hint above the text editor
  QLabel* StaticText15 = nullptr;  // hint above the event list
  QLabel* StaticText17 = nullptr;  // end time ":" after the minutes
  QLabel* StaticText19 = nullptr;  // end time "." after the seconds

  QLabel* StartStunde = nullptr;
  QLabel* StartMinutenA = nullptr;
  QLabel* StartMinutenB = nullptr;
  QLabel* StartSekundenA = nullptr;
  QLabel* StartSekundenB = nullptr;
  QLabel* StartZehntel = nullptr;
  QLabel* StartHundertstel = nullptr;
  QLabel* EndStunde = nullptr;
  QLabel* EndMinutenA = nullptr;
  QLabel* EndMinutenB = nullptr;
  QLabel* EndSekundenA = nullptr;
  QLabel* EndSekundenB = nullptr;
  QLabel* EndZehntel = nullptr;
  QLabel* EndHundertstel = nullptr;

  TRadioButton* RadioButton1 = nullptr;
  TRadioButton* RadioButton2 = nullptr;
  TRadioButton* RadioButton3 = nullptr;
  TRadioButton* RadioButton4 = nullptr;
  TRadioButton* RadioButton5 = nullptr;
  TRadioButton* RadioButton6 = nullptr;
  TRadioButton* RadioButton7 = nullptr;
  TRadioButton* RadioButton8 = nullptr;
  TRadioButton* RadioButton9 = nullptr;       // "Fond shadow + outline"
  TRadioButton* RadioButton10 = nullptr;      // "Plane Font"
  TTypeRadioButton* RadioButton11 = nullptr;  // "Scroll text"
  TTypeRadioButton* RadioButton12 = nullptr;  // "Banner"
  TTypeRadioButton* RadioButton13 = nullptr;  // "Subtitle"

  TEdit* Edit1 = nullptr;  // speed
  TEdit* Edit3 = nullptr;  // Y1
  TEdit* Edit4 = nullptr;  // Y2

  // UpDown1..UpDown7 start digits, UpDown8..UpDown14 end digits.
  TUpDown* UpDown1 = nullptr;
  TUpDown* UpDown2 = nullptr;
  TUpDown* UpDown3 = nullptr;
  TUpDown* UpDown4 = nullptr;
  TUpDown* UpDown5 = nullptr;
  TUpDown* UpDown6 = nullptr;
  TUpDown* UpDown7 = nullptr;
  TUpDown* UpDown8 = nullptr;
  TUpDown* UpDown9 = nullptr;
  TUpDown* UpDown10 = nullptr;
  TUpDown* UpDown11 = nullptr;
  TUpDown* UpDown12 = nullptr;
  TUpDown* UpDown13 = nullptr;
  TUpDown* UpDown14 = nullptr;
  TUpDown* UpDown15 = nullptr;  // speed, attached to Edit1
  TUpDown* UpDown16 = nullptr;  // Y1, attached to Edit3
  TUpDown* UpDown17 = nullptr;  // Y2, attached to Edit4

  QPushButton* Button1 = nullptr;  // "Apply to script"
  QPushButton* Button2 = nullptr;  // "New event"
  QPushButton* Button3 = nullptr;  // "Duplicate event"
  QPushButton* Button4 = nullptr;  // "Delete event"

  TComboBox* ComboBox1 = nullptr;  // color
  TComboBox* ComboBox2 = nullptr;  // size
  TComboBox* ComboBox3 = nullptr;  // emphasis
  TComboBox* ComboBox4 = nullptr;  // font

  // Grouped views of the controls above, in the order of the time code
  // (hours first) and of the position codes (RadioButton1 first).
  std::array<QLabel*, 7> startDigits{};
  std::array<QLabel*, 7> endDigits{};
  std::array<TUpDown*, 7> startSpinners{};
  std::array<TUpDown*, 7> endSpinners{};
  std::array<TRadioButton*, 8> positionButtons{};
};

}  // namespace corvilen
