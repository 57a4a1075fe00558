#include "MainWindowPlacement.h"

#include "StoredSettings.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace {

// The stored top-left corner for a window of this size, moved onto a screen the user can see.
QPoint storedPlace(const MainWindowSettings& stored, QSize size) {
    std::vector<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens.push_back(s->availableGeometry());
    return placeOnScreens(QRect(QPoint(stored.left, stored.top), size), screens);
}

} // namespace

void placeMainWindow(QMainWindow& window, const MainWindowSettings& stored, bool maximised) {
    const bool placed =
        stored.left != MainWindowSettings::kNoPlace && stored.top != MainWindowSettings::kNoPlace;
    if (maximised) {
        if (placed) window.setGeometry(QRect(storedPlace(stored, window.size()), window.size()));
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    // The title bar and borders are not known before the window is shown: an estimate that
    // covers common window managers keeps them on the screen.
    const QSize frame(16, 40);
    const QRect available = window.screen() ? window.screen()->availableGeometry() : QRect();
    window.resize(fitToScreen(QSize(stored.width, stored.height), available, frame));
    window.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (placed)
        window.setGeometry(QRect(storedPlace(stored, window.size()), window.size()));
    else if (!available.isEmpty())
        window.move(centredOnScreen(window.size(), available, frame));
}
