#pragma once
// The simulated bus as a serial port inside the program: a request written to the port is handed
// to the engine and its reply comes back through OnReceiveData later on the event loop, after the
// emulated line time when that is on. Used by the demo ("SIM") and by tests.

#include "CommPort.h"
#include "SimEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

class SimCommPort : public QObject, public ICommPort {
    Q_OBJECT
public:
    explicit SimCommPort(std::unique_ptr<SimEngine> engine, QObject* parent = nullptr);
    ~SimCommPort() override;

    bool StartComm(QString* error = nullptr) override;
    void StopComm() override;
    bool connected() const override { return open_; }
    bool WriteCommData(const uint8_t* data, int len) override;
    bool sendEmpty() const override;

    SimEngine& engine() { return *engine_; }
    // Wire time at the port's baud rate and framing (taken when the port is opened).
    void setLineEmulation(bool on) { emulate_ = on; }
    bool lineEmulation() const { return emulate_; }
    // Replies not yet delivered.
    int pendingChunks() const { return static_cast<int>(pending_.size()); }

private:
    int64_t nowUs() const;
    void schedule();
    void deliverDue();
    void enqueue(std::vector<SimEmission> e);

    std::unique_ptr<SimEngine> engine_;
    bool open_ = false;
    bool emulate_ = false;
    QElapsedTimer clock_;
    QTimer timer_;
    std::deque<SimEmission> pending_;
    int64_t writeDoneUs_ = 0;
};
