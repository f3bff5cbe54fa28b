// View, "Settings...": the check profiles, each a named set of limits, kept
// in the program's settings.
#pragma once

#include <QDialog>
#include <QTableWidget>
#include <vector>

#include "Checks.h"

namespace corvilen {

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  SettingsDialog(QWidget* parent, const std::vector<CheckProfile>& profiles);

  // The profiles as the table holds them; nullopt with the reason when a
  // cell holds no sensible number or a name is empty or given twice.
  std::optional<std::vector<CheckProfile>> profiles(QString* why) const;

  QTableWidget* table;  // objectName "CheckProfiles", one row per profile

 private:
  void addRow(const CheckProfile& profile);
};

}  // namespace corvilen
