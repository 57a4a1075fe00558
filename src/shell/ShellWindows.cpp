/*
 * Opens the secondary windows on demand and hands the same instance back on later calls, while
 * register windows may exist in any number. The single windows are held in QPointers, so one that
 * has been destroyed reads as null and the next call builds it anew. Register windows are all
 * created through one helper that connects their signals, and changes to them are written to the
 * settings as a list of text lines, from which they are rebuilt at the next start.
 */
#include "ShellWindows.h"

#include "AppWindows.h"
#include "BusScanDialog.h"
#include "DesktopItems.h"
#include "Device.h"
#include "DeviceManagementWindow.h"
#include "DiagnosticWindows.h"
#include "LabelsWindow.h"
#include "LayoutWindow.h"
#include "Preferences.h"
#include "RegisterWindow.h"
#include "SelectedDevice.h"
#include "ShellWorld.h"
#include "WindowHost.h"

ShellWindows::ShellWindows(WindowHost& host, QWidget* parent)
    : QObject(parent), m_host(host), m_parent(parent) {
    // A host without desktop items simply gets no double-click handling.
    if (DesktopItems* items = desktopItemsOf(host)) {
        connect(items, &DesktopItems::labelDoubleClicked, this, [this](QLabel* l) { openLabels(l); });
        connect(items, &DesktopItems::animationDoubleClicked, this, [this](Device* dev) {
            // The selection is set before the window opens, so the window comes up with the
            // clicked device already selected.
            setSelectedDevice(dev);
            openDeviceManagement();
        });
    }
}

LabelsWindow* ShellWindows::openLabels(QLabel* label) {
    if (!m_labels) m_labels = new LabelsWindow(m_host, m_parent);
    m_labels->openFor(label);
    return m_labels;
}

LayoutWindow* ShellWindows::openLayout() {
    if (!m_layout) m_layout = new LayoutWindow(m_host, m_parent);
    m_layout->showWindow();
    return m_layout;
}

DeviceManagementWindow* ShellWindows::openDeviceManagement() {
    if (!m_devices) {
        m_devices = new DeviceManagementWindow(m_host, m_parent);
        // Connected only on creation; connecting on each call would make one request open its
        // window several times over.
        connect(m_devices, &DeviceManagementWindow::debugDataRequested, this, &ShellWindows::openDebugData);
        connect(m_devices, &DeviceManagementWindow::busScanRequested, this, &ShellWindows::openBusScan);
    }
    m_devices->showWindow();
    return m_devices;
}

DebugDataWindow* ShellWindows::openDebugData(Device* dev) {
    // The parent is picked once, at creation: under the device management window if that exists,
    // and then destroyed along with it, otherwise under the main window.
    if (!m_debugData) m_debugData = new DebugDataWindow(m_host, m_devices ? m_devices.data() : m_parent);
    m_debugData->openFor(dev);
    return m_debugData;
}

HelpWindow* ShellWindows::openHelp() {
    if (!m_help) m_help = new HelpWindow(m_parent);
    // Loaded on every call, so the text follows a language change made since the window was
    // created.
    m_help->loadFile(preferences().english ? QStringLiteral("helpE.txt") : QStringLiteral("help.txt"));
    m_help->showWindow();
    return m_help;
}

BusScanDialog* ShellWindows::openBusScan() {
    if (!m_busScan) m_busScan = new BusScanDialog(m_host, m_devices ? m_devices.data() : m_parent);
    m_busScan->showWindow();
    return m_busScan;
}

AboutWindow* ShellWindows::openAbout() {
    if (!m_about) m_about = new AboutWindow(m_parent);
    m_about->showWindow();
    return m_about;
}

// Does not store the list itself; the caller does so once the window has its poll, or not at all
// while stored windows are being reopened.
RegisterWindow* ShellWindows::addRegisterWindow() {
    auto* w = new RegisterWindow(m_host, m_parent);
    m_registerWindows << w;
    connect(w, &RegisterWindow::definitionChanged, this, &ShellWindows::storeRegisterWindows);
    connect(w, &RegisterWindow::closedByUser, this, [this, w] {
        // The window leaves the list before the list is stored, otherwise its text would be saved
        // again and it would come back at the next start.
        m_registerWindows.removeAll(w);
        storeRegisterWindows();
    });
    return w;
}

RegisterWindow* ShellWindows::openRegisterWindow() {
    RegisterWindow* w = addRegisterWindow();
    RegisterPoll poll;
    // With no device selected the poll keeps its default station.
    if (Device* dev = m_host.selectedDevice()) poll.station = dev->station();
    w->setPoll(poll, false);
    // Side by side rather than on top of each other.
    w->move(m_parent->geometry().topLeft() + QPoint(40, 40) * int(m_registerWindows.size()));
    w->show();
    storeRegisterWindows();
    return w;
}

void ShellWindows::reopenRegisterWindows() {
    int k = 0;
    const QStringList stored =
        shellWorld().settings.registerWindows->windows; // the windows store as they start
    for (const QString& line : stored) {
        const auto stored = RegisterWindow::fromStoredText(line);
        if (!stored) continue; // a damaged line is dropped when the list is next stored
        RegisterWindow* w = addRegisterWindow();
        w->setPoll(stored->first, stored->second);
        // The first window sits 40 pixels right of and below the parent's corner, the second 80; a
        // damaged line uses up no step.
        w->move(m_parent->geometry().topLeft() + QPoint(40, 40) * ++k);
        w->show();
    }
}

// Windows destroyed without closedByUser leave null entries in m_registerWindows, which are
// filtered out here.
QList<RegisterWindow*> ShellWindows::registerWindows() const {
    QList<RegisterWindow*> out;
    for (const auto& w : m_registerWindows)
        if (w) out << w;
    return out;
}

void ShellWindows::storeRegisterWindows() {
    QStringList lines;
    for (RegisterWindow* w : registerWindows())
        lines << w->storedText();
    auto& stored = shellWorld().settings.registerWindows;
    // The comparison keeps an unchanged list from triggering an update of the settings.
    if (lines != stored->windows) stored.update([&lines](RegisterWindowSettings& r) { r.windows = lines; });
}
