// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting, inside a test, for the modal dialog that a click opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

namespace vp::test {

// Runs `act` once a modal dialog of type T is up (tries on each turn of the
// event loop; gives up, and fails, after `tries` turns).
template <typename T>
void when_modal_is(std::function<void(T*)> act, int tries = 20000) {
  QTimer::singleShot(0, [act, tries] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d != nullptr && d->isVisible()) {
      act(d);
      return;
    }
    if (tries <= 0) {
      ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
      return;
    }
    when_modal_is<T>(act, tries - 1);
  });
}

}  // namespace vp::test
