#pragma once
// Reading and writing any Modbus device on the bus by address, without the parameter database:
// what a register window polls, the rows a reply gives, and the write a user types, checked to
// fit one request before it is queued. The register window and drivectl's raw commands share it.

#include "Frames.h"
#include "WordFormats.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Most values one read may ask for: its reply must fit the link's reply buffer.
int maxReadQuantity(uint8_t function);
// Most values one write of several may carry: its request must fit the link's request frame.
int maxWriteQuantity(bool coils);
// A register address as users type it: decimal ("12288"), or hexadecimal as "0x3000" or as drive
// manuals write it, "3000H". A leading zero is decimal, never octal. Nothing when it is none of
// these or outside 0 to 65535.
std::optional<int> parseRegisterAddress(const QString& text);
// A poll never asks more often than this.
constexpr int kMinRegisterPollMs = 50;

// One register window's poll: a read of quantity values from address at station, every intervalMs.
struct RegisterPoll {
    int station = 1;
    uint8_t function = kReadHoldingRegisters;
    int address = 0;
    int quantity = 10;
    int intervalMs = 1000;
    WordFormat format = WordFormat::Unsigned;
    WordOrder order = WordOrder::ABCD;

    bool readsBits() const { return function == kReadCoils || function == kReadDiscreteInputs; }
    // Coils and holding registers can be written; inputs cannot.
    bool writable() const { return function == kReadCoils || function == kReadHoldingRegisters; }
    // Why this poll cannot be sent as it is, in the program's language; empty when it can.
    QString problem() const;
    // The same read (station, function, address, quantity), however it is shown or paced.
    bool readsSameAs(const RegisterPoll& o) const {
        return station == o.station && function == o.function && address == o.address &&
               quantity == o.quantity;
    }
    // True when request (as sent, CRC included) is this poll's read.
    bool isItsRequest(std::span<const uint8_t> request) const;

    // Stored as one line: "station,function,address,quantity,interval,format,order"
    // ("1,3,0x3000,10,1000,unsigned,ABCD"); nothing for a line that is not one or does not poll.
    QString toText() const;
    static std::optional<RegisterPoll> fromText(const QString& text);
    bool operator==(const RegisterPoll&) const = default;
};

// One shown value: where it starts (a 32-bit value takes two registers) and its text.
struct PollRow {
    int address = 0;
    QString value;
};
// The rows of a good reply to the poll's read (its CRC included); empty when the reply does not
// carry what the poll asked for.
std::vector<PollRow> pollRows(const RegisterPoll& poll, std::span<const uint8_t> reply);

// A write ready to queue: 05/06 for one value (value), 15/16 for several (quantity, data as on
// the wire: coils eight to a byte with the first in the lowest bit, registers high byte first).
struct RawWrite {
    uint8_t function = 0;
    uint16_t address = 0;
    uint16_t quantity = 0;
    uint16_t value = 0;
    std::vector<uint8_t> data;
};
// The write of texts (one value each; coils "0" or "1") from address on: nothing, with the reason
// in *why, when a value does not parse or fit its format, or when the values do not fit one request
// or run past address 65535.
std::optional<RawWrite> planRawWrite(int address, const QStringList& texts, bool coils, WordFormat format,
                                     WordOrder order, QString* why);
