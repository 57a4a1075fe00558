#pragma once
// The main window's menu bar: Settings, Window and Help with their entries, named by what they
// open. The captions follow the language (applyLanguage); the window connects the entries.

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(QMenuBar* bar);
    void applyLanguage();

    QAction* serialPanel;
    QAction* deviceManagement;
    QAction* desktopLabels;
    QAction* exit;
    QAction* desktopLayout;
    QAction* deviceTree;
    QAction* faultLog;
    QAction* registers;
    QAction* report;
    QAction* about;
    QAction* help;

private:
    QMenu* m_settings;
    QMenu* m_window;
    QMenu* m_help;
};
