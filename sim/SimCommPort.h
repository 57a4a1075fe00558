#pragma once
// The simulated bus as a serial port inside the program: a request written to the port is handed
// to the engine and its reply comes back through onData later on the event loop, after the
// emulated line time when that is on. Used by the demo ("SIM") and by tests.

#include "CommPort.h"
#include "SimEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

class SimCommPort : public QObject, public CommPort {
    Q_OBJECT
public:
    explicit SimCommPort(std::unique_ptr<SimEngine> engine, QObject* parent = nullptr);
    ~SimCommPort() override;

    bool open(QString* error = nullptr) override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool write(const uint8_t* data, int len) override;
    bool allWritten() const override;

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
