#pragma once
// The program's message log: failures of every subsystem (file loaders, the database, every bus)
// and the fault records read from drives. In memory only; the fault banner and the fault log
// window read it.
//
// It is the program's journal, not a bus's: a file loader or the database logs where no bus is
// at hand, and with several buses the user still reads one log. So it stays process-wide, with
// one accessor (messageLog()) and one reset for tests, while everything of a line lives in its Bus.

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct LogEntry {
    QString source;                   // source tag ("outTimePro", "CRCErr", ...)
    QString text;                     // text shown by the banner
    std::array<uint16_t, 8> values{}; // values recorded with a drive fault record
    uint8_t faultCode = 0;            // fault code / fault flag
    uint8_t showCount = 0;            // banner lifetime; >= 100 is permanent
    QDateTime firstTime;              // first occurrence
    QDateTime lastTime;               // latest occurrence
    bool inBanner = true;             // takes part in the banner rotation
};

class MessageLog {
public:
    static constexpr int kMaxEntries = 999;

    void add(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount);
    // Appends a drive fault record as it is (used by the fault-record operation of the device model).
    // Returns the stored entry, or nullptr when the log was full and had to be cleared instead.
    LogEntry* addEntry(const LogEntry& rec);
    bool clear();
    LogEntry* entry(int index);
    bool advanceBanner();
    // A condition has cleared (the port is open again): its entries leave the banner and stay
    // in the log.
    void retire(const QString& source);
    // Sources whose entries are raw frames: they belong in the log and the serial monitor, not
    // in the banner, which shows words.
    static bool isFrameSource(const QString& source);

    int count() const { return static_cast<int>(entries.size()); }
    LogEntry* at(int i) { return entries.at(static_cast<size_t>(i)).get(); }

    std::vector<std::unique_ptr<LogEntry>> entries; // oldest first
    uint16_t bannerIndex = 0;                       // entry last shown by the banner
};

// The program's log. Tests call resetMessageLog() to start from scratch.
MessageLog& messageLog();
void resetMessageLog();
// messageLog().add under the name every caller uses.
void logMessage(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount);
// messageLog().retire: a condition has cleared, its entries leave the banner and stay in the log.
void retireMessages(const QString& source);
