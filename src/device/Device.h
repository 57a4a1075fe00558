#pragma once
// One device on the bus: its persisted 60-byte image, its live status (state, fault,
// running value) and its value list, kept sorted by register address.
//
// Devices are QObjects so that windows can hold them through QPointer: a device removed
// from the device list is destroyed, and every QPointer to it becomes null.

#include "CommandQueues.h"
#include "RegisterValue.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class Bus;

constexpr int kDevDataSize = 60;         // bytes of the persisted device image
constexpr uint16_t kStateOffline = 9;    // State of a device that has not answered yet
constexpr uint16_t kDefaultMaxHz = 5000; // image word 28-29 when it is below 9
constexpr int kMaxDecodedReply = 99;     // replies of this length and more are left to the windows

// Byte offsets of the persisted image.
namespace devdata {
constexpr int kStation = 0;
constexpr int kFlags = 1;      // bit 0 tree node expanded, bit 1 monitoring panel open
constexpr int kAnimation = 3;  // 0 none, 1..5 picture "Lst/animat<n>.gif"
constexpr int kOptions = 4;    // bit 0 enabled, 1 rev-run, 2 rev-jog, 3 fwd-jog, 4 free-stop, 7 set frequency
constexpr int kTypeIndex = 5;  // position of the device type in the settings section DevType
constexpr int kMaxHz = 28;     // word
constexpr int kPicTop = 40;    // word
constexpr int kPicLeft = 42;   // word
constexpr int kPicHeight = 44; // word
constexpr int kPicWidth = 46;  // word
} // namespace devdata

class Device : public QObject {
public:
    // name: name; dataHex: image as hex text (empty leaves every byte 0).
    explicit Device(const QString& name = QString(), const QString& dataHex = QString(),
                    QObject* parent = nullptr);
    ~Device() override;

    // Station number and position must fit their byte; callers check input with these.
    static bool stationFits(int station) { return station >= 0 && station <= 255; }
    static bool positionFits(int position) { return position >= 1 && position <= 255; }

    // Modbus station number; setting it also writes byte 0 of image.
    uint8_t station() const { return m_station; }
    void setStation(uint8_t id);

    // The bus the drive is on (set by the device list or the session that holds it): its
    // commands are queued there and its replies stamped with the bus's seconds tick. Null for a
    // device on no bus, whose commands are refused.
    Bus* bus() const { return m_bus; }
    void setBus(Bus* bus) { m_bus = bus; }

    // Raw image accessors (little-endian words; out-of-range reads give 0, writes are ignored).
    uint8_t imageByte(int h) const;
    void setImageByte(int h, uint8_t value);
    uint16_t imageWord(int h) const;
    void setImageWord(int h, uint16_t value);
    QString imageHex() const; // 120 upper-case hex digits

    // ---- value list (positions in values; kNotFound when nothing was found) ----
    uint16_t indexOfAddress(uint16_t addr);
    uint16_t firstIndexOfAddress(uint16_t addr);
    // field is "FNo" or "nam"; sets Ind to the position found.
    uint16_t findValue(const QString& field, const QString& text);
    // Stores a read value; true when a new entry had to be created.
    bool storeValue(uint16_t addr, uint16_t value, uint16_t stamp);
    uint16_t valueOf(uint16_t addr);
    bool removeValue(uint16_t addr);
    // Sorts and merges entries with equal addresses; returns how many were removed.
    int mergeDuplicates();
    // Registers one read starting at addr may cover (consecutive entries, at most maxLen).
    int readRunLength(int maxLen, uint16_t addr);
    // Display text of the entry's value (or default) at position pos.
    QString valueText(int pos, const QString& nullText, bool useDefault) const;
    // Sorts values by address (stable); callers that fill values directly call it afterwards.
    void sortValues();

    // Decodes one reply frame of len bytes (CRC included) to a request at addr.
    void decodeReply(uint16_t addr, const uint8_t* frame, int len);

    // ---- names and keys ----
    QString functionNumber(uint16_t addr) const;
    static QString functionNumber(const QString& type, uint16_t addr);
    // Base address of a function-group key (first two characters); kUnknownKey when unknown.
    // An "F"/"P" key makes its first character the new functionPrefix.
    uint16_t groupBaseAddress(const QString& key) const;
    static uint16_t groupBaseAddress(const QString& type, const QString& key);
    // Why a parameter with this access text cannot be written now, or empty.
    QString writeBlockedReason(const QString& access) const;
    // Formats a raw value by a display-format code (values held outside a value list).
    static QString formatValue(uint16_t value, uint8_t code);

    // ---- families, state and commands ----
    bool inFamily(const char* list) const;
    QString stateText() const;
    // Command methods queue a one-shot write to the drive. They return false (runForward: a
    // non-empty text is the parameter the user must set first) when nothing was queued; then
    // commandRefused() is true when the link refused the request (queue full, duplicate, polling
    // paused or port closed), false when the command does not apply (no fault, not supported).
    // stop and freeStop first cancel the drive's commands still waiting behind the queue's head.
    QString runForward();
    bool runReverse();
    bool stop();
    bool freeStop();
    bool jogForward();
    bool jogReverse();
    bool resetFault();
    bool loadCompressor();
    bool commandRefused() const { return m_commandRefused; }
    // Decode the status registers for a good reply at addr; returns applyStatus's bits.
    int decodeStatus(uint16_t addr);
    // Apply decoded values (-1 = not known): bit 0 fault changed, bit 1 state changed,
    // bit 2 started or stopped running.
    int applyStatus(int newFault, int newState, int runValue);

    // ---- fault texts ----
    QString faultText(int code, bool english) const;
    static QString faultText(const QString& type, int code, bool english);
    // Store a fault record (at least 9 words: 0..7 values, 8 fault code) in the message log;
    // true when a new entry was added.
    bool logFaultRecord(std::span<const uint16_t> record);

    // ---- fields ----
    uint8_t listPosition = 0; // 1-based position in the device list
    QString name;
    QString typeCode = QStringLiteral("TB20");
    uint16_t lastReplyTick = 0; // secondsTick at the last decoded reply
    // Set when the port was lost: the values held are from before, maybe from another bus
    // after the reconnect, and are shown off-line until a reply is decoded again.
    bool awaitingFreshReply = false;
    // The port was switched or lost: every value read before is forgotten (it may be another
    // bus's drive now), and the device shows off-line until it answers again.
    void forgetReadValues();
    uint16_t fault = 0;
    uint16_t state = kStateOffline;
    uint16_t runningValue = 0;
    QObject* animation = nullptr; // desktop animation picture, not owned
    std::array<uint8_t, kDevDataSize> image{};
    std::vector<RegisterValue> values; // sorted by address
    uint16_t lookupStart = 0;          // where the next address look-up starts
    uint16_t currentIndex = 0;         // current entry for name look-ups and read runs

private:
    uint16_t search(uint16_t addr, bool first);
    uint16_t valueAt(int pos) const {
        return pos >= 0 && pos < int(values.size()) ? values[size_t(pos)].raw : kNoValue;
    }
    bool queueCommand(uint16_t reg, uint16_t value, uint8_t control, Urgency urgency = Urgency::Normal);
    void dropWaitingCommands(uint16_t reg);
    uint8_t m_station = 0;
    Bus* m_bus = nullptr;
    bool m_commandRefused = false;
};
