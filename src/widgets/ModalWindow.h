#pragma once
// The maintenance windows are application-modal without a nested event loop: the caller goes on
// at once (so shutdown and the link's events never run inside a dialog's loop) and learns the
// outcome from the window itself.

#include <QWidget>

inline void showModalWithoutLoop(QWidget* window) {
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
}
