#pragma once
// A fresh program folder and process-wide world for each GUI test: settings file, device list,
// the shipped parameter database, and a main window on a recording port (or the simulated bus)
// whose message boxes are answered by the test.

#include "AppWindows.h"
#include "Bus.h"
#include "CommPort.h"
#include "Dialogs.h"
#include "MainWindow.h"

#include <QColor>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

class RecordingPort : public CommPort {
public:
    bool open(QString*) override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool write(const uint8_t* data, int len) override {
        if (!opened || len <= 0) return false;
        writes.emplace_back(data, data + len);
        return true;
    }
    bool allWritten() const override { return true; }
    bool opened = false;
    std::vector<std::vector<uint8_t>> writes;
};

struct DevSpec {
    QString name;
    uint8_t station = 1;
    uint8_t flags = 0;      // image byte 1
    uint8_t options = 0x9F; // image byte 4
    uint8_t typeIndex = 0;  // image byte 5: 0 TB20, 1 KR31E, 2 AC60E, 3 WQ20E, 4 GX90E
    uint16_t maxHz = 5000;
};

QString deviceHex(const DevSpec& d);

// With DD_SCREENSHOTS set, saves the widget as /tmp/<name>_<en|zh>.png for a look at its layout.
void saveScreenshot(QWidget* w, const char* name, bool english);

// Answers every box at once: messages and warnings are written down, questions are written
// down and answered with confirmAnswer (Yes unless a test says otherwise), prompts are cancelled unless
// promptAnswer is set, colour choices give nextColour, file dialogs give the next of fileAnswers, else
// saveAnswer and openAnswer (empty: cancelled).
class RecordingDialogs : public Dialogs {
public:
    void inform(QWidget*, const QString& text) override { messages << text; }
    void warn(QWidget*, const QString& text) override { messages << text; }
    bool confirm(QWidget*, const QString& question) override {
        questions << question;
        return confirmAnswer;
    }
    bool prompt(QWidget*, const QString&, const QString&, QString* answer) override {
        if (promptAnswer.isNull()) return false;
        *answer = promptAnswer;
        return true;
    }
    // Chooses nextColour when one is set, else cancels.
    bool chooseColour(QWidget*, QColor* colour) override {
        if (!nextColour.isValid()) return false;
        *colour = nextColour;
        return true;
    }
    QString saveFileName(QWidget*, const QString& folder, const QString& proposed, const QString&) override {
        fileDialogs << folder + proposed;
        return fileAnswers.isEmpty() ? saveAnswer : fileAnswers.takeFirst();
    }
    QString openFileName(QWidget*, const QString& folder, const QString&) override {
        fileDialogs << folder;
        return fileAnswers.isEmpty() ? openAnswer : fileAnswers.takeFirst();
    }
    QStringList messages;
    QStringList questions;
    bool confirmAnswer = true; // the answer to every question
    QStringList fileDialogs;   // the folder (and proposed name) each file dialog started with
    QStringList fileAnswers;   // answered first, in order
    QString promptAnswer;
    QString saveAnswer;
    QString openAnswer;
    QColor nextColour;
};

// Every window's host for a window tested without the main window: a bus of its own without a
// scheduler, the test's boxes (or its own), the status bar's texts written down, the device the
// test selects.
template <class Host> class TestHost : public Host {
public:
    Bus& bus() override { return testBus; }
    PollScheduler* scheduler() const override { return nullptr; }
    Dialogs& dialogs() override { return boxes ? *boxes : ownBoxes; }
    void status(StatusSlot slot, const QString& text) override { statusTexts[slot] = text; }
    Device* selectedDevice() override { return device; }
    RecordingDialogs* boxes = nullptr;
    RecordingDialogs ownBoxes;
    std::map<StatusSlot, QString> statusTexts;
    Device* device = nullptr;
    Bus testBus;
};

// The shared windows as a test offers them: none exists; what a window asked to open is written
// down ("defaults 3", "self-learning 3", "readout 3", ...).
class OpenedWindows : public AppWindows {
public:
    OperationPanel* operationPanel() override { return nullptr; }
    ParamRecordEditor* recordEditor() override { return nullptr; }
    BatchWindow* batchWindow() override { return nullptr; }
    void openParameterList(Device* dev) override { note("parameters", dev); }
    void openReadout(Device* dev) override { note("readout", dev); }
    void openCompare(Device* dev) override { note("compare", dev); }
    void openFactoryDefaults(Device* dev) override { note("defaults", dev); }
    void openSelfLearning(Device* dev) override { note("self-learning", dev); }
    void openReport(Device* dev) override { note("report", dev); }
    QImage scopePicture() override { return {}; }
    DesktopItems* desktopItems() override { return nullptr; }
    void setBackgroundStretch(bool) override {}
    QStringList opened;

private:
    void note(const char* window, Device* dev);
};

class SerialMonitorPanel;

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // [SYS] lines added to the defaults of the test settings.
    void writeSettings(const QString& sysExtra = QString(), const QString& deviceSection = QString());
    void writeDevices(const std::vector<DevSpec>& devs);
    QString lst(const QString& name) const;
    QByteArray readFile(const QString& name) const;
    // A file of the program's Data/ folder (parameter files, the write journal).
    QByteArray dataFile(const char* name) const;
    // The options start() uses: this program folder, the recording dialogs, a recording port
    // (sim: the simulated bus with running timers).
    AppOptions options(bool sim = false);
    // Creates and shows the main window.
    MainWindow& start(bool sim = false) { return start(options(sim)); }
    MainWindow& start(const AppOptions& o);
    // Starts with one device ("A", station 1) and shows the serial monitor panel.
    SerialMonitorPanel* openSerialPanel(const QString& sysExtra = QString());
    RecordingPort* port() const;
    // The application's bus: its queues and counters.
    Bus& bus() const { return application->bus(); }
    // The drive answers a write (function 6 or 16) of station at reg: its echo, or with
    // exceptionCode >= 0 an exception reply; the windows waiting for it are told.
    void answerWrite(uint8_t station, uint8_t function, uint16_t reg, int exceptionCode = -1);
    // Runs the event loop until the main window's next frame has shown the replies so far.
    void waitForFrame();
    // The link gives up a one-shot write after its last attempt (no answer).
    void dropWrite(uint8_t station, uint8_t function, uint16_t reg);
    void closeWindow();

    QTemporaryDir dir;
    std::unique_ptr<DriveDeskApp> application; // outlives its main window
    std::unique_ptr<MainWindow> window;
    RecordingDialogs dialogs;
    QStringList& messages = dialogs.messages; // the boxes the window showed
};
