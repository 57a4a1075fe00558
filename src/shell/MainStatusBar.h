#pragma once
// The main window's status bar: eight cells by their meaning (link counters with their captions,
// a notice, what runs now), the notice that polling is paused, and the port with its state.

#include "WindowHost.h"

#include <QStatusBar>
#include <array>

class QLabel;
class StatusCell;

class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent = nullptr);

    QString text(StatusSlot slot) const;
    void setText(StatusSlot slot, const QString& text);
    // The port's name and state; a port that is not open is shown red.
    void showPort(const QString& text, bool open);
    QString portText() const;
    // Empty while polling runs; the notice while the serial panel holds it.
    void showPaused(bool paused);
    QString pausedText() const;
    // The counters' captions in the current language.
    void applyLanguage();

private:
    std::array<StatusCell*, 8> m_cells{};
    QLabel* m_port = nullptr;
    QLabel* m_paused = nullptr;
};
