#pragma once
// The process-wide message log: failures of every subsystem and the fault
// records read from drives. In memory only; the fault banner and the fault
// log window read it.

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct TMess {
    QString sName;                   // source tag ("outTimePro", "CRCErr", ...)
    QString sInfo;                   // text shown by the banner
    std::array<uint16_t, 8> w_Val{}; // values recorded with a drive fault record
    uint8_t bFault = 0;              // fault code / fault flag
    uint8_t bType = 0;               // banner lifetime; >= 100 is permanent
    QDateTime dTime;                 // first occurrence
    QDateTime eTime;                 // latest occurrence
    bool ISShow = true;              // takes part in the banner rotation
};

class MessageLog {
public:
    static constexpr int kMaxEntries = 999;

    void AddMess(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount);
    // Appends a drive fault record as it is (used by the fault-record operation of the device model).
    // Returns the stored entry, or nullptr when the log was full and had to be cleared instead.
    TMess* AddRecord(const TMess& rec);
    bool ClearMess();
    TMess* GetMess(int index);
    bool NextShowMess();

    int count() const { return static_cast<int>(MessList.size()); }
    TMess* at(int i) { return MessList.at(static_cast<size_t>(i)).get(); }

    std::vector<std::unique_ptr<TMess>> MessList; // oldest first
    uint16_t MessShowInd = 0;                     // entry last shown by the banner
};
