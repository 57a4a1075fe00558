#pragma once
// A fresh program folder and process-wide world for each GUI test: settings file, device list,
// the shipped parameter database, and a main window on a recording port (or the simulated bus).

#include "CommPort.h"
#include "TMainF.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class RecordingPort : public ICommPort {
public:
    bool StartComm(QString*) override { return open = true; }
    void StopComm() override { open = false; }
    bool connected() const override { return open; }
    bool WriteCommData(const uint8_t* data, int len) override {
        if (!open || len <= 0) return false;
        writes.emplace_back(data, data + len);
        return true;
    }
    bool sendEmpty() const override { return true; }
    bool open = false;
    std::vector<std::vector<uint8_t>> writes;
};

struct DevSpec {
    QString name;
    uint8_t station = 1;
    uint8_t flags = 0;      // FData byte 1
    uint8_t options = 0x9F; // FData byte 4
    uint8_t typeIndex = 0;  // FData byte 5: 0 TB20, 1 KR31E, 2 AC60E, 3 WQ20E, 4 GX90E
    uint16_t maxHz = 5000;
};

QString deviceHex(const DevSpec& d);

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // [SYS] lines added to the defaults of the test settings.
    void writeSettings(const QString& sysExtra = QString(), const QString& deviceSection = QString());
    void writeDevices(const std::vector<DevSpec>& devs);
    QString lst(const QString& name) const;
    QByteArray readFile(const QString& name) const;
    // Creates and shows the main window. sim: the simulated bus with running timers.
    TMainF& start(bool sim = false);
    RecordingPort* port() const;
    void closeWindow();

    QTemporaryDir dir;
    std::unique_ptr<TMainF> window;
    QStringList messages; // message boxes shown
};
