/*
 * Builds the menu bar's three menus and their entries once and hands the entries out as public
 * actions. The constructor leaves each caption empty, so applyLanguage must run before the menus
 * show any text, and again after a change of language. The object is a child of the bar and lives
 * as long as it does.
 */
#include "MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The entry starts without text; the object name stays the same in each language, so it can serve
// to find the action when the caption cannot. The menu owns the action.
QAction* addEntry(QMenu* menu, const char* name) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The name goes on the menu's action, not on the QMenu itself, because that action is what the bar
// shows and what applyLanguage captions.
QMenu* addMenu(QMenuBar* bar, const char* name) {
    QMenu* menu = bar->addMenu(QString());
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

MainMenu::MainMenu(QMenuBar* bar) : QObject(bar) {
    bar->setObjectName(QStringLiteral("MainMenu1"));
    m_settings = addMenu(bar, "N1");
    m_window = addMenu(bar, "N16");
    m_help = addMenu(bar, "N9");
    serialPanel = addEntry(m_settings, "N8");
    deviceManagement = addEntry(m_settings, "N2");
    desktopLabels = addEntry(m_settings, "N3");
    exit = addEntry(m_settings, "N5");
    desktopLayout = addEntry(m_window, "N17");
    deviceTree = addEntry(m_window, "N14");
    faultLog = addEntry(m_window, "N13");
    registers = addEntry(m_window, "N_Registers");
    report = addEntry(m_window, "MenuReport");
    about = addEntry(m_help, "N10");
    help = addEntry(m_help, "N11");
}

void MainMenu::applyLanguage() {
    m_settings->menuAction()->setText(tr("Settings"));
    serialPanel->setText(tr("Monitor Serial Port"));
    deviceManagement->setText(tr("Device Management"));
    desktopLabels->setText(tr("Desktop Data Display"));
    exit->setText(tr("Exit"));
    m_window->menuAction()->setText(tr("Window"));
    desktopLayout->setText(tr("Desktop Layout Settings"));
    deviceTree->setText(tr("Left Menu Bar"));
    faultLog->setText(tr("Display Fault Information"));
    registers->setText(tr("Register Window"));
    report->setText(tr("Commissioning Report"));
    m_help->menuAction()->setText(tr("Help"));
    about->setText(tr("About"));
    help->setText(tr("Help"));
}
