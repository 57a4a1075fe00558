#pragma once
// One device on the bus: its persisted 60-byte image, its live status (state, fault,
// running value) and its value list, kept sorted by register address.
//
// Devices are QObjects so that windows can hold them through QPointer: a device removed
// from the device list is destroyed, and every QPointer to it becomes null.

#include "TValRec.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

constexpr int kDevDataSize = 60;         // bytes of the persisted image FData
constexpr uint16_t kStateOffline = 9;    // State of a device that has not answered yet
constexpr uint16_t kDefaultMaxHz = 5000; // FData word 28-29 when it is below 9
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

class TDeviceClass : public QObject {
public:
    // name: DevName; dataHex: FData as hex text (empty leaves every byte 0).
    explicit TDeviceClass(const QString& name = QString(), const QString& dataHex = QString(),
                          QObject* parent = nullptr);
    ~TDeviceClass() override;

    // Station number and position must fit their byte; callers check input with these.
    static bool StationFits(int station) { return station >= 0 && station <= 255; }
    static bool PositionFits(int position) { return position >= 1 && position <= 255; }

    // Modbus station number; setting it also writes byte 0 of FData.
    uint8_t DevID() const { return FDevID; }
    void SetDevID(uint8_t id);

    // Raw image accessors (little-endian words; out-of-range reads give 0, writes are ignored).
    uint8_t GetToByte(int h) const;
    void SetToByte(int h, uint8_t value);
    uint16_t RightToWord(int h) const;
    void SetDataWord(int h, uint16_t value);
    QString DataHex() const; // 120 upper-case hex digits

    // ---- value list (positions in vL; kNotFound when nothing was found) ----
    uint16_t getAddrInd(uint16_t addr);
    uint16_t getAddrFirst(uint16_t addr);
    // field is "FNo" or "nam"; sets Ind to the position found.
    uint16_t findVL(const QString& field, const QString& text);
    // Stores a read value; true when a new entry had to be created.
    bool updateVL(uint16_t addr, uint16_t value, uint16_t stamp);
    uint16_t getvLVal(uint16_t addr);
    bool deletVLByInd(uint16_t addr);
    // Sorts and merges entries with equal addresses; returns how many were removed.
    int deleteDuplicate();
    // Registers one read starting at addr may cover (consecutive entries, at most maxLen).
    int getSendLen(int maxLen, uint16_t addr);
    // Display text of the entry's value (or default) at position pos.
    QString getValStr(int pos, const QString& nullText, bool useDefault) const;
    // Sorts vL by address (stable); callers that fill vL directly call it afterwards.
    void sortVL();

    // Decode the reply in the link layer's RecBuf (length in byte 254) for a request at addr.
    void RecePro(uint16_t addr);
    // Same on a given 256-byte receive buffer.
    void RecePro(uint16_t addr, const uint8_t* recBuf);
    // Same on one frame of len bytes (the scheduler's hand-over).
    void ReceFrame(uint16_t addr, const uint8_t* frame, int len);

    // ---- names and keys ----
    QString GetFunNo(uint16_t addr) const;
    static QString GetFunNo(const QString& type, uint16_t addr);
    // Base address of a function-group key (first two characters); kUnknownKey when unknown.
    // An "F"/"P" key makes its first character the new FunPrefix.
    uint16_t GetKeyIndex(const QString& key) const;
    static uint16_t GetKeyIndex(const QString& type, const QString& key);
    // Why a parameter with this access text cannot be written now, or empty.
    QString IsUpdateParam(const QString& access) const;
    // Formats a raw value by a display-format code (values held outside a value list).
    static QString ValToStr(uint16_t value, uint8_t code);

    // ---- families, state and commands ----
    bool inFamily(const char* list) const;
    QString getState(bool english) const;
    // Empty when queued, otherwise the parameter the user must set first.
    QString Run();
    bool RunRev();
    bool Stop();
    bool StopFree();
    bool FWDJog();
    bool REVJog();
    bool Reset();
    bool addLoad();
    // Decode the status registers for a good reply at addr; returns isStateChange's bits.
    int findStateChange(uint16_t addr);
    // Apply decoded values (-1 = not known): bit 0 fault changed, bit 1 state changed,
    // bit 2 started or stopped running.
    int isStateChange(int fault, int state, int runValue);

    // ---- fault texts ----
    QString GetFaultStr(int code, bool english) const;
    static QString GetFaultStr(const QString& type, int code, bool english);
    // Store a fault record (at least 9 words: 0..7 values, 8 fault code) in the message log;
    // true when a new entry was added.
    bool AddFaultArr(std::span<const uint16_t> record);

    // ---- fields ----
    uint8_t DID = 0; // 1-based position in the device list
    QString DevName;
    QString sType = QStringLiteral("TB20");
    uint16_t LastReceive = 0; // SecTick at the last decoded reply
    uint16_t Fault = 0;
    uint16_t State = kStateOffline;
    uint16_t RunHz = 0;
    QObject* Img = nullptr; // desktop animation picture, not owned
    std::array<uint8_t, kDevDataSize> FData{};
    std::vector<TValRec> vL; // sorted by address
    uint16_t vInd = 0;       // where the next address look-up starts
    uint16_t Ind = 0;        // current entry for name look-ups and read runs

private:
    uint16_t search(uint16_t addr, bool first);
    uint16_t valueAt(int pos) const {
        return pos >= 0 && pos < int(vL.size()) ? vL[size_t(pos)].v : kNoValue;
    }
    bool queue(uint16_t reg, uint16_t value, uint8_t control);
    uint8_t FDevID = 0;
};
