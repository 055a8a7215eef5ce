#include "app/window/screen_centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace yumekaze::app {

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace yumekaze::app
