// View, "Settings...": the check profiles, each a named set of limits, kept
// in the program's settings, and the commands' keys (KeysPage), on pages of
// their own.
#pragma once

#include <QDialog>
#include <QTabWidget>
#include <QTableWidget>
#include <vector>

#include "Checks.h"
#include "KeysPage.h"

namespace corvilen {

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // The keys page, when given, becomes the dialog's and its second page.
  SettingsDialog(QWidget* parent, const std::vector<CheckProfile>& profiles,
                 KeysPage* keys = nullptr);

  // The profiles as the table holds them; nullopt with the reason when a
  // cell holds no sensible number or a name is empty or given twice.
  std::optional<std::vector<CheckProfile>> profiles(QString* why) const;

  QTableWidget* table;  // objectName "CheckProfiles", one row per profile
  QTabWidget* pages;    // objectName "SettingsPages"
  KeysPage* keysPage;   // null when none was given

 private:
  void addRow(const CheckProfile& profile);
};

}  // namespace corvilen
