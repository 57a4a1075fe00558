#pragma once
// Replies shown at the screen's pace. In fast send replies come far faster than a screen shows
// them, and each refresh shows the newest values, so the replies since the last frame are
// gathered by station (the device they came for and their request addresses) and shown together
// at the next frame: one refresh per station and frame loses nothing.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

class Device;

class ReplyFrames : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 15; // under one frame of a 60 Hz screen, coarse timer included
    using Show = std::function<void(Device* dev, uint8_t station, const QList<uint16_t>& addresses)>;
    explicit ReplyFrames(Show show, QObject* parent = nullptr);

    void add(Device* dev, uint8_t station, uint16_t address);
    // Shows now what came since the last frame (the frame timer does it otherwise); a device
    // removed meanwhile is skipped.
    void showNow();
    bool pending() const { return m_frameTimer.isActive(); }
    // Drops what was not shown (shutdown).
    void clear();

private:
    struct Pending {
        QPointer<Device> device;
        QList<uint16_t> addresses;
    };
    Show m_show;
    std::map<uint8_t, Pending> m_pending;
    QTimer m_frameTimer;
};
