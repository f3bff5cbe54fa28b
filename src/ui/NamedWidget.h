// Builds a widget and gives it the objectName the tests and the settings
// find it by.
#pragma once

#include <utility>

namespace corvilen {

template <typename Widget, typename... Arguments>
Widget* namedWidget(const char* objectName, Arguments&&... arguments) {
  auto* widget = new Widget(std::forward<Arguments>(arguments)...);
  widget->setObjectName(objectName);
  return widget;
}

}  // namespace corvilen
